#include "live/Transport.h"

#include <algorithm>
#include <cmath>

namespace live {
namespace {

constexpr double kLongestStep = 0.25;  // seconds of wall time one played frame may advance
constexpr double kTapTimeout = 2.0;    // seconds between taps that start a new count
constexpr size_t kTapsKept = 8;
constexpr float kLowestBpm = 20.0f, kHighestBpm = 400.0f;

}  // namespace

Transport::Transport(double fps, float bpm) : fps_(fps > 0 ? fps : 30.0) { bpm_ = std::isfinite(bpm) ? std::clamp(bpm, kLowestBpm, kHighestBpm) : 120.0f; }

bool Transport::advance(double elapsed)
{
    if (!playing_)
        return false;
    hostTime_ += std::clamp(std::isfinite(elapsed) ? elapsed : 0.0, 0.0, kLongestStep);
    origin_ = hostTime_;
    stepsSinceOrigin_ = 0;
    ++frames_;
    return true;
}

void Transport::step()
{
    hostTime_ = origin_ + ++stepsSinceOrigin_ / fps_;
    ++frames_;
}

void Transport::restart()
{
    hostTime_ = origin_ = 0.0;
    stepsSinceOrigin_ = 0;
    frames_ = 0;
    barOffset_ = 0.0;
}

void Transport::setBpm(float bpm)
{
    if (!std::isfinite(bpm))
        return;
    const double before = bars();
    bpm_ = std::clamp(bpm, kLowestBpm, kHighestBpm);
    barOffset_ += before - bars();
}

void Transport::tap(double now)
{
    if (!taps_.empty() && (now - taps_.back() > kTapTimeout || now <= taps_.back()))
        taps_.clear();
    taps_.push_back(now);
    if (taps_.size() > kTapsKept)
        taps_.erase(taps_.begin());
    if (taps_.size() >= 2)
        setBpm(static_cast<float>(60.0 * (taps_.size() - 1) / (taps_.back() - taps_.front())));
    // The tap is a beat: the bar phase moves to the nearest quarter.
    barOffset_ += std::round(bars() * 4.0) / 4.0 - bars();
}

float Transport::barPhase() const
{
    const double b = bars();
    return static_cast<float>(b - std::floor(b));
}

}  // namespace live
