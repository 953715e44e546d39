#pragma once
// Contact sheets: an effect under several parameter settings side by side in one labelled image.
// Each cell runs the built-in clip through a fresh instance from host time 0 up to the sheet's
// time, so temporal state (motion trail, physics) has warmed up as in a running show, and shows
// the last frame over a checkerboard with its label underneath. Rendering needs the host's GL
// context current; everything else here is plain CPU work.
#include <functional>
#include <string>
#include <vector>

#include "cli/BitmapFont.h"
#include "media/Image.h"
#include "plugin/ParamSettings.h"

namespace host {

class PluginLibrary;

// A label and "Name=value" texts applied on top of the plugin's defaults.
struct SheetCell {
    std::string label;
    std::vector<std::string> settings;
};

// "Label|Name=value,Name=value". "Label|" shows the defaults; without "|" the settings make the
// label. Only the form is checked here; resolveCell checks names and values.
bool parseCell(const std::string& text, SheetCell* out, std::string* error);

// The settings shown when the user names no cells.
std::vector<SheetCell> builtInCells();

// Each cell's settings by the --set rules; the message names the cell.
bool resolveCells(const std::vector<SheetCell>& cells, const std::vector<ParamInfo>& params,
                  std::vector<std::vector<ParamSetting>>* out, std::string* error);

// Where everything goes: a title line on top, then the cells row by row, each a frame with its
// label strip underneath, with a gutter around and between them.
struct SheetLayout {
    int columns = 1, rows = 1;
    int cellWidth = 0, cellHeight = 0;
    int textScale = 1;  // font pixels per font dot, for the title and the labels
    int gutter = 0, labelHeight = 0, titleHeight = 0;

    int width() const;
    int height() const;
    PixelRect titleRect() const;
    PixelRect frameRect(int index) const;
    PixelRect labelRect(int index) const;
};

// columns is clamped to 1 .. cellCount.
SheetLayout layoutSheet(int cellCount, int columns, int cellWidth, int cellHeight);

// The sheet image being filled in: opaque, dark, with the title drawn.
class ContactSheet {
public:
    ContactSheet(const SheetLayout& layout, const std::string& title);
    // A premultiplied frame of the cell size over a checkerboard, and its label, shortened to fit.
    void place(int index, const Image& premultiplied, const std::string& label);
    const SheetLayout& layout() const { return layout_; }
    const Image& image() const { return image_; }

private:
    SheetLayout layout_;
    Image image_;
};

struct SheetSettings {
    int cellWidth = 320, cellHeight = 180;
    double time = 1.5;  // host time of the frame each cell shows
    double fps = 15;    // frames from 0 to time at this rate
    float bpm = 120;
    int columns = 4;
};

// Frames per cell: host times 0, 1/fps, ... up to the sheet's time.
int warmUpFrames(const SheetSettings& settings);

// Called before each cell is rendered.
using SheetProgress = std::function<void(int index, int count, const SheetCell& cell)>;

// Checks every cell against the plugin's parameters first, then renders them one by one into a
// sheet titled with the plugin name and the time shown. Needs the GL context current.
bool renderContactSheet(PluginLibrary& plugin, const std::vector<SheetCell>& cells, const SheetSettings& settings,
                        const SheetProgress& progress, Image* sheet, std::string* error);

}  // namespace host
