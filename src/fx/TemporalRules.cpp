/*
 * Computes the sizes of the state memory, echo and pre-pass targets, the seconds between echo
 * captures, and two host-time clocks. Both size functions end in withinPixels, which scales an
 * oversized target down evenly. StateClock turns each frame's host time into a clamped step, or a
 * reset with the default step. EchoSchedule decides which ring slots a frame writes and maps
 * samplers to slots, newest first. Its update records the capture it reports, so it is called once
 * per frame, after setCount.
 */
#include "fx/TemporalRules.h"

#include <algorithm>
#include <cmath>

namespace fx {
namespace {

constexpr int kMinMemorySide = 8;
constexpr double kMemoryPixelCap = 1920.0 * 1080.0;
constexpr int kMinPreSide = 8;
constexpr double kPreLineFloor = 720.0;
constexpr double kMinPixelBudget = 4096.0;
constexpr float kMinDelay = 0.02f;

constexpr double kStateResetGap = 1.0;
constexpr float kStateDefaultStep = 1.0f / 60.0f;
constexpr float kStateMinStep = 1.0f / 240.0f;
constexpr float kStateMaxStep = 1.0f / 15.0f;
constexpr double kEchoResetGap = 1.5;
constexpr double kNeverCaptured = 1e9;

// Both sides scaled by sqrt(limit / pixels), truncated, when the pixels exceed the limit.
PassSize withinPixels(PassSize size, double limit, int minSide)
{
    const double pixels = static_cast<double>(size.width) * static_cast<double>(size.height);
    if (pixels <= limit)
        return size;
    // Example: 3840 x 2160 against the 1920 x 1080 cap gives f = sqrt(0.25) = 0.5, so 1920 x 1080.
    const double f = std::sqrt(limit / pixels);
    return {std::max(minSide, static_cast<int>(size.width * f)), std::max(minSide, static_cast<int>(size.height * f))};
}

}  // namespace

PassSize memoryTargetSize(int viewportWidth, int viewportHeight, float scale)
{
    // A negative viewport side counts as 0, which then rises to the 8-pixel minimum.
    const PassSize size{std::max(kMinMemorySide, roundHalfAway(std::max(0, viewportWidth) * double(scale))),
                        std::max(kMinMemorySide, roundHalfAway(std::max(0, viewportHeight) * double(scale)))};
    return withinPixels(size, kMemoryPixelCap, kMinMemorySide);
}

PassSize preTargetSize(const ScaledSize& scaled, const PreSettings& settings)
{
    if (settings.fixedWidth > 0)
        return {settings.fixedWidth, settings.fixedHeight};
    const double sw = scaled.width;
    const double sh = scaled.height;
    double p = settings.scale;
    double ph = sh * p;
    // The smooth part still needs its lines: never fewer than min(720, scaled height).
    if (sh > kPreLineFloor) {
        // Example: scaled 1920 x 1080 at scale 0.5 gives 540 lines, so p becomes 720 / 1080 and
        // the target is 1280 x 720, within the default budget.
        if (ph < kPreLineFloor) {
            p = kPreLineFloor / sh;
            ph = sh * p;
        }
    } else if (ph < sh) {
        p = 1.0;
        ph = sh;
    }
    const PassSize size{std::max(kMinPreSide, roundHalfAway(p * sw)), std::max(kMinPreSide, roundHalfAway(ph))};
    return withinPixels(size, std::max(kMinPixelBudget, settings.pixelBudget), kMinPreSide);
}

float captureInterval(std::optional<float> delay, float configuredInterval)
{
    return delay ? std::max(kMinDelay, *delay) : configuredInterval;
}

StateClock::Step StateClock::update(double now, bool reallocated)
{
    const double d = now - last_;
    // A negative last_ is the never-updated mark set by the constructor and restart().
    const bool reset = last_ < 0.0 || d < 0.0 || d > kStateResetGap || reallocated;
    dt_ = reset ? kStateDefaultStep : std::clamp(static_cast<float>(d), kStateMinStep, kStateMaxStep);
    last_ = now;
    return {dt_, reset};
}

void EchoSchedule::setCount(int echoCount)
{
    count_ = std::clamp(echoCount, 1, kMaxEchoes);
    next_ = 0;
}

EchoWrites EchoSchedule::update(double now, double interval, bool ringRecreated, bool ringUsable)
{
    bool reset = ringRecreated || lastCapture_ < 0.0;
    // Never having captured counts as a gap far beyond the reset gap.
    const double elapsed = lastCapture_ < 0.0 ? kNeverCaptured : now - lastCapture_;
    reset = reset || elapsed < 0.0 || elapsed > kEchoResetGap;
    // Returning before lastCapture_ is set keeps the clock still while the ring is unusable.
    if (!ringUsable || (!reset && elapsed < interval))
        return {};
    lastCapture_ = now;
    if (reset) {
        // All slots get the same time, so every sampler shows this frame at age 0.
        std::fill(captureTimes_, captureTimes_ + count_, now);
        next_ = 0;
        return {0, count_};
    }
    const int written = next_;
    captureTimes_[written] = now;
    // next_ always points at the oldest slot, the one the next regular capture overwrites.
    next_ = (next_ + 1) % count_;
    return {written, 1};
}

int EchoSchedule::slotForSampler(int i) const
{
    const int k = std::min(i, count_ - 1);
    // The second modulo keeps a negative remainder in range: with 4 echoes and next_ 1, sampler 0
    // gets slot 0 and sampler 1 gets slot 3.
    return ((next_ - 1 - k) % count_ + count_) % count_;
}

float EchoSchedule::age(int slot, double now) const
{
    const double age = now - captureTimes_[slot];
    // A capture time ahead of now, after the host clock went back, reads as age 0.
    return age > 0.0 ? static_cast<float>(age) : 0.0f;
}

void EchoSchedule::restart()
{
    next_ = 0;
    // A negative lastCapture_ makes the next update a full reset.
    lastCapture_ = -1.0;
}

}  // namespace fx
