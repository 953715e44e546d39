// This library's registration record and factory.
#include "effects/DUZA_ZedoDovo.h"
#include "ffgl/PluginRecord.h"

namespace {

const ffgl::PluginRecord g_record = ffgl::makePluginRecord("KQ36", "Rudo ZedoDovo", ffgl::FF_EFFECT, 1, 0, "", "",
                                                           ffgl::createInstance<DUZA_ZedoDovo>);

}  // namespace

namespace ffgl {
const PluginRecord* registeredPlugin() { return &g_record; }
}  // namespace ffgl
