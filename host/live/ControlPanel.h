#pragma once
// The live window's control panel (Dear ImGui), a column at the window's right edge: every
// parameter as a host shows it (display names; sliders over the range, option lists with their
// labels, checkboxes for booleans, text fields for text), a reset to the defaults, the transport,
// what a frame costs, and the log. It only shows the state it is given and returns what the user
// asked for; the session applies it.
#include <string>
#include <utility>
#include <vector>

#include "plugin/PluginInfo.h"

namespace live {

struct PanelState {
    std::string pluginName;
    const std::vector<host::ParamInfo>* params = nullptr;
    std::vector<float> values;       // as the plugin holds them (code 9), per parameter
    std::vector<std::string> texts;  // text parameters' values
    bool playing = true;
    double hostTime = 0.0;
    long frameCount = 0;
    float bpm = 120.0f;
    float barPhase = 0.0f;
    double fps = 0.0;      // frames the window shows per second
    double frameMs = 0.0;  // the plugin's frame call, wall time
    std::string passTimes;  // the plugin's last "passes ms:" line
    int outputWidth = 0, outputHeight = 0;
    std::string input;
    std::string inputError;
    std::string recording;  // the file being recorded, empty when not recording
    std::vector<std::string> log;
};

struct PanelActions {
    std::vector<std::pair<unsigned, float>> values;
    std::vector<std::pair<unsigned, std::string>> texts;
    bool resetAll = false;
    bool togglePlaying = false, step = false, restart = false, tap = false;
    bool bpmChanged = false;
    float bpm = 0.0f;
    bool savePng = false, toggleRecording = false;
};

class ControlPanel {
public:
    static constexpr int kWidth = 340;
    // Draws the panel in the column [x, x + kWidth) of a window `height` pixels high.
    PanelActions draw(const PanelState& state, int x, int height);

private:
    void drawParameters(const PanelState& state, PanelActions& actions);
    void drawTransport(const PanelState& state, PanelActions& actions);
    void drawCost(const PanelState& state);
    void drawLog(const PanelState& state);

    std::vector<std::string> editing_;  // text fields' buffers, per parameter
    std::vector<bool> seeded_;          // a buffer starts from the plugin's text once
    size_t logLinesSeen_ = 0;
};

}  // namespace live
