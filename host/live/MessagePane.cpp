/*
 * Draws the message strip as a fixed, untitled ImGui window at the given place: the status line,
 * the pass timing and input error when present, the newest error pinned above a separator, then
 * the whole log in a scrolling child. One substring test decides both which lines are pinned and
 * which log lines take the error colour. The pane keeps the log length it drew last, so it scrolls
 * to the bottom only when that length changes.
 */
#include "live/MessagePane.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace live {
namespace {

const ImVec4 kErrorColour(1.0f, 0.45f, 0.4f, 1.0f);
const ImVec4 kDimColour(0.65f, 0.65f, 0.65f, 1.0f);
// The pinned error shows at most this many lines, counted from the first line of its message.
constexpr size_t kErrorLinesInSight = 4;

void wrapped(const ImVec4& colour, const std::string& text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// The newest message that reads as an error stays in sight (its first lines, where a compiler
// names the places), whatever the log below has scrolled to, until a reload succeeds after it.
void drawLatestError(const std::vector<std::string>& log)
{
    // Walks from the newest line back; meeting a line containing "reloaded " before any error
    // means the newest error came before a reload, so nothing is pinned. For a log [x error,
    // reloaded y] it returns at i = 1 without drawing.
    for (size_t i = log.size(); i-- > 0;) {
        if (log[i].find("reloaded ") != std::string::npos)
            return;
        if (!MessagePane::looksLikeError(log[i]))
            continue;
        size_t first = i;  // the message's first line
        while (first > 0 && MessagePane::looksLikeError(log[first - 1]))
            --first;
        for (size_t k = first; k < std::min(log.size(), first + kErrorLinesInSight); ++k)
            wrapped(kErrorColour, log[k]);
        return;
    }
}

}  // namespace

std::string MessagePane::statusLine(const MessageState& s)
{
    // snprintf truncates anything past 159 characters rather than overrunning the buffer.
    char text[160];
    std::snprintf(text, sizeof text, "%dx%d", s.outputWidth, s.outputHeight);
    std::string line = text;
    // The shown size is added only when scaling changed it, e.g. "1920x1080 (shown at 960x540)".
    if (s.shownWidth != s.outputWidth || s.shownHeight != s.outputHeight) {
        std::snprintf(text, sizeof text, " (shown at %dx%d)", s.shownWidth, s.shownHeight);
        line += text;
    }
    // The input is appended as a std::string, so its length is not bounded by the buffer.
    std::snprintf(text, sizeof text, "   %.1f fps   plugin %.1f ms   ", s.fps, s.frameMs);
    return line + text + s.input;
}

bool MessagePane::looksLikeError(const std::string& line)
{
    // Case-sensitive substring matches anywhere in the line.
    return line.find("error") != std::string::npos || line.find("does not compile") != std::string::npos ||
           line.find("failed") != std::string::npos || line.find("cannot") != std::string::npos ||
           line.find("the body needs") != std::string::npos || line.find("the linker says") != std::string::npos;
}

void MessagePane::draw(const MessageState& state, const Rect& place)
{
    // An empty place, as in full screen, draws nothing and begins no ImGui window.
    if (place.width <= 0 || place.height <= 0)
        return;
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(place.x), static_cast<float>(place.y)));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(place.width), static_cast<float>(place.height)));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("messages", nullptr, flags);
    wrapped(kDimColour, statusLine(state));
    if (!state.passTimes.empty())
        wrapped(kDimColour, state.passTimes);
    if (!state.inputError.empty())
        wrapped(kErrorColour, state.inputError);
    drawLatestError(state.log);
    ImGui::Separator();
    // A size of 0 x 0 makes the child fill the rest of the strip below the separator.
    ImGui::BeginChild("log", ImVec2(0.0f, 0.0f), false);
    for (const std::string& line : state.log)
        wrapped(looksLikeError(line) ? kErrorColour : kDimColour, line);
    // Scrolling follows only when the line count changed since the last frame, so a person who
    // scrolled up stays there until a line arrives; a shorter log also counts as a change.
    if (state.log.size() != logLinesSeen_)
        ImGui::SetScrollHereY(1.0f);  // follow new lines
    logLinesSeen_ = state.log.size();
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace live
