#pragma once
// The debris block of the frame pipeline: up to 96 pieces that break off the moving body's outline,
// simulated on the GPU and drawn over and behind the effect. The pipeline asks it each frame
// whether it runs (enable: a material, Debris above 0.001 and prepare); the main pass then draws
// into its effect target, and simulateAndDraw advances the pieces and writes the final picture
// into the host's framebuffer. Every GL object is made in prepare and freed by release().
#include <initializer_list>
#include <string>

#include "debris/DebrisClock.h"
#include "debris/DebrisInputs.h"
#include "debris/DebrisTargets.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"
#include "gpu/TargetPool.h"

namespace debris {

// Fragment texts of the block's programs (replaceable, e.g. by tests).
struct DebrisProgramTexts {
    std::string simulation;
    std::string present;
};
DebrisProgramTexts defaultProgramTexts();
// "#version 410 core", the shared debris functions, then the parts.
std::string debrisProgramText(std::initializer_list<const char*> parts);

class DebrisBlock {
public:
    DebrisBlock() : texts(defaultProgramTexts()) {}
    DebrisBlock(const DebrisBlock&) = delete;
    DebrisBlock& operator=(const DebrisBlock&) = delete;

    // The enable decision: true when debris runs this frame with an effect target of w x h. A frame
    // that does not run leaves every piece as it is.
    bool enable(const DebrisInputs& in, int width, int height);
    // Makes the programs (a failure is remembered until release), the pooled effect target of
    // w x h and, once, the state and atlas targets.
    bool prepare(int width, int height);
    // Where the main pass draws while debris runs; null before a successful prepare.
    ffglex::RenderTarget* effectTarget() { return effectSlot_ ? &effectSlot_->target : nullptr; }

    // After the main pass: advances the pieces and draws the effect with them into the framebuffer
    // bound on entry, in the host viewport of `in`.
    void simulateAndDraw(const DebrisInputs& in, const ffglex::ScreenQuad& quad);

    // Frees every GL object and forgets a compile failure; the clock and the ping-pong index stay.
    void release();

    // Inspection (tests, diagnostics).
    const DebrisTargets& targets() const { return targets_; }
    const DebrisClock& clock() const { return clock_; }
    bool compileFailed() const { return compileFailed_; }
    int width() const { return width_; }
    int height() const { return height_; }

    DebrisProgramTexts texts;

private:
    bool buildPrograms();
    void releasePrograms();
    void present(const ffglex::ScreenQuad& quad);

    ffglex::Shader simulation_;
    ffglex::Shader present_;
    bool compileFailed_ = false;
    ffglex::PoolSlot effectSlot_ = nullptr;
    DebrisTargets targets_;
    DebrisClock clock_;
    int width_ = 0, height_ = 0;
};

}  // namespace debris
