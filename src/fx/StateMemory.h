#pragma once
// State memory: the effect's own memory from frame to frame in a pair of RGBA16F targets, updated
// by one or more passes of its fxState per frame (each reads the result of the one before, the
// first reads the previous frame's), timed by the host time. GL owner: release() with the context
// current.
#include <string>

#include "fields/TargetPair.h"
#include "fx/PrePass.h"
#include "fx/TemporalFrame.h"
#include "fx/TemporalRules.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fx {

class StateMemory {
public:
    StateMemory() = default;
    StateMemory(const StateMemory&) = delete;
    StateMemory& operator=(const StateMemory&) = delete;

    // fragmentText: the composed state text with the SDK header and parameter uniforms.
    bool build(const std::string& fragmentText, const StateSettings& settings);

    // Once per frame: (re)creates the pair at the size the host viewport asks for, advances the
    // clock, clears the pair on a reset and runs the passes. pre: the pre-pass when it is on.
    // Restores the host viewport.
    void run(const TemporalFrame& frame, const PrePass* pre, const ffglex::ScreenQuad& quad);

    // Main pass: stateTex on unit 8, stateTexel, stateDt; binds nothing while the pair does not
    // exist.
    void bindForMainPass(ffglex::Shader& main) const;
    static void unbindMainPass();

    // Takes over a program built from a reloaded body; the one it held is released.
    void replaceProgram(ffglex::Shader&& program);
    bool built() const { return program_.isCompiled(); }
    bool ready() const { return size_.width > 0; }
    PassSize size() const { return size_; }
    float stateDt() const { return clock_.dt(); }
    // The target written last: what the main pass and the next frame read.
    GLuint texture() const { return ready() ? pair_.current().texture() : 0; }

    void release();

private:
    bool ensurePair(const PassSize& size);
    void setUniforms(const TemporalFrame& frame, const PrePass* pre, int iteration);

    ffglex::Shader program_;
    fields::TargetPair pair_;
    PassSize size_;
    StateSettings settings_;
    StateClock clock_;
};

}  // namespace fx
