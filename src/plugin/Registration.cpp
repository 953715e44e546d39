// This library's registration record and factory.
#include "effects/DUZA_ZedoDovo.h"
#include "ffgl/PluginRecord.h"

namespace {

FFResult createZedoDovo(CFFGLPlugin** instance)
{
    if (!instance)
        return ffgl::FF_FAIL;
    *instance = new DUZA_ZedoDovo();
    return ffgl::FF_SUCCESS;
}

const ffgl::PluginRecord g_record =
    ffgl::makePluginRecord("KQ36", "Rudo ZedoDovo", ffgl::FF_EFFECT, 1, 0, "", "", createZedoDovo);

}  // namespace

namespace ffgl {
const PluginRecord* registeredPlugin() { return &g_record; }
}  // namespace ffgl
