#pragma once
// The live window's control panel (Dear ImGui), a column at the window's right edge: the
// transport, a reset to the defaults and every parameter as a host shows it (display names;
// sliders over the range with the parameter's unit, option lists with their labels, checkboxes
// for booleans, text fields for text), its line of help under the pointer. Every row has a fixed
// height and nothing appears between rows, so no row ever moves; messages go to the MessagePane.
// It only shows the state it is given and returns what the user asked for; the session applies it.
#include <string>
#include <utility>
#include <vector>

#include "live/WindowLayout.h"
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
    bool recording = false;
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
    // The window's ImGui style, which heightFor() counts with. Once, after ImGui is set up.
    static void applyStyle();
    // The height that shows the whole panel with this many parameters.
    static int heightFor(size_t parameterCount);
    // The slider's text for a value: the number and the unit.
    static std::string valueFormat(const host::ParamInfo& param);

    // Draws the panel in `place`.
    PanelActions draw(const PanelState& state, const Rect& place);
    // The middle of parameter `index`'s row as last drawn; false before it was drawn.
    bool rowCentre(size_t index, float* x, float* y) const;

private:
    void drawTransport(const PanelState& state, PanelActions& actions);
    void drawParameters(const PanelState& state, PanelActions& actions);
    bool drawControl(const host::ParamInfo& p, size_t i, const PanelState& state, float* value, PanelActions& actions);

    std::vector<std::string> editing_;  // text fields' buffers, per parameter
    std::vector<bool> seeded_;          // a buffer starts from the plugin's text once
    std::vector<Rect> rows_;            // each parameter's row, as last drawn
};

}  // namespace live
