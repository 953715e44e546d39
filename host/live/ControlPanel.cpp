/*
 * Draws the live window's control panel with Dear ImGui each frame and returns what the user did
 * as PanelActions; the caller applies those actions. draw() places a fixed window. drawTransport()
 * then fills the first three rows, and drawParameters() adds the reset row and one row per
 * parameter, with drawControl() choosing each row's control. Between frames the panel keeps only
 * the text buffers for each parameter, whether each buffer was seeded, and the rectangles last
 * drawn, which rowCentre() reads. heightFor() counts with the padding and spacing that
 * applyStyle() sets, so the two must change together.
 */
#include "live/ControlPanel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ffgl/FFGLTypes.h"

namespace live {
namespace {

// Each text field edits a fixed buffer of this many bytes, so it holds at most 1023 characters
// plus the terminating NUL.
constexpr size_t kTextCapacity = 1024;
const ImVec4 kRecordingColour(0.75f, 0.2f, 0.2f, 1.0f);
const ImVec4 kDimColour(0.65f, 0.65f, 0.65f, 1.0f);

// The style heightFor() counts with (ImGui's own 13-pixel font).
const ImVec2 kFramePadding(4.0f, 2.0f);
const ImVec2 kItemSpacing(6.0f, 4.0f);
const ImVec2 kWindowPadding(8.0f, 6.0f);
constexpr float kFontSize = 13.0f;
constexpr float kLabelColumn = 104.0f;  // labels right of the controls
constexpr float kTooltipWidth = 320.0f;
// Rows above the parameters: buttons, bar, tempo, reset.
constexpr int kRowsAboveParameters = 4;

bool isBoolean(const host::ParamInfo& p) { return p.type == ffgl::FF_TYPE_BOOLEAN; }
bool isEvent(const host::ParamInfo& p) { return p.type == ffgl::FF_TYPE_EVENT; }
bool isInteger(const host::ParamInfo& p) { return p.type == ffgl::FF_TYPE_INTEGER; }

// What the pointer over a control shows: its line of help, and its unit.
void showNote(const host::ParamInfo& p)
{
    // A parameter with neither help nor unit gets no tooltip. IsItemHovered() looks at the item
    // drawn last, so this call must come straight after that parameter's control.
    if ((p.help.empty() && p.unit.empty()) || !ImGui::IsItemHovered())
        return;
    ImGui::BeginTooltip();
    // Help text wraps at kTooltipWidth pixels.
    ImGui::PushTextWrapPos(kTooltipWidth);
    ImGui::TextUnformatted(p.label().c_str());
    if (!p.help.empty())
        ImGui::TextUnformatted(p.help.c_str());
    if (!p.unit.empty())
        ImGui::TextColored(kDimColour, "unit: %s", p.unit.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

}  // namespace

void ControlPanel::applyStyle()
{
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.FramePadding = kFramePadding;
    style.ItemSpacing = kItemSpacing;
    style.WindowPadding = kWindowPadding;
}

int ControlPanel::heightFor(size_t parameterCount)
{
    // Worked example: a frame is 13 + 2*2 = 17 px. With 3 parameters there are 7 rows, giving 17
    // (title) + 12 (padding) + 7*(17+4) = 176, which ceil leaves at 176, plus 2 gives 178.
    const float frame = kFontSize + 2.0f * kFramePadding.y;
    const float rows = static_cast<float>(kRowsAboveParameters + parameterCount);
    const float titleBar = frame;
    return static_cast<int>(std::ceil(titleBar + 2.0f * kWindowPadding.y + rows * (frame + kItemSpacing.y))) + 2;
}

std::string ControlPanel::valueFormat(const host::ParamInfo& param)
{
    // Integers are formatted with %d and everything else with three decimals. Each % in the unit
    // is doubled so ImGui prints it as it is: unit "%" gives "%.3f %%", and unit "px" on an
    // integer gives "%d px".
    std::string format = isInteger(param) ? "%d" : "%.3f";
    if (param.unit.empty())
        return format;
    format += ' ';
    for (char c : param.unit)
        format += c == '%' ? std::string("%%") : std::string(1, c);
    return format;
}

PanelActions ControlPanel::draw(const PanelState& state, const Rect& place)
{
    PanelActions actions;
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(place.x), static_cast<float>(place.y)));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(place.width), static_cast<float>(place.height)));
    // Position and size are set again every frame. The flags stop the user from moving, resizing
    // or collapsing the window and keep ImGui from saving its place.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    ImGui::Begin(state.pluginName.c_str(), nullptr, flags);
    // A negative width makes each control end kLabelColumn pixels before the window's right edge,
    // which leaves that space for its label.
    ImGui::PushItemWidth(-kLabelColumn);
    drawTransport(state, actions);
    drawParameters(state, actions);
    ImGui::PopItemWidth();
    ImGui::End();
    return actions;
}

bool ControlPanel::rowCentre(size_t index, float* x, float* y) const
{
    // A row with zero width counts as not drawn.
    if (index >= rows_.size() || rows_[index].width <= 0)
        return false;
    const Rect& r = rows_[index];
    *x = static_cast<float>(r.x) + std::min(40.0f, r.width * 0.5f);
    *y = static_cast<float>(r.y) + r.height * 0.5f;
    return true;
}

void ControlPanel::drawTransport(const PanelState& state, PanelActions& actions)
{
    // A button returns true only on the frame it is clicked, so each action flag is set for that
    // one frame.
    actions.togglePlaying = ImGui::Button(state.playing ? "Pause" : "Play");
    ImGui::SameLine();
    actions.step = ImGui::Button("Step");
    ImGui::SameLine();
    actions.restart = ImGui::Button("Restart");
    ImGui::SameLine();
    actions.savePng = ImGui::Button("Save PNG");
    ImGui::SameLine();
    // Recording shows in the button itself, so that no line appears.
    if (state.recording)
        ImGui::PushStyleColor(ImGuiCol_Button, kRecordingColour);
    actions.toggleRecording = ImGui::Button(state.recording ? "Stop" : "Record");
    if (state.recording)
        ImGui::PopStyleColor();
    char phase[64];
    // The 64-byte buffer cuts the caption short if it grows longer than that.
    std::snprintf(phase, sizeof phase, "%.2f s  frame %ld  bar %.2f", state.hostTime, state.frameCount,
                  state.barPhase);
    // barPhase is the fraction filled. A width of -1 stretches the bar across the window.
    ImGui::ProgressBar(state.barPhase, ImVec2(-1.0f, 0.0f), phase);
    ImGui::PushItemWidth(80.0f);
    float bpm = state.bpm;
    // DragFloat keeps the tempo between 20 and 400, moving 0.2 per pixel dragged. bpmChanged is
    // set only on a frame where it was edited, so other frames leave the tempo alone.
    if (ImGui::DragFloat("BPM", &bpm, 0.2f, 20.0f, 400.0f, "%.1f")) {
        actions.bpmChanged = true;
        actions.bpm = bpm;
    }
    ImGui::PopItemWidth();
    ImGui::SameLine();
    actions.tap = ImGui::Button("Tap");
}

void ControlPanel::drawParameters(const PanelState& state, PanelActions& actions)
{
    actions.resetAll = ImGui::Button("Reset to defaults");
    ImGui::SameLine();
    ImGui::TextColored(kDimColour, "(right-click: one)");
    const std::vector<host::ParamInfo>& params = *state.params;
    // resize only adds or drops entries at the end, so buffers already typed into keep their text
    // across frames. rows_, by contrast, is cleared and refilled on each draw.
    editing_.resize(params.size());
    seeded_.resize(params.size(), false);
    rows_.assign(params.size(), Rect{});
    for (size_t i = 0; i < params.size(); ++i) {
        const host::ParamInfo& p = params[i];
        // The index as ID keeps two parameters with the same label apart.
        ImGui::PushID(static_cast<int>(i));
        // A parameter that has no value in state yet is shown at its default.
        float value = i < state.values.size() ? state.values[i] : p.defaultValue;
        bool changed = drawControl(p, i, state, &value, actions);
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        rows_[i] = {static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(max.x - min.x),
                    static_cast<int>(max.y - min.y)};
        showNote(p);
        // Right-clicking a control resets that one parameter to its default. Text fields are left
        // out.
        if (!p.isText() && ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
            value = p.defaultValue;
            changed = true;
        }
        if (changed)
            actions.values.emplace_back(p.index, value);
        ImGui::PopID();
    }
}

// One parameter's control; true when the user moved it to `value` (text goes to `actions`).
bool ControlPanel::drawControl(const host::ParamInfo& p, size_t i, const PanelState& state, float* value,
                               PanelActions& actions)
{
    const char* label = p.label().c_str();
    const float current = *value;
    if (p.isText()) {
        std::string& buffer = editing_[i];
        // The plugin's text fills the buffer only the first time, so the plugin's value does not
        // overwrite later typing on each frame.
        if (!seeded_[i] && i < state.texts.size()) {
            buffer = state.texts[i];
            seeded_[i] = true;
        }
        // The string is padded to full capacity so ImGui can write into it in place. Afterwards it
        // is cut back at the first NUL.
        buffer.resize(kTextCapacity, '\0');
        // Because of EnterReturnsTrue, the text reaches actions only when Enter is pressed.
        if (ImGui::InputText(label, &buffer[0], kTextCapacity, ImGuiInputTextFlags_EnterReturnsTrue))
            actions.texts.emplace_back(p.index, std::string(buffer.c_str()));
        buffer.resize(std::char_traits<char>::length(buffer.c_str()));
        return false;
    }
    if (p.isOption() && !p.optionLabels.empty()) {
        // A value that matches no option, giving a negative index, shows the first label.
        const int index = std::max(0, p.optionIndex(current));
        bool changed = false;
        if (ImGui::BeginCombo(label, p.optionLabels[static_cast<size_t>(index)].c_str())) {
            for (size_t k = 0; k < p.optionLabels.size(); ++k)
                if (ImGui::Selectable(p.optionLabels[k].c_str(), static_cast<int>(k) == index)) {
                    *value = p.optionValues[k];
                    changed = true;
                }
            ImGui::EndCombo();
        }
        return changed;
    }
    if (isBoolean(p)) {
        bool on = current != 0.0f;
        if (!ImGui::Checkbox(label, &on))
            return false;
        *value = on ? 1.0f : 0.0f;
        return true;
    }
    if (isEvent(p)) {
        if (!ImGui::Button(label))
            return false;
        *value = 1.0f;
        return true;
    }
    const std::string format = valueFormat(p);
    if (isInteger(p)) {
        // The stored float is rounded, so 2.6 shows as 3. The slider's ends are the range cast to
        // int.
        int n = static_cast<int>(std::lround(current));
        if (!ImGui::SliderInt(label, &n, static_cast<int>(p.minimum), static_cast<int>(p.maximum), format.c_str()))
            return false;
        *value = static_cast<float>(n);
        return true;
    }
    // Without a range, a float slider runs from 0 to 1.
    const float low = p.hasRange() ? p.minimum : 0.0f, high = p.hasRange() ? p.maximum : 1.0f;
    return ImGui::SliderFloat(label, value, low, high, format.c_str());
}

}  // namespace live
