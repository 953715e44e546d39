// The exports of the live window's plugin library: plugMain as every plugin's, except that
// deinitialising the library (code 2) lets the effect file be read again.
#include "ffgl/Dispatch.h"
#include "onefile/EffectFileLibrary.h"
#include "plugin/Exports.h"

ZD_EXPORT FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID)
{
    const FFMixed result = ffgl::dispatch(functionCode, inputValue, instanceID);
    if (functionCode == ffgl::FF_DEINITIALISE)
        onefile::forgetEffectFile();
    return result;
}

ZD_EXPORT void FFGL_CALL SetLogCallback(FFLogCallback callback)
{
    ffgl::setLogCallback(callback);
}
