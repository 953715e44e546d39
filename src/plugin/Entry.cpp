// The library's two exports. Everything a host does arrives through plugMain.
#include "ffgl/Dispatch.h"

#if defined(_WIN32)
#define ZD_EXPORT extern "C" __declspec(dllexport)
#else
#define ZD_EXPORT extern "C" __attribute__((visibility("default")))
#endif

ZD_EXPORT FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID)
{
    return ffgl::dispatch(functionCode, inputValue, instanceID);
}

ZD_EXPORT void FFGL_CALL SetLogCallback(FFLogCallback callback)
{
    ffgl::setLogCallback(callback);
}
