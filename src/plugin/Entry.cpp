// The library's two exports. Everything a host does arrives through plugMain.
#include "ffgl/Dispatch.h"
#include "plugin/Exports.h"

ZD_EXPORT FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID)
{
    return ffgl::dispatch(functionCode, inputValue, instanceID);
}

ZD_EXPORT void FFGL_CALL SetLogCallback(FFLogCallback callback)
{
    ffgl::setLogCallback(callback);
}
