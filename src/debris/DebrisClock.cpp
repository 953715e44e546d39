#include "debris/DebrisClock.h"

#include <cmath>

namespace debris {

void DebrisClock::advance(float dt)
{
    ++frames_;  // wraps as an unsigned count
    particleTime_ = std::fmod(particleTime_ + dt, kTimeWrap);
}

float DebrisClock::seedFor(unsigned frames) { return static_cast<float>(frames % kSeedPeriod) * 0.61803f + 1.0f; }

}  // namespace debris
