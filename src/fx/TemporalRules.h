#pragma once
// The temporal passes' rules as plain functions and small clocks of the host time: target sizes,
// the state memory's time step and the echo ring's capture schedule. No GL here.
#include <optional>

#include "fx/RenderScale.h"
#include "fx/TemporalSettings.h"

namespace fx {

struct PassSize {
    int width = 0;
    int height = 0;
};
inline bool operator==(const PassSize& a, const PassSize& b) { return a.width == b.width && a.height == b.height; }
inline bool operator!=(const PassSize& a, const PassSize& b) { return !(a == b); }

// State memory and echoes: each side max(8, round(side x scale)) of the host viewport; above
// 1920 x 1080 pixels both sides shrink by the same factor (truncated, again at least 8).
PassSize memoryTargetSize(int viewportWidth, int viewportHeight, float scale);

// The pre-pass target for the scaled render size: the pre scale of it, but never fewer lines than
// min(720, scaled height), then within the pixel budget; a fixed size replaces all of that.
PassSize preTargetSize(const ScaledSize& scaled, const PreSettings& settings);

// Seconds between echo captures: the effect's Delay parameter (never below 0.02 s) when it has
// one, else the configured interval.
float captureInterval(std::optional<float> delay, float configuredInterval);

// State memory's clock. The step is the host-time step limited to 1/240 .. 1/15 s; the first
// update, a clock that went back, a gap above 1 s or a reallocated pair restart the memory with a
// step of 1/60 s. A host time that stands still gives 1/240 s.
class StateClock {
public:
    struct Step {
        float dt;
        bool reset;
    };
    Step update(double now, bool reallocated);
    float dt() const { return dt_; }
    void restart() { last_ = -1.0; }

private:
    double last_ = -1.0;
    float dt_ = 1.0f / 60.0f;
};

// Which echoes of the ring one frame writes: first .. first + count - 1.
struct EchoWrites {
    int first = 0;
    int count = 0;
};

// When the echo ring captures and which echo each sampler shows. A regular capture, once the
// interval has passed, rewrites the oldest echo; a reset (first capture, a recreated ring, a host
// time that went back or jumped by more than 1.5 s) rewrites all of them. A host time that stands
// still captures nothing after the first frame.
class EchoSchedule {
public:
    void setCount(int echoCount);
    int count() const { return count_; }

    // Decides this frame's captures at host time now and records them as done. ringUsable: the
    // echo targets exist (otherwise nothing is written and the clock does not move).
    EchoWrites update(double now, double interval, bool ringRecreated, bool ringUsable);

    // Ring index shown by sampler i (0 = newest); samplers beyond the count repeat the oldest echo.
    int slotForSampler(int i) const;
    // Seconds since that echo was written, 0 when not positive.
    float age(int slot, double now) const;
    double captureTime(int slot) const { return captureTimes_[slot]; }
    int nextIndex() const { return next_; }

    // Forgets the clock: the next update resets the ring. Capture times stay.
    void restart();

private:
    int count_ = 1;
    int next_ = 0;
    double lastCapture_ = -1.0;
    double captureTimes_[kMaxEchoes] = {};
};

}  // namespace fx
