/*
 * Declares the calling convention, result values, function codes, plugin and parameter type
 * numbers, and structures that the dispatch code exchanges with a host. The numbers are fixed by
 * the binary interface: renumbering an enumerator or reordering a structure field silently changes
 * what a host reads. The static_asserts at the end check structure sizes and an offset, so a field
 * change that moves the layout stops the build. FFMixed puts a 32-bit value or a pointer in one
 * pointer-sized slot.
 */
#pragma once
// The FFGL 2.1 binary interface as hosts see it: the value types, structures and constants that
// cross plugMain. Layouts follow natural alignment; Windows x64, System V x86-64 and arm64 agree.
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// On 32-bit Windows __stdcall decides who pops the arguments, so host and plugin must agree on it;
// x64 compilers accept the keyword and ignore it.
#define FFGL_CALL __stdcall
#else
#define FFGL_CALL
#endif

typedef uint32_t FFUInt32;
typedef void* FFInstanceID;

// Both members share storage, so writing only UIntValue on a 64-bit build leaves the upper four
// bytes as they were; Mixed.h clears PointerValue first for that reason.
typedef union FFMixed {
    FFUInt32 UIntValue;
    void* PointerValue;
} FFMixed;

// Every function pointer type carries FFGL_CALL so a call through it uses the same convention as
// the exported entry point.
typedef void(FFGL_CALL* FFLogCallback)(const char* message);
typedef FFMixed(FFGL_CALL* FF_Main_FuncPtr)(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
typedef void(FFGL_CALL* FF_SetLogCallback_FuncPtr)(FFLogCallback callback);

namespace ffgl {

// Return values
constexpr FFUInt32 FF_SUCCESS = 0;
// All 32 bits set; failPointer below widens this same value into a pointer.
constexpr FFUInt32 FF_FAIL = 0xFFFFFFFFu;
// FF_TRUE and FF_SUPPORTED share 1, and FF_FALSE, FF_UNSUPPORTED and FF_SUCCESS share 0, so what a
// 0 result means depends on the function code that produced it.
constexpr FFUInt32 FF_TRUE = 1;
constexpr FFUInt32 FF_FALSE = 0;
constexpr FFUInt32 FF_SUPPORTED = 1;
constexpr FFUInt32 FF_UNSUPPORTED = 0;

// Function codes
enum FunctionCode : FFUInt32 {
    // Values are set explicitly because the host sends these numbers; 24 to 30 have no enumerator
    // here.
    FF_GET_INFO = 0,
    FF_INITIALISE_RETIRED = 1,
    FF_DEINITIALISE = 2,
    FF_PROCESSFRAME_RETIRED = 3,
    FF_GET_NUM_PARAMETERS = 4,
    FF_GET_PARAMETER_NAME = 5,
    FF_GET_PARAMETER_DEFAULT = 6,
    FF_GET_PARAMETER_DISPLAY = 7,
    FF_SET_PARAMETER = 8,
    FF_GET_PARAMETER = 9,
    FF_GET_PLUGIN_CAPS = 10,
    FF_INSTANTIATE_RETIRED = 11,
    FF_DEINSTANTIATE_RETIRED = 12,
    FF_GET_EXTENDED_INFO = 13,
    FF_PROCESSFRAMECOPY_RETIRED = 14,
    FF_GET_PARAMETER_TYPE = 15,
    FF_GET_INPUT_STATUS = 16,
    FF_PROCESS_OPENGL = 17,
    FF_INSTANTIATE_GL = 18,
    FF_DEINSTANTIATE_GL = 19,
    FF_SET_TIME = 20,
    FF_CONNECT = 21,
    FF_DISCONNECT = 22,
    FF_RESIZE = 23,
    FF_GET_NUM_PARAMETER_ELEMENTS = 31,
    FF_GET_PARAMETER_USAGE = 32,
    FF_GET_PLUGIN_SHORT_NAME = 33,
    FF_INITIALISE_V2 = 34,
    FF_GET_PARAMETER_ELEMENT_NAME = 35,
    FF_GET_PARAMETER_ELEMENT_VALUE = 36,
    FF_SET_PARAMETER_ELEMENT_VALUE = 37,
    FF_SET_BEATINFO = 38,
    FF_SET_HOSTINFO = 39,
    FF_SET_SAMPLERATE = 40,
    FF_GET_RANGE = 41,
    FF_GET_THUMBNAIL = 42,
    FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
    FF_GET_FILE_PARAMETER_EXTENSION = 44,
    FF_GET_PRAMETER_VISIBILITY = 45,
    FF_GET_PARAMETER_EVENTS = 46,
    FF_GET_NUM_ELEMENT_SEPARATORS = 47,
    FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
    FF_ENABLE_PLUGIN_CAP = 49,
    FF_GET_PARAM_GROUP = 50,
    FF_GET_PARAM_DISPLAY_NAME = 51,
};

// Plugin types
constexpr FFUInt32 FF_EFFECT = 0;
// Values for PluginInfoStruct::PluginType.
constexpr FFUInt32 FF_SOURCE = 1;
constexpr FFUInt32 FF_MIXER = 2;

// Capabilities (code 10 / 49)
constexpr FFUInt32 FF_CAP_SET_TIME = 5;
// Capability numbers are sparse; only the ones listed here are named.
constexpr FFUInt32 FF_CAP_MINIMUM_INPUT_FRAMES = 10;
constexpr FFUInt32 FF_CAP_MAXIMUM_INPUT_FRAMES = 11;
constexpr FFUInt32 FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16;

// Parameter types (code 15)
constexpr FFUInt32 FF_TYPE_BOOLEAN = 0;
constexpr FFUInt32 FF_TYPE_EVENT = 1;
// Parameter type numbers have gaps (2 to 9, 15 to 99), so they cannot index a dense table.
constexpr FFUInt32 FF_TYPE_STANDARD = 10;
constexpr FFUInt32 FF_TYPE_OPTION = 11;
constexpr FFUInt32 FF_TYPE_BUFFER = 12;
constexpr FFUInt32 FF_TYPE_INTEGER = 13;
constexpr FFUInt32 FF_TYPE_FILE = 14;
constexpr FFUInt32 FF_TYPE_TEXT = 100;

// Parameter usage (code 32)
constexpr FFUInt32 FF_USAGE_STANDARD = 0;

// Input status (code 16)
constexpr FFUInt32 FF_INPUT_NOTINUSE = 0;
constexpr FFUInt32 FF_INPUT_INUSE = 1;

// The pointer some SDK plugins return for failure from pointer-valued codes.
inline void* failPointer() { return reinterpret_cast<void*>(static_cast<uintptr_t>(FF_FAIL)); }

}  // namespace ffgl

// ---- Structures (names as hosts know them) ----

struct PluginInfoStruct {
    // 4 + 4 + 4 + 16 + 4 = 32 bytes with no padding, as the static_assert below requires.
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    char PluginUniqueID[4];  // no terminator
    char PluginName[16];     // zero padded, not terminated when 16 long
    FFUInt32 PluginType;
};

// On 64-bit: 8 bytes of versions, two 8-byte pointers, a 4-byte size plus 4 bytes of padding, then
// a pointer, for 40 bytes in all.
struct PluginExtendedInfoStruct {
    FFUInt32 PluginMajorVersion;
    FFUInt32 PluginMinorVersion;
    const char* Description;
    const char* About;
    FFUInt32 FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
};

struct FFGLViewportStruct {
    FFUInt32 x, y, width, height;
};

// Five 4-byte fields, 20 bytes.
struct FFGLTextureStruct {
    FFUInt32 Width, Height;
    FFUInt32 HardwareWidth, HardwareHeight;
    FFUInt32 Handle;  // GL_TEXTURE_2D name
};

// On 64-bit: 4 bytes of count, 4 of padding so the pointer is 8-aligned, 8 of pointer, 4 of
// HostFBO at offset 16, then 4 of tail padding, for 24.
struct ProcessOpenGLStruct {
    FFUInt32 numInputTextures;
    FFGLTextureStruct** inputTextures;
    FFUInt32 HostFBO;
};

// 4-byte number, 4 of padding, then the 8-byte FFMixed: 16 bytes on 64-bit.
struct SetParameterStruct {
    FFUInt32 ParameterNumber;
    FFMixed NewParameterValue;
};

struct RangeStruct {
    float min, max;
};

// Three 4-byte fields and no padding: 12 bytes on every target.
struct GetRangeStruct {
    FFUInt32 parameterNumber;
    RangeStruct range;
};

struct SetBeatinfoStruct {
    float bpm;
    float barPhase;
};

struct SetHostinfoStruct {
    const char* name;
    const char* version;
};

struct GetParameterElementNameStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};

struct GetParameterElementValueStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};

struct SetParameterElementValueStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
    FFMixed NewParameterValue;
};

struct GetSeparatorElementIndexStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 SeparatorIndex;
};

struct GetFileParameterExtensionStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ExtensionNumber;
};

// GetStringStruct below holds this one after its parameter number: 4 + 4 padding + 8 pointer + 4 +
// 4 tail padding = 24 bytes on 64-bit.
struct StringBufferStruct {
    char* address;
    FFUInt32 maxToWrite;
};

struct GetStringStruct {
    FFUInt32 parameterNumber;
    StringBufferStruct stringBuffer;
};

// uint64_t forces 8-byte alignment, so 4 bytes of padding follow ParameterNumber: 16 bytes.
struct ParamEventStruct {
    FFUInt32 ParameterNumber;
    uint64_t eventFlags;
};

struct GetParamEventsStruct {
    FFUInt32 numEvents;
    ParamEventStruct* events;
};

// Two 4-byte sizes then an 8-byte pointer: 16 bytes on 64-bit, with no padding.
struct GetThumbnailStruct {
    FFUInt32 width, height;
    void* rgbaPixelBuffer;
};

// UIntValue is narrower than a pointer, so the union's size is that of the pointer member.
static_assert(sizeof(FFMixed) == sizeof(void*), "FFMixed is pointer sized");
static_assert(sizeof(PluginInfoStruct) == 32, "PluginInfoStruct layout");
static_assert(sizeof(FFGLViewportStruct) == 16, "viewport layout");
static_assert(sizeof(FFGLTextureStruct) == 20, "texture layout");
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(PluginExtendedInfoStruct) == 40, "extended info layout");
static_assert(sizeof(ProcessOpenGLStruct) == 24, "process layout");
static_assert(offsetof(ProcessOpenGLStruct, HostFBO) == 16, "process layout");
static_assert(sizeof(SetParameterStruct) == 16, "set parameter layout");
static_assert(sizeof(GetRangeStruct) == 12, "range layout");
static_assert(sizeof(GetStringStruct) == 24, "string layout");
static_assert(sizeof(ParamEventStruct) == 16, "event layout");
static_assert(sizeof(GetThumbnailStruct) == 16, "thumbnail layout");
#endif
