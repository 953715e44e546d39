#pragma once
// plugMain's dispatch: answers every FFGL 2.1 function code from the registration record, the
// query instance (metadata) and the live instances.
#include "ffgl/CFFGLPlugin.h"

namespace ffgl {

FFMixed dispatch(FFUInt32 functionCode, FFMixed input, FFInstanceID instance);

// The host's log function (stored only; a null message or function is dropped).
void setLogCallback(FFLogCallback callback);
void logToHost(const char* message);

// Number of live instances (tests, diagnostics).
size_t liveInstanceCount();

}  // namespace ffgl
