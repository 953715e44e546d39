/*
 * Gathers the pre-pass, state memory and history echoes behind one interface. The enable calls
 * record which stages are on, with sanitised settings, and buildPrograms compiles the enabled
 * ones. Each frame the caller runs history capture and the pre-pass before the state passes,
 * because the state passes read the pre-pass target of that frame. It then binds all three for the
 * main pass and unbinds them afterwards.
 */
#include "fx/TemporalPasses.h"

namespace fx {

void TemporalPasses::enablePre(const PreSettings& settings)
{
    settings_.pre = true;
    settings_.preSettings = sanitised(settings);
}

void TemporalPasses::enableState(const StateSettings& settings)
{
    settings_.state = true;
    settings_.stateSettings = sanitised(settings);
}

void TemporalPasses::enableHistory(int echoCount, const HistorySettings& settings)
{
    settings_.echoCount = sanitisedEchoCount(echoCount);
    settings_.history = sanitised(settings);
}

bool TemporalPasses::buildPrograms(const std::string& stateFragment, const std::string& preFragment)
{
    // Short-circuits: a failed stage stops the later ones from building, and a stage that is off
    // counts as success.
    return (!settings_.state || state_.build(stateFragment, settings_.stateSettings)) &&
           (!settings_.pre || pre_.build(preFragment, settings_.preSettings)) &&
           (settings_.echoCount <= 0 || history_.build(settings_.echoCount, settings_.history));
}

void TemporalPasses::replacePrograms(ffglex::Shader&& state, ffglex::Shader&& pre)
{
    if (settings_.state)
        state_.replaceProgram(std::move(state));
    if (settings_.pre)
        pre_.replaceProgram(std::move(pre));
}

// Each stage does nothing unless its program was built at GL initialise.
void TemporalPasses::captureHistory(const TemporalFrame& frame, const ffglex::ScreenQuad& quad)
{
    history_.capture(frame, quad);
}

void TemporalPasses::runPrePass(const TemporalFrame& frame, const ffglex::ScreenQuad& quad) { pre_.run(frame, quad); }

void TemporalPasses::runStatePasses(const TemporalFrame& frame, const ffglex::ScreenQuad& quad)
{
    // The pre-pass is handed over only when it is enabled.
    state_.run(frame, settings_.pre ? &pre_ : nullptr, quad);
}

void TemporalPasses::bindForMainPass(ffglex::Shader& main, double hostTime) const
{
    // Each stage binds nothing while it has no target, so a stage that is off or failed leaves its
    // units alone.
    history_.bindForMainPass(main, hostTime);
    state_.bindForMainPass(main);
    pre_.bindForMainPass(main);
}

void TemporalPasses::unbindMainPass() const
{
    // Unbinding follows the enabled settings rather than readiness, so the units of a stage that
    // is on are cleared even if it never drew.
    if (settings_.pre)
        PrePass::unbindMainPass();
    if (settings_.state)
        StateMemory::unbindMainPass();
    if (settings_.echoCount > 0)
        HistoryEchoes::unbindMainPass();
}

void TemporalPasses::release()
{
    // Each stage frees its own program and targets; this needs the GL context current.
    history_.release();
    pre_.release();
    state_.release();
}

}  // namespace fx
