// Bad input through plugMain fails cleanly (FF_FAIL in the low 32 bits, or a NULL / sentinel
// pointer) and leaves the plugin working: after every table of bad calls a live instance still
// hands its input back.
#include <cfloat>
#include <cmath>
#include <limits>

#include "HostTestSupport.h"

namespace hosttest {
namespace {

using host::mixedPointer;
using host::mixedUInt;

// Both the live instance and every viewport built here are 24 by 24; the zero-size viewport test
// keeps the other side at 24 so that each zero is tried alone.
constexpr int kSize = 24;
// Parameter indices the tests expect every index-taking code to refuse: 22, and 0xFFFFFFFF, the
// largest unsigned 32-bit value.
constexpr FFUInt32 kBadIndices[] = {22, 0xFFFFFFFFu};

// One plugMain call that must fail. code, input and instance go unchanged to plugin().call, and
// label names the call in every failure message.
struct BadCall {
    std::string label;
    FFUInt32 code;
    FFMixed input;
    FFInstanceID instance;
    bool pointerResult = false;  // fails as NULL or the sentinel instead of FF_FAIL
};

// Well-formed inputs for every struct-taking code, aimed at one instance.
struct ValidInputs {
    SetParameterStruct set{};
    double time = 1.0;
    FFGLViewportStruct viewport{0, 0, kSize, kSize};
    SetBeatinfoStruct beat{120.0f, 0.5f};
    // Wraps the live instance's input texture and host framebuffer, so FF_PROCESS_OPENGL gets a
    // complete frame and only the instance handle is wrong.
    host::SingleInputFrame process;

    // Parameter 0 set to 0.0 keeps the FF_SET_PARAMETER input well formed. BadCall stores pointers
    // into these members, so a ValidInputs must outlive the calls built from it.
    explicit ValidInputs(const host::PluginInstance& instance)
        : process(instance.inputTexture(), instance.hostFramebuffer())
    {
        set.ParameterNumber = 0;
        set.NewParameterValue = host::mixedFloat(0.0f);
    }
};

// For example, codeLabel("global", 52) gives "global code 52".
std::string codeLabel(const char* what, FFUInt32 code) { return std::string(what) + " code " + std::to_string(code); }

class BadInputTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        // When the base SetUp skipped (for example, no GL) or failed fatally, gtest does not run
        // the test body, so live_ can stay null.
        if (IsSkipped() || HasFatalFailure())
            return;
        live_ = makePassThrough(kSize, kSize);
        ASSERT_TRUE(live_);
        // One non-empty frame proves that the pass-through instance works before any bad call is
        // made.
        ASSERT_FALSE(renderFrame(*live_, translucentImage(kSize, kSize)).empty());
    }

    void expectFailure(const BadCall& c)
    {
        // Drains the GL error queue so that the check after the call sees only errors this call
        // raised.
        while (glGetError() != GL_NO_ERROR) {
        }
        const FFMixed result = plugin().call(c.code, c.input, c.instance);
        // Pointer-returning codes are judged by isFailPointer. The others compare only the low 32
        // bits of the FFMixed with FF_FAIL, because the returned value may be wider.
        if (c.pointerResult)
            EXPECT_TRUE(host::isFailPointer(result)) << c.label;
        else
            EXPECT_EQ(host::low32(result), ffgl::FF_FAIL) << c.label;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.label << " left a GL error";
    }

    // Every call in the table runs first, then live_ is checked once, so a call that disturbed
    // shared plugin state shows up after the table.
    void expectFailures(const std::vector<BadCall>& calls)
    {
        for (const BadCall& c : calls)
            expectFailure(c);
        expectStillPassesThrough(*live_);
    }

    // The instance-bound calls, with good inputs, for a handle that is not a live instance.
    std::vector<BadCall> instanceCalls(const char* what, FFInstanceID handle, ValidInputs& in)
    {
        // codes and inputs are parallel arrays: input i is the well-formed argument for code i.
        // mixedUInt(0) is parameter index 0 for FF_GET_PARAMETER and an unused value for
        // FF_DEINSTANTIATE_GL.
        const FFUInt32 codes[] = {ffgl::FF_SET_PARAMETER, ffgl::FF_GET_PARAMETER, ffgl::FF_PROCESS_OPENGL,
                                  ffgl::FF_DEINSTANTIATE_GL, ffgl::FF_SET_TIME, ffgl::FF_RESIZE,
                                  ffgl::FF_SET_BEATINFO};
        // These pointers point into in, so the caller's ValidInputs must stay alive until
        // expectFailures has run the calls.
        const FFMixed inputs[] = {mixedPointer(&in.set), mixedUInt(0), mixedPointer(&in.process.frame), mixedUInt(0),
                                  mixedPointer(&in.time), mixedPointer(&in.viewport), mixedPointer(&in.beat)};
        std::vector<BadCall> calls;
        for (size_t i = 0; i < std::size(codes); ++i)
            calls.push_back({codeLabel(what, codes[i]), codes[i], inputs[i], handle});
        return calls;
    }

    // Made in SetUp; after each test's bad calls, expectFailures checks that it still passes its
    // input through.
    host::PluginInstance* live_ = nullptr;
};

TEST_F(BadInputTest, NullInstanceForInstanceCodes)
{
    ValidInputs in(*live_);
    // The same seven instance-bound codes with good inputs, and only the handle null.
    expectFailures(instanceCalls("null instance", nullptr, in));
}

TEST_F(BadInputTest, InstanceThatIsNotLive)
{
    ValidInputs in(*live_);
    // Zeroed stack memory: an address that is readable but was never handed out as an instance.
    int notAnInstance[64] = {};
    expectFailures(instanceCalls("stack address", notAnInstance, in));

    host::PluginInstance* gone = makeInstance(kSize, kSize);
    ASSERT_TRUE(gone);
    // The handle is copied before release so that the calls use an ID that once named a live
    // instance.
    const FFInstanceID handle = gone->handle();
    gone->release();
    expectFailures(instanceCalls("de-instantiated", handle, in));
}

TEST_F(BadInputTest, NullStructPointers)
{
    const FFInstanceID live = live_->handle();
    // Every call here passes a null pointer where a struct is expected.
    const FFMixed null = mixedPointer(nullptr);
    std::vector<BadCall> calls;
    // Instance-bound codes get the live handle, so only the struct pointer is wrong.
    for (FFUInt32 code : {ffgl::FF_SET_PARAMETER, ffgl::FF_PROCESS_OPENGL, ffgl::FF_SET_TIME, ffgl::FF_RESIZE,
                          ffgl::FF_SET_BEATINFO, ffgl::FF_GET_PARAM_DISPLAY_NAME})
        calls.push_back({codeLabel("null struct, instance", code), code, null, live});
    for (FFUInt32 code : {ffgl::FF_GET_RANGE, ffgl::FF_GET_PARAMETER_ELEMENT_VALUE, ffgl::FF_GET_PARAM_GROUP})
        calls.push_back({codeLabel("null struct, global", code), code, null, nullptr});
    // These two codes fail as a pointer result, so the BadCall sets pointerResult to true.
    for (FFUInt32 code : {ffgl::FF_INSTANTIATE_GL, ffgl::FF_GET_PARAMETER_ELEMENT_NAME})
        calls.push_back({codeLabel("null struct, pointer result", code), code, null, nullptr, true});
    expectFailures(calls);
}

TEST_F(BadInputTest, UnknownAndRetiredCodes)
{
    // 52, 1000 and the low codes listed here, plus 24 through 30 from the loop below, are each
    // sent both globally and on the live instance.
    std::vector<FFUInt32> codes = {52, 1000, 1, 3, 11, 12, 14};
    for (FFUInt32 code = 24; code <= 30; ++code)
        codes.push_back(code);
    std::vector<BadCall> calls;
    for (FFUInt32 code : codes) {
        calls.push_back({codeLabel("global", code), code, mixedUInt(0), nullptr});
        calls.push_back({codeLabel("on an instance", code), code, mixedUInt(0), live_->handle()});
    }
    expectFailures(calls);
}

TEST_F(BadInputTest, ParameterIndexOutOfRange)
{
    std::vector<SetParameterStruct> sets;
    std::vector<GetRangeStruct> ranges;
    // Each entry pairs a parameter number with an element number. The first two use the bad
    // indices with element 0; 7/2 and 15/12 are expected to fail as well.
    std::vector<GetParameterElementNameStruct> elements = {{22, 0}, {0xFFFFFFFFu, 0}, {7, 2}, {15, 12}};
    // sets and ranges are filled completely before any pointer into them is taken. Pushing to them
    // later could reallocate the vectors and leave the stored pointers dangling.
    for (FFUInt32 index : kBadIndices) {
        SetParameterStruct set{};
        set.ParameterNumber = index;
        set.NewParameterValue = host::mixedFloat(0.5f);
        sets.push_back(set);
        ranges.push_back(GetRangeStruct{index, {0, 0}});
    }
    std::vector<BadCall> calls;
    for (size_t i = 0; i < std::size(kBadIndices); ++i) {
        const FFUInt32 index = kBadIndices[i];
        const std::string at = " index " + std::to_string(index);
        calls.push_back({"name" + at, ffgl::FF_GET_PARAMETER_NAME, mixedUInt(index), nullptr, true});
        calls.push_back({"default" + at, ffgl::FF_GET_PARAMETER_DEFAULT, mixedUInt(index), nullptr});
        calls.push_back({"type" + at, ffgl::FF_GET_PARAMETER_TYPE, mixedUInt(index), nullptr});
        calls.push_back({"elements" + at, ffgl::FF_GET_NUM_PARAMETER_ELEMENTS, mixedUInt(index), nullptr});
        calls.push_back({"range" + at, ffgl::FF_GET_RANGE, mixedPointer(&ranges[i]), nullptr});
        calls.push_back({"set" + at, ffgl::FF_SET_PARAMETER, mixedPointer(&sets[i]), live_->handle()});
    }
    // &e points into elements, which is not changed after this point, so the pointer stays valid
    // until expectFailures runs.
    for (const GetParameterElementNameStruct& e : elements) {
        const std::string at = " " + std::to_string(e.ParameterNumber) + "/" + std::to_string(e.ElementNumber);
        calls.push_back({"element name" + at, ffgl::FF_GET_PARAMETER_ELEMENT_NAME, mixedPointer(&e), nullptr, true});
        calls.push_back({"element value" + at, ffgl::FF_GET_PARAMETER_ELEMENT_VALUE, mixedPointer(&e), nullptr});
    }
    expectFailures(calls);
}

// Getting a parameter beyond the list must not read out of bounds: FF_FAIL, or 0.0 as an
// SDK-style get answers.
TEST_F(BadInputTest, GetParameterOutOfRange)
{
    for (FFUInt32 index : kBadIndices) {
        const FFUInt32 result = host::low32(plugin().call(ffgl::FF_GET_PARAMETER, mixedUInt(index), live_->handle()));
        // Either answer passes; 0.0 is checked by its bit pattern, as FF_GET_PARAMETER returns it
        // in the low 32 bits.
        EXPECT_TRUE(result == ffgl::FF_FAIL || result == host::floatBits(0.0f)) << index << ": " << result;
    }
    expectStillPassesThrough(*live_);
}

TEST_F(BadInputTest, NaNIsRejectedAndKeepsTheValue)
{
    for (const char* name : {"Amount", "Block", "Inertia", "Material"}) {
        const FFUInt32 index = plugin().findParam(name)->index;
        const float before = live_->param(index);
        EXPECT_FALSE(live_->setParam(index, std::numeric_limits<float>::quiet_NaN())) << name;
        // Comparing bit patterns makes the check exact, down to the sign of zero.
        EXPECT_EQ(host::floatBits(live_->param(index)), host::floatBits(before)) << name;
    }
    expectStillPassesThrough(*live_);
}

// Values far outside a range are either refused or held as finite values, and the frame they
// shape is still valid premultiplied colour.
TEST_F(BadInputTest, HugeValuesKeepFramesValid)
{
    const float values[] = {FLT_MAX, -1e30f, std::numeric_limits<float>::infinity()};
    const host::Image input = translucentImage(kSize, kSize);
    for (const char* name : {"Amount", "Block", "Rate", "Inertia", "Material", "Render_Scale"}) {
        const host::ParamInfo& p = *plugin().findParam(name);
        for (float value : values) {
            SCOPED_TRACE(std::string(name) + " = " + std::to_string(value));
            // A stored value must be finite only when a finite value was accepted. For infinity,
            // the frame checks below are the only requirement.
            if (live_->setParam(p.index, value) && std::isfinite(value))
                EXPECT_TRUE(std::isfinite(live_->param(p.index)));
            const host::Image output = renderFrame(*live_, input);
            ASSERT_FALSE(output.empty());
            EXPECT_EQ(overbrightPixels(output), 0);
        }
        // The default is restored before the next parameter, so each parameter's huge values are
        // tried on their own.
        EXPECT_TRUE(live_->setParam(p.index, p.defaultValue));
    }
    EXPECT_TRUE(live_->setParam("Amount", 0.0f));
    expectStillPassesThrough(*live_);
}

TEST_F(BadInputTest, ZeroSizeViewports)
{
    // Zero width and height together, then each one alone.
    const FFGLViewportStruct zero[] = {{0, 0, 0, 0}, {0, 0, 0, kSize}, {0, 0, kSize, 0}};
    std::vector<BadCall> calls;
    for (const FFGLViewportStruct& v : zero) {
        const std::string size = " " + std::to_string(v.width) + "x" + std::to_string(v.height);
        calls.push_back({"instantiate" + size, ffgl::FF_INSTANTIATE_GL, mixedPointer(&v), nullptr, true});
        calls.push_back({"resize" + size, ffgl::FF_RESIZE, mixedPointer(&v), live_->handle()});
    }
    expectFailures(calls);  // the live instance keeps its viewport and renders at it
}

TEST_F(BadInputTest, ProcessWithoutInput)
{
    ValidInputs in(*live_);
    ProcessOpenGLStruct noInputs = in.process.frame;
    noInputs.numInputTextures = 0;
    ProcessOpenGLStruct nullList = in.process.frame;
    nullList.inputTextures = nullptr;
    FFGLTextureStruct* nullEntry[1] = {nullptr};
    ProcessOpenGLStruct nullFirst = in.process.frame;
    nullFirst.inputTextures = nullEntry;
    // A texture name the context does not know: deleted by the host, or never made.
    GLuint deleted = 0;
    // Generating and then deleting a name gives one that the context no longer knows.
    glGenTextures(1, &deleted);
    glDeleteTextures(1, &deleted);
    host::SingleInputFrame deletedInput(FFGLTextureStruct{kSize, kSize, kSize, kSize, deleted},
                                        live_->hostFramebuffer());
    host::SingleInputFrame unknownInput(FFGLTextureStruct{kSize, kSize, kSize, kSize, 987654u},
                                        live_->hostFramebuffer());
    // Storage no texture can have (past the context's largest texture, or past the int range).
    const FFGLTextureStruct& real = live_->inputTexture();
    host::SingleInputFrame hugeStorage(FFGLTextureStruct{kSize, kSize, 0x80000000u, 0x80000000u, real.Handle},
                                       live_->hostFramebuffer());
    const FFInstanceID live = live_->handle();
    expectFailures({
        {"no input textures", ffgl::FF_PROCESS_OPENGL, mixedPointer(&noInputs), live},
        {"null texture list", ffgl::FF_PROCESS_OPENGL, mixedPointer(&nullList), live},
        {"null first input", ffgl::FF_PROCESS_OPENGL, mixedPointer(&nullFirst), live},
        {"deleted input texture", ffgl::FF_PROCESS_OPENGL, mixedPointer(&deletedInput.frame), live},
        {"unknown input texture", ffgl::FF_PROCESS_OPENGL, mixedPointer(&unknownInput.frame), live},
        {"impossible storage size", ffgl::FF_PROCESS_OPENGL, mixedPointer(&hugeStorage.frame), live},
    });
}

TEST_F(BadInputTest, TwoInstancesRenderIndependently)
{
    host::PluginInstance* wide = makePassThrough(40, 24);
    ASSERT_TRUE(wide);
    const host::Image wideInput = opaqueImage(40, 24);
    const host::Image squareInput = translucentImage(kSize, kSize);
    // Luma_Key is set on the wide instance only, and each instance must still reproduce its input
    // within 1 per channel over two frames.
    const FFUInt32 lumaKey = plugin().findParam("Luma_Key")->index;
    ASSERT_TRUE(wide->setParam(lumaKey, 0.9f));
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_LE(maxDifference(renderFrame(*wide, wideInput), wideInput), 1);
        EXPECT_LE(maxDifference(renderFrame(*live_, squareInput), squareInput), 1);
    }
    // live_ still holds the default, so a value set on one instance does not leak into another.
    EXPECT_FLOAT_EQ(live_->param(lumaKey), plugin().params()[lumaKey].defaultValue);
    EXPECT_FLOAT_EQ(wide->param(lumaKey), 0.9f);
    // Releasing the second instance before the check shows that live_ survives another instance
    // going away.
    wide->release();
    expectStillPassesThrough(*live_);
}

}  // namespace
}  // namespace hosttest
