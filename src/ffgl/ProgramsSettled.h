#pragma once
// A private plugMain code of this plugin family, beyond FFGL: whether an instance has built every
// program it asked for. Until then some frames draw with a general program, or spend part of their
// time on one program's build step; a benchmark times only frames after it, a host may show that
// the effect is still arriving. Other hosts never send it, and no other code answers differently
// because it exists.
//
// Code kGetProgramsSettled (an instance code, its input ignored): FF_TRUE once every program is
// built or has failed, FF_FALSE while some are still to come, FF_FAIL for a handle that is not a
// live instance. A plugin that does not know the code answers FF_FAIL too: it has nothing to wait for.
#include "ffgl/FFGLTypes.h"

namespace ffgl {

constexpr FFUInt32 kGetProgramsSettled = 0x52454459u;  // "REDY", far above FFGL's codes

}  // namespace ffgl
