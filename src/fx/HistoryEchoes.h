#pragma once
// History echoes: up to four RGBA8 snapshots of the effective input at a reduced size, captured
// every Delay (or configured) seconds of host time into a ring, and shown to the main pass newest
// first with their ages. GL owner: release() with the context current.
#include "fx/TemporalFrame.h"
#include "fx/TemporalRules.h"
#include "gpu/RenderTarget.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fx {

class HistoryEchoes {
public:
    HistoryEchoes() = default;
    HistoryEchoes(const HistoryEchoes&) = delete;
    HistoryEchoes& operator=(const HistoryEchoes&) = delete;

    // Takes the ring's settings and builds the history copy program (GL initialise).
    bool build(int echoCount, const HistorySettings& settings);

    // Once per frame: (re)creates the ring at the size the host viewport asks for and captures
    // when due. Restores the host viewport when it drew.
    void capture(const TemporalFrame& frame, const ffglex::ScreenQuad& quad);

    // Main pass: echoTex0 .. echoTex3 on units 9 .. 12, echoAge, echoCount; unit 1 selected after.
    // Binds nothing while the ring does not exist.
    void bindForMainPass(ffglex::Shader& main, double now) const;
    static void unbindMainPass();

    bool built() const { return program_.isCompiled(); }
    bool ready() const { return size_.width > 0; }
    PassSize size() const { return size_; }
    const EchoSchedule& schedule() const { return schedule_; }
    // The texture sampler i shows (0 = newest), 0 while the ring does not exist.
    GLuint samplerTexture(int i) const;

    // Frees the program and the ring, forgets the size and the capture clock.
    void release();

private:
    bool ensureRing(const PassSize& size);
    void releaseRing();

    ffglex::Shader program_;
    ffglex::RenderTarget ring_[kMaxEchoes];
    PassSize size_;
    HistorySettings settings_;
    EchoSchedule schedule_;
};

}  // namespace fx
