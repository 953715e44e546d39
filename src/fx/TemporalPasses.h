#pragma once
// The framework's temporal passes, each run only when the effect switched it on: history capture,
// the pre-pass and the state passes, in that order after the analysis fields, and their results
// bound for the main pass. An effect that switches none on gets no programs, no targets and no
// bindings. GL owner: release() with the context current.
#include <string>

#include "fx/HistoryEchoes.h"
#include "fx/PrePass.h"
#include "fx/StateMemory.h"
#include "fx/TemporalFrame.h"
#include "fx/TemporalSettings.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fx {

class TemporalPasses {
public:
    TemporalPasses() = default;
    TemporalPasses(const TemporalPasses&) = delete;
    TemporalPasses& operator=(const TemporalPasses&) = delete;

    // Switched on (and sanitised) before GL initialise.
    void enablePre(const PreSettings& settings);
    void enableState(const StateSettings& settings);
    void enableHistory(int echoCount, const HistorySettings& settings);
    const TemporalSettings& settings() const { return settings_; }

    // GL initialise: the state, pre-pass and history copy programs, in that order, for the
    // capabilities that are on; false on the first failure. The texts carry the SDK header.
    bool buildPrograms(const std::string& stateFragment, const std::string& preFragment);

    // Programs built from a reloaded body replace the ones of the capabilities that are on.
    void replacePrograms(ffglex::Shader&& state, ffglex::Shader&& pre);

    // The three stages of a frame, in this order.
    void captureHistory(const TemporalFrame& frame, const ffglex::ScreenQuad& quad);
    void runPrePass(const TemporalFrame& frame, const ffglex::ScreenQuad& quad);
    void runStatePasses(const TemporalFrame& frame, const ffglex::ScreenQuad& quad);

    // Main pass: echoes on 9 .. 12, state on 8, pre-pass on 4, for what exists; afterwards texture
    // 0 on the units of every capability that is on.
    void bindForMainPass(ffglex::Shader& main, double hostTime) const;
    void unbindMainPass() const;

    const HistoryEchoes& history() const { return history_; }
    const PrePass& pre() const { return pre_; }
    const StateMemory& state() const { return state_; }

    // GL de-initialise: programs and targets freed, sizes and clocks forgotten.
    void release();

private:
    TemporalSettings settings_;
    HistoryEchoes history_;
    PrePass pre_;
    StateMemory state_;
};

}  // namespace fx
