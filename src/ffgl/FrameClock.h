#pragma once
// The two clocks every effect program sees. Frame clock: `time`, `deltaTime`, `frame`, from the
// system clock since the instance was made, or (FX_DEMO_CLOCK) from the host time modulo 4096 s.
// Beat clock: whole bars counted from the host's bar phase plus the current phase.
#include <cstdint>

namespace ffgl {

struct FrameClock {
    float time = 0.0f;
    float deltaTime = 0.0f;
    float lastTime = 0.0f;
    uint32_t frame = 0;
    int64_t creationStamp = 0;  // system real-time clock, ns

    // One update step, at the start of every processed frame. nowNanos: system real-time clock.
    void update(double hostTime, bool hostClockMode, int64_t nowNanos);
};

// Whether FX_DEMO_CLOCK exists in the environment, read once per process.
bool hostClockMode();

struct BeatClock {
    float wholeBars = 0.0f;
    float previousPhase = 0.0f;

    // Counts a bar when the phase falls back by more than half a bar; returns bars + phase.
    float advance(float barPhase);
    // Bars counted so far plus this phase, without counting.
    float peek(float barPhase) const { return wholeBars + barPhase; }
    // What advance will return for this phase, without counting: the variant passes run before
    // the main pass of the same frame and must not see the bar it is about to count as missing.
    float upcoming(float barPhase) const;

private:
    bool startsBar(float barPhase) const;  // the phase fell back by more than half a bar
};

}  // namespace ffgl
