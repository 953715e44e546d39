// Where the live window puts the output, the message strip and the panel, without a window.
#include <gtest/gtest.h>

#include "live/WindowLayout.h"

namespace {

using live::Size;

// The panel is taller than the default 360-row output plus its message strip, so at that size the
// window takes the panel's height.
constexpr int kPanelHeight = 575;
const Size kScreen{1280, 720};

TEST(WindowLayout, TheWindowHoldsTheOutputThePanelAndTheStripWithinTheScreen)
{
    // In each case the window is the output's width plus the panel's width, at least
    // kLeastViewWidth for the view. Its height is the panel's height or the output's height plus
    // the strip, whichever is larger. On a screen of {0, 0} nothing is limited, and a larger
    // output makes the window exactly the screen.
    const struct {
        const char* name;
        Size output, screen, window;
    } cases[] = {
        {"the default output", {640, 360}, kScreen, {640 + live::kPanelWidth, kPanelHeight}},
        {"a tall output", {640, 500}, kScreen, {640 + live::kPanelWidth, 500 + live::kMessagesHeight}},
        {"a 1x1 output", {1, 1}, kScreen, {live::kLeastViewWidth + live::kPanelWidth, kPanelHeight}},
        {"larger than the screen", {3000, 2000}, kScreen, kScreen},
        {"an unknown screen", {3000, 2000}, {0, 0}, {3000 + live::kPanelWidth, 2000 + live::kMessagesHeight}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Size window = live::windowFor(c.output, kPanelHeight, c.screen);
        EXPECT_EQ(window.width, c.window.width);
        EXPECT_EQ(window.height, c.window.height);
    }
}

TEST(WindowLayout, AnOutputIsShownWholeAtItsSizeOrScaledDownToItsPlace)
{
    // At 640x360 the output is not scaled, and the strip fills the 575 - 360 = 215 rows under it.
    const live::WindowLayout fits = live::layoutFor({980, kPanelHeight}, {640, 360}, false);
    EXPECT_EQ(fits.output.width, 640);
    EXPECT_EQ(fits.output.height, 360);
    EXPECT_EQ(fits.messages.y, 360) << "the strip right under the output";
    EXPECT_EQ(fits.messages.height, kPanelHeight - 360);
    EXPECT_EQ(fits.panel.x, 640);
    EXPECT_EQ(fits.panel.height, kPanelHeight);

    // The 3000x2000 output must fit in the 940 columns beside the panel and above the least strip,
    // with its 1.5 aspect kept.
    const live::WindowLayout huge = live::layoutFor(kScreen, {3000, 2000}, false);
    const int place = kScreen.width - live::kPanelWidth;
    EXPECT_LE(huge.output.width, place);
    EXPECT_LE(huge.output.height, kScreen.height - live::kMessagesHeight);
    EXPECT_NEAR(static_cast<double>(huge.output.width) / huge.output.height, 1.5, 0.01) << "its aspect kept";
    EXPECT_GE(huge.messages.height, live::kMessagesHeight);

    // Full screen gives the whole window to the output, with no panel and no strip.
    const live::WindowLayout full = live::layoutFor({1280, 720}, {1280, 720}, true);
    EXPECT_EQ(full.output.width, 1280);
    EXPECT_EQ(full.panel.width, 0) << "full screen: the output alone";
    EXPECT_EQ(full.messages.height, 0);
}

TEST(WindowLayout, AWindowGivenAnotherSizeAsksForTheOutputThatFillsIt)
{
    const Size output{1000, 500};
    // outputFor undoes windowFor, so a window sized for a 1000x500 output asks for that output
    // again.
    EXPECT_EQ(live::outputFor(live::windowFor(output, kPanelHeight, {}), false), output);
    EXPECT_EQ(live::outputFor({800, 600}, true), (Size{800, 600}));
    // A window smaller than the panel leaves no room for the output, and the result is clamped to
    // 1x1.
    EXPECT_EQ(live::outputFor({100, 50}, false), (Size{1, 1})) << "never an empty output";
}

}  // namespace
