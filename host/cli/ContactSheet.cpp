/*
 * Turns cell texts of the form "Label|Name=value,Name=value" into cells, checks every setting
 * against the plugin's parameters, then renders each cell as its own short generated clip and
 * keeps only the clip's last frame. The frames go into a grid of equal cells under one title line,
 * each composited over a checker and labelled underneath. All the cells are resolved before any
 * rendering starts. Every size in the grid follows from the cell width through `layoutSheet`.
 */
#include "cli/ContactSheet.h"

#include <algorithm>
#include <cmath>

#include "media/GeneratedClip.h"
#include "plugin/PluginLibrary.h"
#include "cli/Renderer.h"

namespace host {
namespace {

// The built-in comparison, in the --cell form: the effect's own controls at their extremes, then
// the framework's finishes, which need the person mask and motion to show, and debris breaking
// off the walking person.
constexpr const char* kBuiltInCells[] = {
    "defaults|",
    "Amount 0|Amount=0",
    "Amount 1|Amount=1",
    "Block 0.02|Block=0.02",
    "Block 0.15|Block=0.15",
    "Hue_Shift 0|Hue_Shift=0",
    "Hue_Shift 1|Hue_Shift=1",
    "Smear 1|Smear=1",
    "Mix 0.5|Mix=0.5",
    "Volume_3D 1|Volume_3D=1",
    "Studio_3D 1|Studio_3D=1",
    "Scope Person + Studio_3D 1|Scope=Person,Studio_3D=1",
    "Motion_Mode Motion|Motion_Mode=Motion",
    "Person+Studio_3D 1+Motion|Scope=Person,Studio_3D=1,Motion_Mode=Motion",
    "Render_Scale 50%|Render_Scale=50%",
    "Inertia 2|Inertia=2",
    "Debris Digital|Scope=Person,Material=Digital,Debris=1",
    "Debris Solid|Scope=Person,Material=Solid,Debris=1",
};

constexpr int kGutter = 8;
// The text scale is cellWidth / 160, clamped to 1..4: 100 gives 0 and so 1, 320 gives 2, and 800
// gives 5 and so 4.
constexpr int kCellWidthPerTextScale = 160;  // a 320-wide cell gets labels at scale 2
constexpr int kMaxTextScale = 4;
constexpr int kLabelPadding = 3;  // font dots above the label text
constexpr uint8_t kSheetGrey = 24;
constexpr uint8_t kTitleColour[3] = {255, 255, 255};
constexpr uint8_t kLabelColour[3] = {220, 220, 220};

// A text of only spaces and tabs gives "". Otherwise `last` is found as well, so the substring is
// well formed.
std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Every comma splits, so "a,,b" or a trailing comma gives an empty item, which `checkSettingForm`
// then rejects.
std::vector<std::string> splitSettings(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        items.push_back(trim(text.substr(start, comma - start)));
    items.push_back(trim(text.substr(start)));
    return items;
}

// The first '=' splits, so the value may itself contain '='. Both sides must be non-empty after
// trimming.
bool checkSettingForm(const std::string& item, const std::string& text, std::string* error)
{
    const size_t eq = item.find('=');
    if (eq != std::string::npos && !trim(item.substr(0, eq)).empty() && !trim(item.substr(eq + 1)).empty())
        return true;
    if (error) *error = "cell '" + text + "': expected Name=value, got '" + item + "'";
    return false;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The shown time is that of the last warm-up frame, (frames - 1) / fps, rounded to hundredths.
std::string describeSheet(const PluginLibrary& plugin, const SheetSettings& s)
{
    const float shown = static_cast<float>((warmUpFrames(s) - 1) / s.fps);
    return plugin.info().name + "   t = " + formatValue(std::round(shown * 100) / 100) + " s   " +
           formatValue(static_cast<float>(s.fps)) + " fps   " + std::to_string(s.cellWidth) + "x" +
           std::to_string(s.cellHeight);
}

// Each cell gets a fresh clip of `warmUpFrames` frames. The callback overwrites `*last` on every
// frame and returns true to go on, so only the final frame is left.
bool renderCell(PluginLibrary& plugin, const std::vector<ParamSetting>& params, const SheetSettings& s,
                Image* last, std::string* error)
{
    RenderSettings render;
    render.width = s.cellWidth;
    render.height = s.cellHeight;
    render.fps = s.fps;
    render.bpm = s.bpm;
    render.params = params;
    GeneratedClip clip(s.cellWidth, s.cellHeight, s.fps, warmUpFrames(s));
    return renderClip(plugin, clip, render, [last](int, const Image& frame) {
        *last = frame;
        return true;
    }, error);
}

// The source must fit inside the target at (x, y), since rows are copied without bounds checks.
// `place` only calls this when the sizes match the frame rectangle.
void blit(Image& target, const Image& source, int x, int y)
{
    const size_t rowBytes = static_cast<size_t>(source.width) * 4;
    for (int row = 0; row < source.height; ++row)
        std::copy_n(source.pixel(0, row), rowBytes, target.pixel(x, y + row));
}

}  // namespace

// Without '|', the whole text is settings and the label is those settings joined, so "Amount=0,
// Block=1" labels itself. "defaults|" gives no settings and the label "defaults". A bare "|" fails
// for want of a label.
bool parseCell(const std::string& text, SheetCell* out, std::string* error)
{
    const size_t bar = text.find('|');
    if (bar != std::string::npos && text.find('|', bar + 1) != std::string::npos) {
        if (error) *error = "cell '" + text + "': more than one '|'";
        return false;
    }
    SheetCell cell;
    const std::string settings = trim(bar == std::string::npos ? text : text.substr(bar + 1));
    if (!settings.empty())
        cell.settings = splitSettings(settings);
    for (const std::string& item : cell.settings)
        if (!checkSettingForm(item, text, error))
            return false;
    cell.label = bar == std::string::npos ? joined(cell.settings) : trim(text.substr(0, bar));
    if (cell.label.empty()) {
        if (error) *error = "cell '" + text + "': needs a label or settings (\"Label|Name=value,Name=value\")";
        return false;
    }
    *out = cell;
    return true;
}

// The built-in texts are parsed with no error sink, and each result is pushed whatever `parseCell`
// returns.
std::vector<SheetCell> builtInCells()
{
    std::vector<SheetCell> cells;
    for (const char* text : kBuiltInCells) {
        SheetCell cell;
        parseCell(text, &cell, nullptr);
        cells.push_back(cell);
    }
    return cells;
}

// One list per cell, in cell order. The first bad setting stops the whole run, with the cell's
// label put before the message, and leaves `*out` untouched.
bool resolveCells(const std::vector<SheetCell>& cells, const std::vector<ParamInfo>& params,
                  std::vector<std::vector<ParamSetting>>* out, std::string* error)
{
    std::vector<std::vector<ParamSetting>> resolved;
    for (const SheetCell& cell : cells) {
        resolved.emplace_back();
        for (const std::string& text : cell.settings) {
            ParamSetting setting;
            if (!parseParamSetting(text, params, &setting, error)) {
                if (error) *error = "cell '" + cell.label + "': " + *error;
                return false;
            }
            resolved.back().push_back(setting);
        }
    }
    *out = resolved;
    return true;
}

// A gutter on the left and one after every column: 3 columns of 320 with gutter 8 give 8 + 3 * 328
// = 992.
int SheetLayout::width() const { return gutter + columns * (cellWidth + gutter); }

// The title band and its gutters come first, then each row takes frame, label and gutter.
int SheetLayout::height() const { return gutter + titleHeight + gutter + rows * (cellHeight + labelHeight + gutter); }

PixelRect SheetLayout::titleRect() const { return {gutter, gutter, width() - 2 * gutter, titleHeight}; }

// Index runs row-major: with 4 columns, index 5 is row 1, column 1.
PixelRect SheetLayout::frameRect(int index) const
{
    const int column = index % columns, row = index / columns;
    const int top = titleRect().bottom() + gutter;
    return {gutter + column * (cellWidth + gutter), top + row * (cellHeight + labelHeight + gutter), cellWidth,
            cellHeight};
}

PixelRect SheetLayout::labelRect(int index) const
{
    const PixelRect frame = frameRect(index);
    return {frame.x, frame.bottom(), cellWidth, labelHeight};
}

SheetLayout layoutSheet(int cellCount, int columns, int cellWidth, int cellHeight)
{
    SheetLayout layout;
    // At least one cell is counted, so an empty list still lays out one row, and columns never
    // exceed the cell count.
    const int count = std::max(1, cellCount);
    layout.columns = std::clamp(columns, 1, count);
    // Rows round up: 18 cells in 4 columns give 5 rows.
    layout.rows = (count + layout.columns - 1) / layout.columns;
    layout.cellWidth = cellWidth;
    layout.cellHeight = cellHeight;
    layout.textScale = std::clamp(cellWidth / kCellWidthPerTextScale, 1, kMaxTextScale);
    layout.gutter = kGutter;
    // The label height includes the padding above the text: at scale 2 it is (10 + 3) * 2 = 26,
    // and the title is 20.
    layout.labelHeight = (font::kLineHeight + kLabelPadding) * layout.textScale;
    layout.titleHeight = font::kLineHeight * layout.textScale;
    return layout;
}

ContactSheet::ContactSheet(const SheetLayout& layout, const std::string& title)
    : layout_(layout), image_(layout.width(), layout.height())
{
    // Every pixel starts as opaque grey before the title is drawn, clipped to its band.
    for (size_t i = 0; i < image_.pixels.size(); i += 4) {
        std::fill_n(&image_.pixels[i], 3, kSheetGrey);
        image_.pixels[i + 3] = 255;
    }
    const PixelRect area = layout_.titleRect();
    drawText(image_, area.x, area.y, fitText(title, area.width, layout_.textScale), layout_.textScale, kTitleColour,
             area);
}

void ContactSheet::place(int index, const Image& premultiplied, const std::string& label)
{
    const PixelRect frame = layout_.frameRect(index);
    // A frame of the wrong size is left out, but its label is still drawn. Compositing over the
    // checker makes the premultiplied transparency visible.
    if (premultiplied.width == frame.width && premultiplied.height == frame.height)
        blit(image_, compositeOver(premultiplied, Background::Checker), frame.x, frame.y);
    const PixelRect area = layout_.labelRect(index);
    const int scale = layout_.textScale;
    drawText(image_, area.x, area.y + kLabelPadding * scale, fitText(label, area.width, scale), scale, kLabelColour,
             area);
}

int warmUpFrames(const SheetSettings& settings)
{
    // The number of frames from t = 0 up to the requested time: 1 s at 30 fps gives 31. The 1e-6
    // keeps a product that lands a hair below a whole number from losing a frame.
    return static_cast<int>(std::floor(settings.time * settings.fps + 1e-6)) + 1;
}

bool renderContactSheet(PluginLibrary& plugin, const std::vector<SheetCell>& cells, const SheetSettings& settings,
                        const SheetProgress& progress, Image* sheet, std::string* error)
{
    // An empty list fails here, before `layoutSheet` would turn it into one empty row.
    if (cells.empty()) {
        if (error) *error = "a contact sheet needs at least one cell";
        return false;
    }
    std::vector<std::vector<ParamSetting>> params;
    // Every cell is resolved before any rendering, so a bad setting fails fast rather than after
    // earlier cells have rendered.
    if (!resolveCells(cells, plugin.params(), &params, error))
        return false;
    ContactSheet result(layoutSheet(static_cast<int>(cells.size()), settings.columns, settings.cellWidth,
                                    settings.cellHeight),
                        describeSheet(plugin, settings));
    for (size_t i = 0; i < cells.size(); ++i) {
        // Progress is reported before each cell renders, with its index and the total.
        if (progress)
            progress(static_cast<int>(i), static_cast<int>(cells.size()), cells[i]);
        Image last;
        // The first cell that fails to render ends the run, and `*sheet` is never written.
        if (!renderCell(plugin, params[i], settings, &last, error)) {
            if (error) *error = "cell '" + cells[i].label + "': " + *error;
            return false;
        }
        result.place(static_cast<int>(i), last, cells[i].label);
    }
    *sheet = result.image();
    return true;
}

}  // namespace host
