// Contact sheets: grid layout, the bitmap font, label fitting, --cell cellTexts, and one small sheet
// rendered through the built plugin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cli/BitmapFont.h"
#include "cli/ContactSheet.h"
#include "HostTestSupport.h"

namespace {

// Draw colour for the font tests; litPixels looks only at channel 0, which white sets.
constexpr uint8_t kWhite[3] = {255, 255, 255};

// Rectangles are half-open, so two that only touch, as when a.right() equals b.x, do not overlap.
bool overlaps(const host::PixelRect& a, const host::PixelRect& b)
{
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// right() and bottom() are exclusive, so they may equal the image width or height.
bool inside(const host::PixelRect& r, int width, int height)
{
    return r.x >= 0 && r.y >= 0 && r.right() <= width && r.bottom() <= height;
}

// Pixels of the image whose colour is set (the canvases start black).
std::vector<std::pair<int, int>> litPixels(const host::Image& image)
{
    // Collected in row-major order, so two drawings with the same shape give equal vectors; the
    // glyph test uses them as set keys.
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixel(x, y)[0])
                lit.emplace_back(x, y);
    return lit;
}

host::Image drawn(const std::string& text, int scale, int width = 64, int height = 32)
{
    // Text starts at (2, 2), and the clip rectangle covers the whole image.
    host::Image image(width, height);
    host::drawText(image, 2, 2, text, scale, kWhite, {0, 0, width, height});
    return image;
}

// Largest channel difference between two equally sized regions of two images.
int regionDifference(const host::Image& a, const host::PixelRect& ra, const host::Image& b, const host::PixelRect& rb)
{
    // Compares the first three channels only. The caller must make rb at least as large as ra.
    int worst = 0;
    for (int y = 0; y < ra.height; ++y)
        for (int x = 0; x < ra.width; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(a.pixel(ra.x + x, ra.y + y)[c] - b.pixel(rb.x + x, rb.y + y)[c]));
    return worst;
}

struct LayoutCase {
    int cells, columns, cellWidth, cellHeight;
    int expectColumns, expectRows;
};

TEST(SheetLayout, PlacesCellsRowByRowInsideATightSheetWithoutOverlap)
{
    // Worked cases: 5 cells in 4 columns gives 4 by 2; 3 cells in 4 columns narrows to 3 columns
    // and 1 row; a column count of 0 becomes 1 column of 7 rows.
    const LayoutCase cases[] = {
        {16, 4, 320, 180, 4, 4}, {5, 4, 64, 36, 4, 2}, {3, 4, 64, 36, 3, 1},
        {6, 1, 100, 50, 1, 6},   {1, 4, 640, 360, 1, 1}, {7, 0, 64, 36, 1, 7},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cells) + " cells, " + std::to_string(c.columns) + " columns");
        const host::SheetLayout layout = host::layoutSheet(c.cells, c.columns, c.cellWidth, c.cellHeight);
        EXPECT_EQ(layout.columns, c.expectColumns);
        EXPECT_EQ(layout.rows, c.expectRows);

        // The title strip is one of the areas, so no frame or label may overlap it.
        std::vector<host::PixelRect> areas = {layout.titleRect()};
        int right = 0, bottom = 0;
        for (int i = 0; i < c.cells; ++i) {
            const host::PixelRect frame = layout.frameRect(i), label = layout.labelRect(i);
            EXPECT_EQ(frame.width, c.cellWidth);
            EXPECT_EQ(frame.height, c.cellHeight);
            EXPECT_EQ(label.y, frame.bottom()) << "label under its frame";
            // A non-zero i % columns means the cell is not the first in its row.
            if (i % layout.columns)
                EXPECT_EQ(frame.y, layout.frameRect(i - 1).y) << "same row as the cell before";
            if (i >= layout.columns)
                EXPECT_EQ(frame.x, layout.frameRect(i - layout.columns).x) << "same column as the cell above";
            areas.push_back(frame);
            areas.push_back(label);
            right = std::max(right, frame.right());
            bottom = std::max(bottom, label.bottom());
        }
        for (size_t a = 0; a < areas.size(); ++a) {
            EXPECT_TRUE(inside(areas[a], layout.width(), layout.height())) << "area " << a;
            for (size_t b = a + 1; b < areas.size(); ++b)
                EXPECT_FALSE(overlaps(areas[a], areas[b])) << "areas " << a << " and " << b;
        }
        // The sheet is tight: one gutter past the rightmost frame edge, and one past the lowest
        // label.
        EXPECT_EQ(layout.width(), right + layout.gutter);
        EXPECT_EQ(layout.height(), bottom + layout.gutter);
    }
}

TEST(BitmapFont, EveryPrintableCharacterDrawsItsOwnGlyphInsideItsBoxAndSpaceDrawsNothing)
{
    EXPECT_TRUE(litPixels(drawn(" ", 2)).empty());
    std::set<std::vector<std::pair<int, int>>> shapes;
    // '!' to '~' covers the 94 printable ASCII characters. At scale 2 from (2, 2), each glyph must
    // stay inside its box, and the set must end with 94 distinct shapes.
    for (char c = '!'; c <= '~'; ++c) {
        const auto lit = litPixels(drawn(std::string(1, c), 2));
        EXPECT_FALSE(lit.empty()) << "'" << c << "'";
        for (const auto& [x, y] : lit)
            EXPECT_TRUE(x >= 2 && x < 2 + 2 * host::font::kGlyphWidth && y >= 2 && y < 2 + 2 * host::font::kGlyphHeight)
                << "'" << c << "' at " << x << "," << y;
        shapes.insert(lit);
    }
    EXPECT_EQ(shapes.size(), static_cast<size_t>('~' - '!' + 1)) << "two characters share a glyph";
    // Byte 0xE9 lies outside ASCII and must draw exactly what '?' draws.
    EXPECT_EQ(litPixels(drawn("\xE9", 1)), litPixels(drawn("?", 1))) << "outside ASCII shows '?'";
}

TEST(BitmapFont, DrawingStaysInsideTheClipRectangle)
{
    host::Image image(40, 20);
    const host::PixelRect clip{5, 4, 20, 6};
    // Drawn from (0, 0) at scale 2, ten W's spill past the clip on all four sides.
    host::drawText(image, 0, 0, "WWWWWWWWWW", 2, kWhite, clip);
    const auto lit = litPixels(image);
    EXPECT_FALSE(lit.empty());
    for (const auto& [x, y] : lit)
        EXPECT_TRUE(clip.contains(x, y)) << x << "," << y;
}

TEST(BitmapFont, FitTextShortensLongLabelsToTheWidthWithDots)
{
    struct Case {
        const char* text;
        int width, scale;
        const char* expect;
    };
    // Each fitted result must also be no wider than the width. As the width shrinks, the text is
    // cut at a word, then at letters before "...", then the dots themselves drop, down to an empty
    // string at width 0.
    const Case cases[] = {
        {"Amount 1", 320, 2, "Amount 1"},                       // fits as it is
        {"Person + Studio_3D 1 + Motion", 320, 2, "Person + Studio_3D 1 + ..."},
        {"Person + Studio_3D 1 + Motion", 64, 1, "Person ..."},
        {"Amount 1", 23, 1, "A..."},
        {"Amount 1", 17, 1, "..."},                              // room for the dots only
        {"Amount 1", 11, 1, ".."},
        {"Amount 1", 0, 1, ""},
    };
    for (const Case& c : cases) {
        const std::string fitted = host::fitText(c.text, c.width, c.scale);
        EXPECT_EQ(fitted, c.expect) << c.text << " in " << c.width;
        EXPECT_LE(host::textWidth(fitted, c.scale), c.width) << c.text;
    }
}

TEST(ContactSheet, ALongLabelIsShortenedAndDrawnOnlyInItsOwnStrip)
{
    const host::SheetLayout layout = host::layoutSheet(2, 2, 64, 36);
    host::ContactSheet sheet(layout, "title");
    const host::Image before = sheet.image();
    sheet.place(0, host::Image(64, 36), "a label far too long for a cell this narrow");

    const host::PixelRect frame = layout.frameRect(0), label = layout.labelRect(0);
    bool labelDrawn = false;
    for (int y = 0; y < layout.height(); ++y)
        for (int x = 0; x < layout.width(); ++x) {
            // Each pixel's 4 bytes are compared with the blank sheet. A change is allowed only
            // inside cell 0's label strip or its frame.
            const bool changed = std::memcmp(before.pixel(x, y), sheet.image().pixel(x, y), 4) != 0;
            labelDrawn = labelDrawn || (changed && label.contains(x, y));
            EXPECT_FALSE(changed && !label.contains(x, y) && !frame.contains(x, y)) << x << "," << y;
        }
    EXPECT_TRUE(labelDrawn);
}

TEST(CellText, ParsesLabelsAndSettingsAndRejectsMalformedCells)
{
    struct Good {
        const char* text;
        const char* label;
        std::vector<std::string> settings;
    };
    // Whitespace around the label and around each setting is trimmed, but not inside a setting. An
    // empty list after the bar gives no settings. With no bar, the label is the settings joined
    // with ", ".
    const Good good[] = {
        {"Loud|Amount=1,Block=0.2", "Loud", {"Amount=1", "Block=0.2"}},
        {" Spaced | Amount = 1 , Material=Gas Fire ", "Spaced", {"Amount = 1", "Material=Gas Fire"}},
        {"defaults|", "defaults", {}},
        {"Amount=1,Hue_Shift=0", "Amount=1, Hue_Shift=0", {"Amount=1", "Hue_Shift=0"}},
    };
    for (const Good& g : good) {
        host::SheetCell cell;
        std::string error;
        ASSERT_TRUE(host::parseCell(g.text, &cell, &error)) << g.text << ": " << error;
        EXPECT_EQ(cell.label, g.label);
        EXPECT_EQ(cell.settings, g.settings);
    }
    // Rejected: empty text, an empty label, a setting without "=", an empty entry, a trailing
    // comma, two bars, and a missing name or value. Every error must mention "cell".
    const char* bad[] = {"", "|", "  |  ", "Label|Amount", "Label|Amount=1,,Block=0.1", "Label|Amount=1,",
                         "A|B|Amount=1", "Label|=1", "Label|Amount="};
    for (const char* text : bad) {
        host::SheetCell cell;
        std::string error;
        EXPECT_FALSE(host::parseCell(text, &cell, &error)) << "'" << text << "'";
        EXPECT_NE(error.find("cell"), std::string::npos) << error;
    }
}

TEST(SheetSettings, WarmUpRunsFromZeroToTheLastFrameAtOrBeforeTheTime)
{
    struct Case {
        double time, fps;
        int frames;
    };
    // Frames run from 0 to the last one at or before the time. For example, 1.5 s at 15 fps ends
    // at frame 22 (22.5 rounded down), so 23 frames. At 2.3 s and 10 fps, frame 23 falls on the
    // time itself and counts. At 0.05 s, only frame 0 counts.
    const Case cases[] = {{1.5, 15, 23}, {2.3, 10, 24}, {0, 30, 1}, {0.05, 10, 1}};
    for (const Case& c : cases) {
        host::SheetSettings settings;
        settings.time = c.time;
        settings.fps = c.fps;
        EXPECT_EQ(host::warmUpFrames(settings), c.frames) << c.time << " s at " << c.fps << " fps";
    }
}

class ContactSheetRender : public hosttest::PluginTest {};

TEST_F(ContactSheetRender, BuiltInCellsPassTheSetRulesAndBadValuesNameTheirCell)
{
    std::vector<std::vector<host::ParamSetting>> resolved;
    std::string error;
    const std::vector<host::SheetCell> cells = host::builtInCells();
    // Every built-in cell must resolve against the plugin's parameters, giving one list of
    // settings per cell.
    ASSERT_TRUE(host::resolveCells(cells, plugin().params(), &resolved, &error)) << error;
    ASSERT_EQ(resolved.size(), cells.size());

    const std::vector<host::SheetCell> bad = {{"fine", {"Amount=1"}}, {"Too much", {"Amount=2"}}};
    // The error must name the failing cell by its label and mention the range.
    EXPECT_FALSE(host::resolveCells(bad, plugin().params(), &resolved, &error));
    EXPECT_NE(error.find("Too much"), std::string::npos) << error;
    EXPECT_NE(error.find("range"), std::string::npos) << error;
}

TEST_F(ContactSheetRender, TwoSmallCellsMakeASheetOfTheLaidOutSizeWithDifferentPictures)
{
    host::SheetSettings settings;
    settings.cellWidth = 64;
    settings.cellHeight = 36;
    settings.fps = 10;
    settings.time = 0.3;
    const std::vector<host::SheetCell> cells = {{"quiet", {"Amount=0"}}, {"loud", {"Amount=1", "Hue_Shift=1"}}};
    std::vector<int> progress;
    host::Image sheet;
    std::string error;
    // The callback records each cell index as it renders, so progress shows both cells in order.
    ASSERT_TRUE(host::renderContactSheet(plugin(), cells, settings,
                                         [&progress](int index, int, const host::SheetCell&) { progress.push_back(index); },
                                         &sheet, &error))
        << error;

    // The expected size comes from laying out 2 cells in the settings' own column count.
    const host::SheetLayout layout = host::layoutSheet(2, settings.columns, 64, 36);
    EXPECT_EQ(sheet.width, layout.width());
    EXPECT_EQ(sheet.height, layout.height());
    EXPECT_EQ(progress, (std::vector<int>{0, 1}));
    // Some channel in the two frames must differ by more than 64, so the settings of the second
    // cell visibly change the picture.
    EXPECT_GT(regionDifference(sheet, layout.frameRect(0), sheet, layout.frameRect(1)), 64);
}

}  // namespace
