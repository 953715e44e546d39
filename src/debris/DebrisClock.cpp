#include "debris/DebrisClock.h"

#include <algorithm>
#include <cmath>

namespace debris {
namespace {

// times x seed + plus, entering the hash on `axis`.
struct SeedTerm {
    int axis;
    double times, plus;
};
constexpr SeedTerm kSeedTermTable[kSeedTerms] = {
    {0, 1.0, 0.0}, {0, 0.7, 0.0}, {1, 1.0, 0.0}, {1, 1.1, 0.0}, {1, 1.7, 3.0}, {1, 2.3, 0.0}, {1, 1.0, 7.0},
};

}  // namespace

float hashFraction(double t, int axis)
{
    const double x = t * kHashScale[axis];
    return std::min(static_cast<float>(x - std::floor(x)), std::nextafter(1.0f, 0.0f));  // a float may round up to 1
}

void DebrisClock::advance(float dt)
{
    ++frames_;  // wraps as an unsigned count
    particleTime_ = std::fmod(particleTime_ + dt, kTimeWrap);
}

void DebrisClock::restart(unsigned frames, float particleTime)
{
    frames_ = frames;
    particleTime_ = std::fmod(particleTime, kTimeWrap);
}

double DebrisClock::seedFor(unsigned frames) { return static_cast<double>(frames % kSeedPeriod) * 0.61803 + 1.0; }

SeedFractions DebrisClock::seedFractions() const
{
    SeedFractions fractions{};
    for (int k = 0; k < kSeedTerms; ++k)
        fractions[k] = hashFraction(kSeedTermTable[k].times * seed() + kSeedTermTable[k].plus, kSeedTermTable[k].axis);
    return fractions;
}

// The render takes the step as the program would, from the single-precision particle time.
float DebrisClock::flickerFraction() const { return hashFraction(std::floor(particleTime_ * 15.0f), 1); }

}  // namespace debris
