/*
 * Pure size arithmetic: windowFor picks a window for an output, outputFor maps a window back to
 * the output it leaves room for, and layoutFor places the output, strip and panel.
 */
#include "live/WindowLayout.h"

#include <algorithm>

namespace live {
namespace {

// A limit of 0 or less means the screen is unknown, so nothing is capped.
int atMost(int value, int limit) { return limit > 0 ? std::min(value, limit) : value; }

// The largest size of the output's aspect inside `place`, never larger than the output itself.
Size fitted(Size output, Size place)
{
    if (output.width <= place.width && output.height <= place.height)
        return output;
    // The tighter axis sets the scale: 1920x1080 in 960x800 gives min(0.5, 0.74) = 0.5, so
    // 960x540; truncated, at least 1.
    const double scale = std::min(static_cast<double>(place.width) / output.width,
                                  static_cast<double>(place.height) / output.height);
    return {std::max(1, static_cast<int>(output.width * scale)), std::max(1, static_cast<int>(output.height * scale))};
}

}  // namespace

Size windowFor(Size output, int panelHeight, Size screen)
{
    // Output 200x100 with a 700-high panel: width max(200, 360) + 340 = 700, height max(100 + 132,
    // 700) = 700.
    const int width = std::max(output.width, kLeastViewWidth) + kPanelWidth;
    const int height = std::max(output.height + kMessagesHeight, panelHeight);
    return {atMost(width, screen.width), atMost(height, screen.height)};
}

Size outputFor(Size window, bool fullScreen)
{
    if (fullScreen)
        return {std::max(1, window.width), std::max(1, window.height)};
    return {std::max(1, window.width - kPanelWidth), std::max(1, window.height - kMessagesHeight)};
}

WindowLayout layoutFor(Size window, Size output, bool fullScreen)
{
    WindowLayout layout;
    if (fullScreen) {
        const Size shown = fitted(output, window);
        layout.output = {0, 0, shown.width, shown.height};
        return layout;
    }
    const int viewWidth = std::max(1, window.width - kPanelWidth);
    const Size shown = fitted(output, {viewWidth, std::max(1, window.height - kMessagesHeight)});
    layout.output = {0, 0, shown.width, shown.height};
    // The strip starts right under the shown output and takes all the height left, so it can be
    // taller than kMessagesHeight.
    layout.messages = {0, shown.height, viewWidth, std::max(0, window.height - shown.height)};
    layout.panel = {viewWidth, 0, kPanelWidth, window.height};
    return layout;
}

}  // namespace live
