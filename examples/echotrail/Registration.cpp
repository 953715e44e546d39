// This library's registration record and factory: an effect of its own, next to ZedoDovo.
#include "DUZA_EchoTrail.h"
#include "ffgl/PluginRecord.h"

namespace {

FFResult createEchoTrail(CFFGLPlugin** instance)
{
    if (!instance)
        return ffgl::FF_FAIL;
    *instance = new DUZA_EchoTrail();
    return ffgl::FF_SUCCESS;
}

const ffgl::PluginRecord g_record =
    ffgl::makePluginRecord("KQ37", "Rudo EchoTrail", ffgl::FF_EFFECT, 1, 0, "", "", createEchoTrail);

}  // namespace

namespace ffgl {
const PluginRecord* registeredPlugin() { return &g_record; }
}  // namespace ffgl
