#pragma once
// Where things go in the live window, as pure arithmetic: the plugin's output at the top left,
// the message strip (status, errors, log) under it, the control panel in a column at the right.
// The window opens tall enough for the whole panel and wide enough for the strip, so an output
// of any size leaves every control in sight; a window that the screen cannot hold is made as
// large as the screen allows, and an output too large for its place is shown scaled down to fit
// (the plugin still renders it at its own size).
namespace live {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;  // window pixels, top-left origin
};

struct WindowLayout {
    Rect output;    // the output as shown: its own size, or scaled down to fit its place
    Rect messages;  // the message strip under the output; empty in full screen
    Rect panel;     // the control panel; empty in full screen
};

constexpr int kPanelWidth = 340;
constexpr int kMessagesHeight = 132;   // the strip's least height: a status line and a few of the log
constexpr int kLeastViewWidth = 360;   // the strip stays readable under a tiny output

// The window for an output of this size and a panel this tall, within `screen` (0 x 0: unknown).
Size windowFor(Size output, int panelHeight, Size screen);
// The output size a window of this size asks for, when a person (or the window manager) gave the
// window its size: the place left beside the panel and above the strip.
Size outputFor(Size window, bool fullScreen);
// The places in a window of this size for an output of this size.
WindowLayout layoutFor(Size window, Size output, bool fullScreen);

}  // namespace live
