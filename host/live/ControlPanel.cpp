#include "live/ControlPanel.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "ffgl/FFGLTypes.h"

namespace live {
namespace {

constexpr size_t kTextCapacity = 1024;
const ImVec4 kErrorColour(1.0f, 0.45f, 0.4f, 1.0f);
const ImVec4 kDimColour(0.65f, 0.65f, 0.65f, 1.0f);

bool isBoolean(const host::ParamInfo& p) { return p.type == ffgl::FF_TYPE_BOOLEAN; }
bool isEvent(const host::ParamInfo& p) { return p.type == ffgl::FF_TYPE_EVENT; }
bool isInteger(const host::ParamInfo& p) { return p.type == ffgl::FF_TYPE_INTEGER; }

bool looksLikeError(const std::string& line)
{
    return line.find("error") != std::string::npos || line.find("does not compile") != std::string::npos ||
           line.find("failed") != std::string::npos || line.find("cannot") != std::string::npos;
}

// The newest message that reads as an error stays in sight at the top (with the line after it,
// where a compiler names the place), whatever the log below has scrolled to, until a reload
// succeeds after it.
void drawLatestError(const std::vector<std::string>& log)
{
    for (size_t i = log.size(); i-- > 0;) {
        if (log[i].find("reloaded ") != std::string::npos)
            return;
        if (looksLikeError(log[i])) {
            const size_t first = i > 0 && looksLikeError(log[i - 1]) ? i - 1 : i;
            ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
            for (size_t k = first; k < std::min(log.size(), first + 3); ++k)
                ImGui::TextWrapped("%s", log[k].c_str());
            ImGui::PopStyleColor();
            return;
        }
    }
}

}  // namespace

PanelActions ControlPanel::draw(const PanelState& state, int x, int height)
{
    PanelActions actions;
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(x), 0.0f));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(kWidth), static_cast<float>(height)));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    ImGui::Begin(state.pluginName.c_str(), nullptr, flags);
    ImGui::PushItemWidth(-150.0f);
    drawTransport(state, actions);
    drawCost(state);
    drawLatestError(state.log);
    if (ImGui::CollapsingHeader("Parameters", ImGuiTreeNodeFlags_DefaultOpen))
        drawParameters(state, actions);
    if (ImGui::CollapsingHeader("Log", ImGuiTreeNodeFlags_DefaultOpen))
        drawLog(state);
    ImGui::PopItemWidth();
    ImGui::End();
    return actions;
}

void ControlPanel::drawTransport(const PanelState& state, PanelActions& actions)
{
    actions.togglePlaying = ImGui::Button(state.playing ? "Pause" : "Play");
    ImGui::SameLine();
    actions.step = ImGui::Button("Step");
    ImGui::SameLine();
    actions.restart = ImGui::Button("Restart");
    ImGui::SameLine();
    actions.savePng = ImGui::Button("Save PNG");
    ImGui::SameLine();
    actions.toggleRecording = ImGui::Button(state.recording.empty() ? "Record" : "Stop");
    char phase[64];
    std::snprintf(phase, sizeof phase, "%.2f s  frame %ld  bar %.2f", state.hostTime, state.frameCount,
                  state.barPhase);
    ImGui::ProgressBar(state.barPhase, ImVec2(-1.0f, 0.0f), phase);
    ImGui::PushItemWidth(80.0f);
    float bpm = state.bpm;
    if (ImGui::DragFloat("BPM", &bpm, 0.2f, 20.0f, 400.0f, "%.1f")) {
        actions.bpmChanged = true;
        actions.bpm = bpm;
    }
    ImGui::PopItemWidth();
    ImGui::SameLine();
    actions.tap = ImGui::Button("Tap");
    if (!state.recording.empty())
        ImGui::TextColored(kErrorColour, "recording %s", state.recording.c_str());
}

void ControlPanel::drawCost(const PanelState& state)
{
    ImGui::TextColored(kDimColour, "%dx%d  %.1f fps  plugin %.1f ms  %s", state.outputWidth, state.outputHeight,
                       state.fps, state.frameMs, state.input.c_str());
    if (!state.inputError.empty())
        ImGui::TextColored(kErrorColour, "%s", state.inputError.c_str());
    if (!state.passTimes.empty())
        ImGui::TextWrapped("%s", state.passTimes.c_str());
}

void ControlPanel::drawParameters(const PanelState& state, PanelActions& actions)
{
    actions.resetAll = ImGui::Button("Reset to defaults");
    ImGui::SameLine();
    ImGui::TextColored(kDimColour, "(right-click: one)");
    const std::vector<host::ParamInfo>& params = *state.params;
    editing_.resize(params.size());
    seeded_.resize(params.size(), false);
    for (size_t i = 0; i < params.size(); ++i) {
        const host::ParamInfo& p = params[i];
        ImGui::PushID(static_cast<int>(i));
        const char* label = p.label().c_str();
        const float current = i < state.values.size() ? state.values[i] : p.defaultValue;
        float value = current;
        bool changed = false;
        if (p.isText()) {
            std::string& buffer = editing_[i];
            if (!seeded_[i] && i < state.texts.size()) {
                buffer = state.texts[i];
                seeded_[i] = true;
            }
            buffer.resize(kTextCapacity, '\0');
            if (ImGui::InputText(label, &buffer[0], kTextCapacity, ImGuiInputTextFlags_EnterReturnsTrue))
                actions.texts.emplace_back(p.index, std::string(buffer.c_str()));
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
        } else if (p.isOption() && !p.optionLabels.empty()) {
            int index = std::max(0, p.optionIndex(current));
            if (ImGui::BeginCombo(label, p.optionLabels[static_cast<size_t>(index)].c_str())) {
                for (size_t k = 0; k < p.optionLabels.size(); ++k)
                    if (ImGui::Selectable(p.optionLabels[k].c_str(), static_cast<int>(k) == index)) {
                        value = p.optionValues[k];
                        changed = true;
                    }
                ImGui::EndCombo();
            }
        } else if (isBoolean(p)) {
            bool on = current != 0.0f;
            if (ImGui::Checkbox(label, &on)) {
                value = on ? 1.0f : 0.0f;
                changed = true;
            }
        } else if (isEvent(p)) {
            if (ImGui::Button(label)) {
                value = 1.0f;
                changed = true;
            }
        } else if (isInteger(p)) {
            int n = static_cast<int>(std::lround(current));
            if (ImGui::SliderInt(label, &n, static_cast<int>(p.minimum), static_cast<int>(p.maximum))) {
                value = static_cast<float>(n);
                changed = true;
            }
        } else {
            const float low = p.hasRange() ? p.minimum : 0.0f, high = p.hasRange() ? p.maximum : 1.0f;
            changed = ImGui::SliderFloat(label, &value, low, high, "%.3f");
        }
        if (!p.isText() && ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
            value = p.defaultValue;
            changed = true;
        }
        if (changed)
            actions.values.emplace_back(p.index, value);
        ImGui::PopID();
    }
}

void ControlPanel::drawLog(const PanelState& state)
{
    ImGui::BeginChild("log", ImVec2(0.0f, 160.0f), true, ImGuiWindowFlags_HorizontalScrollbar);
    for (const std::string& line : state.log)
        ImGui::TextColored(looksLikeError(line) ? kErrorColour : kDimColour, "%s", line.c_str());
    if (state.log.size() != logLinesSeen_)
        ImGui::SetScrollHereY(1.0f);  // follow new lines
    logLinesSeen_ = state.log.size();
    ImGui::EndChild();
}

}  // namespace live
