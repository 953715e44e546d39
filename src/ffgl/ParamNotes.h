#pragma once
// A private plugMain code of this plugin family, beyond FFGL: a parameter's unit and one line of
// help (HostParamRecord::unit and help) for hosts that show them beside a control. FFGL 2.x has
// no code for either; ffgl-render live asks with this one. Other hosts never send it, and no
// other code answers differently because it exists.
//
// Code kGetParamNote (global, answered from the parameter records like codes 5 and 6; an instance
// handle is ignored), input: a pointer to a ParamNoteQuery. On success the plugin writes the text,
// cut to capacity - 1 bytes, and a terminating NUL, and returns FF_SUCCESS; an empty text means
// the parameter has no such note. FF_FAIL, with nothing written, for a NULL query or buffer, a
// capacity of 0, a parameter index past the list or an unknown kind of note. A host that gets
// FF_FAIL from a plugin that does not know the code shows no notes.
#include "ffgl/CFFGLPlugin.h"

namespace ffgl {

constexpr FFUInt32 kGetParamNote = 0x4E4F5445u;  // "NOTE", far above FFGL's codes

enum ParamNoteKind : FFUInt32 {
    kParamNoteUnit = 0,  // what one unit of the value is ("seconds", "ticks per second")
    kParamNoteHelp = 1,  // one line on what the parameter does
};

struct ParamNoteQuery {
    FFUInt32 parameterNumber;
    FFUInt32 kind;  // ParamNoteKind
    char* address;
    FFUInt32 capacity;  // bytes at address, the terminating NUL included
};
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(ParamNoteQuery) == 24, "note query layout");
static_assert(offsetof(ParamNoteQuery, address) == 8, "note query layout");
static_assert(offsetof(ParamNoteQuery, capacity) == 16, "note query layout");
#endif

// Answers the query from `plugin`'s parameter records (FF_SUCCESS or FF_FAIL, as above).
FFUInt32 answerParamNote(const CFFGLPlugin* plugin, ParamNoteQuery* query);

}  // namespace ffgl
