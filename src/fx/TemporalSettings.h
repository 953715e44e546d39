#pragma once
// What an effect asks of the temporal passes in its constructor, through FXBase's EnablePre,
// EnableState and EnableHistory: a reduced-size pre-pass, state memory carried from frame to
// frame, and snapshots of past input frames (echoes). Plain data, fixed before GL initialise.

namespace fx {

struct PreSettings {
    float scale = 0.5f;              // fraction of the scaled output height; at least 720 lines are kept
    double pixelBudget = 1036800.0;  // most pixels of the pre target (1440 x 720); below 4096 counts as 4096
    int fixedWidth = 0;              // above 0: the target is exactly fixedWidth x fixedHeight, RGBA32F
    int fixedHeight = 0;
};

struct StateSettings {
    float scale = 1.0f;  // fraction of the host viewport per axis
    int iterations = 1;  // state passes per frame; 0 or less runs none
};

struct HistorySettings {
    float scale = 0.5f;            // fraction of the host viewport per axis
    float captureInterval = 0.1f;  // seconds between captures, unless the effect has a Delay parameter
};

constexpr int kMaxEchoes = 4;

struct TemporalSettings {
    bool pre = false;
    PreSettings preSettings;
    bool state = false;
    StateSettings stateSettings;
    int echoCount = 0;  // 1 to kMaxEchoes; 0: no history
    HistorySettings history;
};

// The settings an effect handed over, made safe to size targets with: a scale or interval that is
// not a finite number (or a scale that is not positive) takes the default, scales stay below 8, a
// negative interval becomes 0, fixed sizes stay within 1 .. 16384 (what every GL 4.1 driver
// allocates), the echo count within 0 (no history) .. kMaxEchoes.
PreSettings sanitised(const PreSettings& settings);
StateSettings sanitised(const StateSettings& settings);
HistorySettings sanitised(const HistorySettings& settings);
int sanitisedEchoCount(int echoCount);

}  // namespace fx
