#pragma once
// The live host's clocks: the host time and frame count it sends the plugin, play / pause / step,
// the tempo with tap tempo, and the bar phase. Played frames advance the host time by the wall
// time between them (real time) or, when stepping or driven by a script, by one frame interval.
#include <vector>

namespace live {

class Transport {
public:
    explicit Transport(double fps = 30.0, float bpm = 120.0f);

    bool playing() const { return playing_; }
    void setPlaying(bool playing) { playing_ = playing; }
    void togglePlaying() { playing_ = !playing_; }

    // The next frame's advance of the host time: `elapsed` wall seconds while playing (held to
    // at most a quarter second, as a stalled frame must not jump the show), one frame interval
    // for a step; false when paused and not stepping (the host time stands).
    bool advance(double elapsed);
    void step();                    // one frame interval, also while paused
    void restart();                 // host time, frame count and bars back to 0

    double hostTime() const { return hostTime_; }
    long frameCount() const { return frames_; }
    double frameInterval() const { return 1.0 / fps_; }

    float bpm() const { return bpm_; }
    void setBpm(float bpm);
    // A tap at wall time `now` (seconds): from the second tap on, the tempo is the mean interval
    // of the recent taps (a pause of more than 2 s starts over), and the bar restarts on the tap's
    // beat.
    void tap(double now);
    // Position in the 4/4 bar, 0..1: fract(host time x bpm / 240) since the bar was last aligned.
    float barPhase() const;

private:
    double bars() const { return barOffset_ + hostTime_ * bpm_ / 240.0; }

    double fps_;
    float bpm_ = 120.0f;
    bool playing_ = true;
    // Steps count from an origin, so a stepped or scripted run sends exactly origin + n / fps, as
    // ffgl-render render does.
    double origin_ = 0.0;
    long stepsSinceOrigin_ = 0;
    double hostTime_ = 0.0;
    long frames_ = 0;
    double barOffset_ = 0.0;  // keeps the bar continuous across tempo changes and taps
    std::vector<double> taps_;
};

}  // namespace live
