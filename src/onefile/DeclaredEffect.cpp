/*
 * Turns a parsed declaration into a configured FXBase. Each parameter is added as an option list
 * or a range, and its unit and help are set on the index AddParam returns. The declared temporal
 * passes are then enabled, and SetupFX is called last.
 */
#include "onefile/DeclaredEffect.h"

namespace onefile {

DeclaredEffect::DeclaredEffect(const EffectDeclaration& declaration, const embedded::GlslFile& file)
{
    for (const ParamDeclaration& p : declaration.params) {
        const unsigned index =
            p.kind == ParamDeclaration::Kind::Option
                ? AddParam(ffglqs::ParamOption::Create(p.name, p.options, static_cast<int>(p.defaultValue)))
                : AddParam(ffglqs::ParamRange::Create(p.name, p.defaultValue, {p.minimum, p.maximum}));
        SetParamNote(index, p.unit, p.help);
    }
    const fx::TemporalSettings& t = declaration.temporal;
    if (t.pre)
        EnablePre(t.preSettings);
    if (t.state)
        EnableState(t.stateSettings);
    if (t.echoCount > 0)
        EnableHistory(t.echoCount, t.history);
    SetupFX(file, declaration.studio3D ? 1 : 0, declaration.autoMaterial, static_cast<int>(declaration.mask));
}

DeclaredEffect::~DeclaredEffect() = default;

}  // namespace onefile
