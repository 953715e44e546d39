#pragma once
// How a plugin library exports its two entry points.
#include "ffgl/FFGLTypes.h"

#if defined(_WIN32)
#define ZD_EXPORT extern "C" __declspec(dllexport)
#else
#define ZD_EXPORT extern "C" __attribute__((visibility("default")))
#endif
