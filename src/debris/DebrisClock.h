#pragma once
// The debris block's own clock: the frames in which debris ran, the particle time and the seed of
// the simulation's random choices. It advances only in frames where debris runs and survives the
// release of the GL resources.
namespace debris {

class DebrisClock {
public:
    static constexpr unsigned kSeedPeriod = 9973;
    static constexpr float kTimeWrap = 4096.0f;

    // One debris frame of dt seconds.
    void advance(float dt);

    unsigned frames() const { return frames_; }
    float particleTime() const { return particleTime_; }
    // (frames mod 9973) x 0.61803 + 1: the seed repeats every 9973 frames.
    float seed() const { return seedFor(frames_); }
    static float seedFor(unsigned frames);

private:
    unsigned frames_ = 0;
    float particleTime_ = 0.0f;
};

}  // namespace debris
