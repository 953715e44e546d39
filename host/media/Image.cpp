/*
 * Converts RGBA8 pixels between straight and premultiplied alpha with integer rounding. Also
 * flattens premultiplied frames over a background, reverses row order, and maps Background values
 * to and from names through one table.
 */
#include "media/Image.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// c * a / 255 rounded to nearest; for example, 200 at alpha 128 gives 25727 / 255, which is 100.
uint8_t scaleByAlpha(int c, int a) { return static_cast<uint8_t>((c * a + 127) / 255); }

// Rounded c * 255 / a, capped at 255 for colour bytes above their alpha; callers never pass a = 0.
uint8_t divideByAlpha(int c, int a) { return static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a)); }

uint8_t backgroundAt(Background background, int x, int y)
{
    constexpr int kCheckerCell = 16;
    switch (background) {
    case Background::Black: return 0;
    case Background::White: return 255;
    case Background::Checker: break;
    }
    // 16-pixel cells alternating between grey levels 102 and 153.
    return ((x / kCheckerCell + y / kCheckerCell) & 1) ? 153 : 102;
}

struct BackgroundName {
    Background background;
    const char* name;
};
constexpr BackgroundName kBackgroundNames[] = {
    {Background::Checker, "checker"}, {Background::Black, "black"}, {Background::White, "white"}};

}  // namespace

void premultiply(Image& image)
{
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            image.pixels[i + c] = scaleByAlpha(image.pixels[i + c], image.pixels[i + 3]);
}

void unpremultiply(Image& image)
{
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        const int a = image.pixels[i + 3];
        // Fully transparent pixels get colour 0 instead of a division by zero.
        for (int c = 0; c < 3; ++c)
            image.pixels[i + c] = a ? divideByAlpha(image.pixels[i + c], a) : 0;
    }
}

bool parseBackground(const std::string& name, Background* out)
{
    for (const BackgroundName& b : kBackgroundNames)
        if (name == b.name) {
            *out = b.background;
            return true;
        }
    return false;
}

const char* backgroundName(Background background)
{
    for (const BackgroundName& b : kBackgroundNames)
        if (b.background == background)
            return b.name;
    return "";
}

Image compositeOver(const Image& premultiplied, Background background)
{
    Image out(premultiplied.width, premultiplied.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* s = premultiplied.pixel(x, y);
            uint8_t* d = out.pixel(x, y);
            // The background is weighted by 1 - alpha; alpha 0 shows it fully, and alpha 255 hides
            // it.
            const int under = scaleByAlpha(backgroundAt(background, x, y), 255 - s[3]);
            // The sum is capped at 255 in case a colour byte exceeds its alpha.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>(std::min(255, s[c] + under));
            d[3] = 255;
        }
    return out;
}

Image flippedRows(const Image& image)
{
    Image out(image.width, image.height);
    const size_t row = static_cast<size_t>(image.width) * 4;
    // Output row y is input row height - 1 - y, copied a whole row at a time.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&out.pixels[y * row], &image.pixels[(image.height - 1 - y) * row], row);
    return out;
}

}  // namespace host
