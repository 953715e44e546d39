/*
 * Advances the per-instance clocks. FrameClock::update runs once per processed frame and takes its
 * time either from the host's value, wrapped and with its step clamped to [0, 0.25] s, or from
 * real-time nanoseconds since creationStamp. BeatClock turns a repeating bar phase into a running
 * bar count by spotting the phase falling back.
 */
#include "ffgl/FrameClock.h"

#include <cmath>
#include <mutex>

#include "platform/Platform.h"

namespace ffgl {

namespace {
// 4096 is 2^12, so a float near the wrap point still resolves steps of 2^-12 s, about 0.24 ms.
constexpr double kHostClockWrap = 4096.0;  // keeps float time precise in long shows
constexpr float kMaxHostStep = 0.25f;
}  // namespace

void FrameClock::update(double hostTime, bool hostClockMode, int64_t nowNanos)
{
    ++frame;
    if (hostClockMode) {
        const float t = static_cast<float>(std::fmod(hostTime, kHostClockWrap));
        float d = t - lastTime;
        // A seek forward of 10 s gives a step of 0.25; the wrap from 4095.9 to 0.1 gives a
        // negative step, which becomes 0.
        if (d > kMaxHostStep)
            d = kMaxHostStep;
        else if (!(d > 0.0f))  // also NaN
            d = 0.0f;
        time = t;
        deltaTime = d;
        lastTime = t;
        return;
    }
    const float n = static_cast<float>(nowNanos - creationStamp) / 1e6f / 1000.0f;
    time = n;
    deltaTime = n - lastTime;
    lastTime = n;
}

bool hostClockMode()
{
    static std::once_flag once;
    static bool enabled = false;
    std::call_once(once, [] { enabled = platform::envIsSet("FX_DEMO_CLOCK"); });
    return enabled;
}

// Example: previous 0.95, new 0.05; 0.05 < 0.45, so a new bar begins.
bool BeatClock::startsBar(float barPhase) const { return barPhase < previousPhase - 0.5f; }

float BeatClock::advance(float barPhase)
{
    if (startsBar(barPhase))
        wholeBars += 1.0f;
    previousPhase = barPhase;
    return wholeBars + barPhase;
}

float BeatClock::upcoming(float barPhase) const { return wholeBars + (startsBar(barPhase) ? 1.0f : 0.0f) + barPhase; }

}  // namespace ffgl
