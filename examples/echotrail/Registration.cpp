// This library's registration record and factory: an effect of its own, next to ZedoDovo.
#include "DUZA_EchoTrail.h"
#include "ffgl/PluginRecord.h"

namespace {

const ffgl::PluginRecord g_record = ffgl::makePluginRecord("KQ37", "Rudo EchoTrail", ffgl::FF_EFFECT, 1, 0, "", "",
                                                           ffgl::createInstance<DUZA_EchoTrail>);

}  // namespace

namespace ffgl {
const PluginRecord* registeredPlugin() { return &g_record; }
}  // namespace ffgl
