#pragma once
// RGBA8 frames on the CPU. Rows run top to bottom (file order); the GL side flips on upload and
// read-back. Frames between host parts are premultiplied, files hold straight alpha.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, top row first

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    bool empty() const { return width <= 0 || height <= 0; }
    size_t byteSize() const { return pixels.size(); }
    uint8_t* pixel(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* pixel(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

void premultiply(Image& image);
void unpremultiply(Image& image);

// What shows through transparent pixels in formats without alpha.
enum class Background { Checker, Black, White };
bool parseBackground(const std::string& name, Background* out);
const char* backgroundName(Background background);
// Opaque copy of a premultiplied image over the background.
Image compositeOver(const Image& premultiplied, Background background);

// Same image with its rows in the opposite order (GL's bottom-up <-> file top-down).
Image flippedRows(const Image& image);

}  // namespace host
