#pragma once
// The debris block's own clock: the frames in which debris ran, the particle time and the seed of
// the simulation's random choices. It advances only in frames where debris runs and survives the
// release of the GL resources.
#include <array>

namespace debris {

// The hash's first step is fract(t x (123.34, 456.21)). For the clock's terms t (a seed of up to
// about 6,000, a flicker step of up to 61,440) single precision keeps almost nothing of that
// fraction, so the clock hands the programs the fractions themselves, computed in double.
constexpr double kHashScale[2] = {123.34, 456.21};
// fract(t x kHashScale[axis]) for axis 0 (x) or 1 (y).
float hashFraction(double t, int axis);

// The seed terms of the simulation, in the order of seedFract[] in debris_simulation.glsl.
constexpr int kSeedTerms = 7;
using SeedFractions = std::array<float, kSeedTerms>;

class DebrisClock {
public:
    static constexpr unsigned kSeedPeriod = 9973;
    static constexpr float kTimeWrap = 4096.0f;

    // One debris frame of dt seconds.
    void advance(float dt);
    // Continues from another point of its cycles (tests, diagnostics).
    void restart(unsigned frames, float particleTime);

    unsigned frames() const { return frames_; }
    float particleTime() const { return particleTime_; }
    // (frames mod 9973) x 0.61803 + 1: the seed repeats every 9973 frames.
    double seed() const { return seedFor(frames_); }
    static double seedFor(unsigned frames);
    // The hash's first step for each seed term, exact at every point of the cycle.
    SeedFractions seedFractions() const;
    // The same for the Digital flicker's step, floor(particle time x 15), on the y axis.
    float flickerFraction() const;

private:
    unsigned frames_ = 0;
    float particleTime_ = 0.0f;
};

}  // namespace debris
