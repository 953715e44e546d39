#pragma once
// The live window's message strip (Dear ImGui), under the output: the status (output size,
// frames per second, the plugin's frame time, the input), the plugin's own pass timing, the
// newest error in sight until a reload succeeds after it, and the log. Every line wraps at the
// strip's width, and whatever appears here moves nothing in the panel or the output.
#include <string>
#include <vector>

#include "live/WindowLayout.h"

namespace live {

struct MessageState {
    int outputWidth = 0, outputHeight = 0;  // the plugin's size, as it renders
    int shownWidth = 0, shownHeight = 0;    // as the window shows it (smaller when scaled to fit)
    double fps = 0.0;       // frames the window shows per second
    double frameMs = 0.0;   // the plugin's frame call, wall time
    std::string input;
    std::string inputError;
    std::string passTimes;  // the plugin's last "passes ms:" line
    std::vector<std::string> log;
};

class MessagePane {
public:
    // The status line as the strip shows it.
    static std::string statusLine(const MessageState& state);
    // Whether a log line reads as an error (shown in the error colour).
    static bool looksLikeError(const std::string& line);

    void draw(const MessageState& state, const Rect& place);

private:
    size_t logLinesSeen_ = 0;
};

}  // namespace live
