// plugMain's dispatch, driven in-process without a GL context: the registration record, the
// metadata codes, and failure codes for everything a host can get wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ffgl/Dispatch.h"
#include "ffgl/FFGLTypes.h"
#include "ffgl/Mixed.h"
#include "ffgl/ParamNotes.h"

using namespace ffgl;

namespace {

// Sends a code with an integer argument and reads the answer as an integer. The instance defaults
// to null, so the code goes to the plugin as a whole and not to a live instance.
FFUInt32 call(FFUInt32 code, FFUInt32 value = 0, FFInstanceID instance = nullptr)
{
    return dispatch(code, mixedUInt(value), instance).UIntValue;
}

// Like call, but passes a pointer instead. Codes that take a struct read it or fill it in place
// through this pointer.
FFUInt32 callWith(FFUInt32 code, void* pointer, FFInstanceID instance = nullptr)
{
    return dispatch(code, mixedPointer(pointer), instance).UIntValue;
}

// Used for codes that answer with a pointer, such as the two info records and the parameter name
// texts.
void* pointerResult(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr)
{
    return dispatch(code, mixedUInt(value), instance).PointerValue;
}

// A float answer arrives as its 32-bit pattern in UIntValue. memcpy reinterprets those bits as a
// float, so parameter 9's default compares directly against 0.6f.
float floatResult(FFUInt32 code, FFUInt32 value)
{
    const FFUInt32 bits = call(code, value);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A pointer-returning code may fail with null or with failPointer(). Accepting either keeps the
// tests independent of which one a failing path gives.
bool isFailPointer(void* p) { return p == nullptr || p == failPointer(); }

}  // namespace

// The ID is compared over exactly 4 bytes and the name over at most 16 bytes. This keeps the test
// within those fixed-size fields whether or not they end in a terminator.
TEST(Dispatch, RegistrationRecord)
{
    const auto* info = static_cast<const PluginInfoStruct*>(pointerResult(FF_GET_INFO, 0));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), "KQ36");
    EXPECT_EQ(std::string(info->PluginName, strnlen(info->PluginName, 16)), "Rudo ZedoDovo");
    EXPECT_EQ(info->PluginType, FF_EFFECT);

    const auto* ext = static_cast<const PluginExtendedInfoStruct*>(pointerResult(FF_GET_EXTENDED_INFO, 0));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->PluginMajorVersion, 1u);
    EXPECT_EQ(ext->PluginMinorVersion, 0u);
    EXPECT_STREQ(ext->Description, "");
    EXPECT_STREQ(ext->About, "");
    EXPECT_EQ(ext->FreeFrameExtendedDataSize, 0u);
    EXPECT_EQ(ext->FreeFrameExtendedDataBlock, nullptr);

    // Initialise takes no argument and succeeds here, where no GL context exists.
    EXPECT_EQ(call(FF_INITIALISE_V2), FF_SUCCESS);
}

// Each known capability is answered with 1 or 0. Codes 4, 0 and 99 also answer 0, so a host asking
// about anything the plugin doesn't know reads it as unsupported.
TEST(Dispatch, Capabilities)
{
    const std::pair<FFUInt32, FFUInt32> cases[] = {
        {FF_CAP_SET_TIME, 1}, {FF_CAP_MINIMUM_INPUT_FRAMES, 1}, {FF_CAP_MAXIMUM_INPUT_FRAMES, 1},
        {FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION, 0}, {4, 0}, {0, 0}, {99, 0}};
    for (auto [cap, answer] : cases)
        EXPECT_EQ(call(FF_GET_PLUGIN_CAPS, cap), answer) << "cap " << cap;
}

// Every query in this test passes a null instance. The answers therefore come from the query
// instance that dispatch keeps for metadata.
TEST(Dispatch, ParameterMetadataComesFromTheQueryInstance)
{
    ASSERT_EQ(call(FF_GET_NUM_PARAMETERS), 22u);
    EXPECT_STREQ(static_cast<const char*>(pointerResult(FF_GET_PARAMETER_NAME, 4)), "Hue_Shift");
    EXPECT_FLOAT_EQ(floatResult(FF_GET_PARAMETER_DEFAULT, 9), 0.6f);
    EXPECT_EQ(call(FF_GET_PARAMETER_TYPE, 15), FF_TYPE_OPTION);
    EXPECT_EQ(call(FF_GET_PARAMETER_TYPE, 0), FF_TYPE_STANDARD);
    // Parameter 15 is an option list of 12 elements. Element 7 below is named "Gas Fire", and its
    // value, 7.0, equals its index.
    EXPECT_EQ(call(FF_GET_NUM_PARAMETER_ELEMENTS, 15), 12u);
    EXPECT_EQ(call(FF_GET_PARAMETER_USAGE, 3), FF_USAGE_STANDARD);
    EXPECT_EQ(call(FF_GET_PRAMETER_VISIBILITY, 3), FF_TRUE);

    GetParameterElementNameStruct element{15, 7};
    EXPECT_STREQ(static_cast<const char*>(dispatch(FF_GET_PARAMETER_ELEMENT_NAME, mixedPointer(&element), nullptr).PointerValue),
                 "Gas Fire");
    const FFUInt32 bits = callWith(FF_GET_PARAMETER_ELEMENT_VALUE, &element);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    EXPECT_FLOAT_EQ(value, 7.0f);

    // The range is written into the caller's struct. For parameter 2 it spans 0 to 10.
    GetRangeStruct range{2, {0, 0}};
    EXPECT_EQ(callWith(FF_GET_RANGE, &range), FF_SUCCESS);
    EXPECT_FLOAT_EQ(range.range.min, 0.0f);
    EXPECT_FLOAT_EQ(range.range.max, 10.0f);

    char buffer[32] = {};
    // maxToWrite is one less than the buffer's size. The zeroed last byte therefore always ends
    // the string.
    GetStringStruct displayName{4, {buffer, sizeof buffer - 1}};
    EXPECT_EQ(callWith(FF_GET_PARAM_DISPLAY_NAME, &displayName), FF_SUCCESS);
    EXPECT_STREQ(buffer, "Hue Shift");

    // Only 3 bytes may be written. tiny is zeroed and 5 bytes long, so the untouched fourth byte
    // still ends "Hue" for EXPECT_STREQ.
    char tiny[5] = {};
    GetStringStruct truncated{4, {tiny, 3}};
    EXPECT_EQ(callWith(FF_GET_PARAM_DISPLAY_NAME, &truncated), FF_SUCCESS);
    EXPECT_STREQ(tiny, "Hue") << "at most maxToWrite bytes, no terminator written";
}

// The name texts of code 4 live in the query instance's parameter records. Writing a mark into
// one tells that instance apart from a freshly made one, which shows the name unmarked.
char* queryInstanceName(FFUInt32 index)
{
    // The const_cast lets the test write a mark into the query instance's own name text.
    return const_cast<char*>(static_cast<const char*>(pointerResult(FF_GET_PARAMETER_NAME, index)));
}

TEST(Dispatch, DeinitialiseDropsTheQueryInstanceAndTheNextQueryMakesANewOne)
{
    // Changing the first letter of the name, then reading it back as "Xmount", shows that two
    // queries return the same storage.
    char* name = queryInstanceName(0);
    ASSERT_STREQ(name, "Amount");
    name[0] = 'X';
    EXPECT_STREQ(queryInstanceName(0), "Xmount") << "queries keep asking the same instance";

    // After deinitialise, the next query returns "Amount" unmarked, so a new query instance was
    // built.
    EXPECT_EQ(call(FF_DEINITIALISE), FF_SUCCESS);
    char* fresh = queryInstanceName(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh, "Amount") << "the next query builds a new query instance";
    fresh[0] = 'A';  // leaves a kept instance as the other tests expect it
    EXPECT_EQ(call(FF_GET_NUM_PARAMETERS), 22u);

    // A second deinitialise in a row finds no query instance left and still reports success.
    EXPECT_EQ(call(FF_DEINITIALISE), FF_SUCCESS);
    EXPECT_EQ(call(FF_DEINITIALISE), FF_SUCCESS) << "nothing left to drop";
    EXPECT_STREQ(queryInstanceName(4), "Hue_Shift");
}

// Every code in this list, up to the largest 32-bit value, answers FF_FAIL when sent with value 0
// and no instance.
TEST(Dispatch, RetiredUnassignedAndUnknownCodesFail)
{
    for (FFUInt32 code : {1u, 3u, 11u, 12u, 14u, 24u, 25u, 30u, 52u, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(call(code), FF_FAIL) << "code " << code;
}

// Index 22 is one past the last of the 22 parameters. 0xFFFFFFFF checks the bound at the top of
// the unsigned range, where an added offset could wrap.
TEST(Dispatch, BadParameterIndicesFail)
{
    for (FFUInt32 index : {22u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(isFailPointer(pointerResult(FF_GET_PARAMETER_NAME, index)));
        for (FFUInt32 code : {FF_GET_PARAMETER_DEFAULT, FF_GET_PARAMETER_TYPE, FF_GET_NUM_PARAMETER_ELEMENTS,
                              FF_GET_PARAMETER_USAGE, FF_GET_PRAMETER_VISIBILITY})
            EXPECT_EQ(call(code, index), FF_FAIL) << "code " << code << " index " << index;
        GetRangeStruct range{index, {0, 0}};
        EXPECT_EQ(callWith(FF_GET_RANGE, &range), FF_FAIL);
        GetParameterElementNameStruct element{index, 0};
        EXPECT_TRUE(isFailPointer(dispatch(FF_GET_PARAMETER_ELEMENT_NAME, mixedPointer(&element), nullptr).PointerValue));
        EXPECT_EQ(callWith(FF_GET_PARAMETER_ELEMENT_VALUE, &element), FF_FAIL);
    }
    // Element 12 is one past parameter 15's last element, index 11.
    GetParameterElementNameStruct pastLastOption{15, 12};
    EXPECT_EQ(callWith(FF_GET_PARAMETER_ELEMENT_VALUE, &pastLastOption), FF_FAIL);
}

// Each struct-taking code fails on a null pointer. The two codes that answer with pointers fail
// through null or failPointer().
TEST(Dispatch, NullStructPointersFail)
{
    for (FFUInt32 code : {FF_GET_RANGE, FF_GET_PARAMETER_ELEMENT_VALUE, FF_GET_PARAM_GROUP, FF_GET_PARAM_DISPLAY_NAME,
                          FF_GET_THUMBNAIL})
        EXPECT_EQ(callWith(code, nullptr), FF_FAIL) << "code " << code;
    for (FFUInt32 code : {FF_GET_PARAMETER_ELEMENT_NAME, FF_INSTANTIATE_GL})
        EXPECT_TRUE(isFailPointer(dispatch(code, mixedPointer(nullptr), nullptr).PointerValue)) << "code " << code;
}

// Our own code beyond FFGL: a unit and a line of help per parameter, written with a terminator
// into the host's buffer, cut to fit, and a failure for anything a host can get wrong.
TEST(Dispatch, ParameterNotesAnswerOurOwnCode)
{
    char buffer[64];
    // The lambda fills the buffer with '#' first, so any byte the call leaves alone stays visible.
    // On success it reads the text up to its terminator, which the dispatch must have written. On
    // failure it returns "(failed)", so every outcome compares as a string.
    const auto note = [&buffer](FFUInt32 index, FFUInt32 kind, FFUInt32 capacity = sizeof buffer) {
        std::memset(buffer, '#', sizeof buffer);
        ParamNoteQuery query{index, kind, buffer, capacity};
        return callWith(kGetParamNote, &query) == FF_SUCCESS ? std::string(buffer) : std::string("(failed)");
    };
    EXPECT_EQ(note(2, kParamNoteUnit), "ticks per second") << "Rate";
    EXPECT_EQ(note(1, kParamNoteUnit), "x picture height") << "Block";
    EXPECT_NE(note(1, kParamNoteHelp).find("picture height"), std::string::npos);
    EXPECT_EQ(note(0, kParamNoteUnit), "") << "Amount has no unit";
    EXPECT_NE(note(10, kParamNoteHelp), "") << "the framework's Motion_Decay has its help";
    // All 22 indices, 0 through 21, must give non-empty help.
    for (FFUInt32 i = 0; i < 22; ++i)
        EXPECT_NE(note(i, kParamNoteHelp), "") << "every parameter of ZedoDovo has a line of help: " << i;

    // A capacity of 4 leaves room for 3 characters plus the terminator. "ticks per second" becomes
    // "tic", and byte 4 keeps its '#'.
    EXPECT_EQ(note(2, kParamNoteUnit, 4), "tic") << "cut to the capacity, terminator included";
    EXPECT_EQ(buffer[4], '#') << "nothing written past the capacity";
    EXPECT_EQ(note(22, kParamNoteUnit), "(failed)");
    EXPECT_EQ(note(0xFFFFFFFFu, kParamNoteHelp), "(failed)");
    // Kind 2 is not a note kind the dispatch accepts.
    EXPECT_EQ(note(2, 2), "(failed)") << "an unknown kind of note";
    // A capacity of 0 leaves no room even for a terminator, so the call fails and buffer[0] keeps
    // its '#'.
    EXPECT_EQ(note(2, kParamNoteUnit, 0), "(failed)");
    EXPECT_EQ(buffer[0], '#') << "a failure writes nothing";
    // A null buffer fails even though a capacity of 16 is given.
    ParamNoteQuery noBuffer{2, kParamNoteUnit, nullptr, 16};
    EXPECT_EQ(callWith(kGetParamNote, &noBuffer), FF_FAIL);
    EXPECT_EQ(callWith(kGetParamNote, nullptr), FF_FAIL);
}

TEST(Dispatch, InstanceCodesWithoutALiveInstanceFail)
{
    int notAnInstance = 0;
    // Both a null ID and the address of a plain int fail for every instance code. An ID only
    // counts when it names an instance the dispatch made.
    for (FFInstanceID id : {static_cast<FFInstanceID>(nullptr), static_cast<FFInstanceID>(&notAnInstance)}) {
        double time = 1.0;
        SetBeatinfoStruct beat{120.0f, 0.5f};
        FFGLViewportStruct viewport{0, 0, 16, 16};
        SetParameterStruct set{0, mixedUInt(0)};
        EXPECT_EQ(callWith(FF_SET_PARAMETER, &set, id), FF_FAIL);
        EXPECT_EQ(call(FF_GET_PARAMETER, 0, id), FF_FAIL);
        EXPECT_EQ(callWith(FF_SET_TIME, &time, id), FF_FAIL);
        EXPECT_EQ(callWith(FF_SET_BEATINFO, &beat, id), FF_FAIL);
        EXPECT_EQ(callWith(FF_RESIZE, &viewport, id), FF_FAIL);
        EXPECT_EQ(call(FF_PROCESS_OPENGL, 0, id), FF_FAIL);
        EXPECT_EQ(call(FF_DEINSTANTIATE_GL, 0, id), FF_FAIL);
        // The display text query reports failure with null here rather than with failPointer().
        EXPECT_EQ(pointerResult(FF_GET_PARAMETER_DISPLAY, 0, id), nullptr);
    }
}

// Without a GL context, instantiate fails for a 64x64 viewport and for one of zero width.
// Afterwards no instance is counted as live.
TEST(Dispatch, InstantiateWithoutAGLContextFailsCleanly)
{
    FFGLViewportStruct viewport{0, 0, 64, 64};
    EXPECT_TRUE(isFailPointer(dispatch(FF_INSTANTIATE_GL, mixedPointer(&viewport), nullptr).PointerValue));
    FFGLViewportStruct empty{0, 0, 0, 64};
    EXPECT_TRUE(isFailPointer(dispatch(FF_INSTANTIATE_GL, mixedPointer(&empty), nullptr).PointerValue));
    EXPECT_EQ(liveInstanceCount(), 0u);
}

TEST(Dispatch, LogCallbackForwardsOnlyNonNullMessages)
{
    static std::string received;
    // The lambda has no captures, so it writes to a static string. Null messages are not
    // forwarded, and once the callback is cleared, messages are dropped.
    setLogCallback([](const char* m) { received = m; });
    logToHost("hello");
    logToHost(nullptr);
    EXPECT_EQ(received, "hello");
    setLogCallback(nullptr);
    logToHost("dropped");
    EXPECT_EQ(received, "hello");
}
