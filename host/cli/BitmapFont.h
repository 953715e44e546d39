#pragma once
// A tiny built-in bitmap font for labelling images without font files: 5x8 glyphs (7 rows above
// the baseline, one descender row) for printable ASCII, drawn at whole-pixel scales.
#include <cstdint>
#include <string>

#include "media/Image.h"

namespace host {

// A pixel rectangle, origin top-left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
};

namespace font {
constexpr int kGlyphWidth = 5, kGlyphHeight = 8;
constexpr int kAdvance = 6;     // glyph width plus one column of spacing
constexpr int kLineHeight = 10;  // glyph height plus two rows of spacing
}  // namespace font

// The rows of a glyph, top first, bit 4 the leftmost column. Characters outside 32..126 get '?'.
const uint8_t* glyphRows(char c);

// Width in pixels of text drawn at scale (no trailing spacing).
int textWidth(const std::string& text, int scale);

// text itself when it fits maxWidth at scale, else its longest prefix followed by "..." that fits
// (only as many dots as fit when even "..." does not).
std::string fitText(const std::string& text, int maxWidth, int scale);

// Draws text with its top-left corner at (x, y), each font pixel a scale x scale square of the
// opaque colour rgb; pixels outside clip (and outside the image) are left alone.
void drawText(Image& image, int x, int y, const std::string& text, int scale, const uint8_t rgb[3],
              const PixelRect& clip);

}  // namespace host
