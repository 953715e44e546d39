#pragma once
// Netpbm PAM ("P7", TUPLTYPE RGB_ALPHA, MAXVAL 255) reading and writing with nothing but the C
// library: the frame format that works where ffmpeg is not available. PAM holds straight alpha.
#include <string>

#include "media/Image.h"

namespace host {

bool writePam(const std::string& path, const Image& straight, std::string* error);
// Reads RGB_ALPHA, RGB (made opaque) and GRAYSCALE(_ALPHA) PAM files with MAXVAL 255.
bool readPam(const std::string& path, Image* straight, std::string* error);

}  // namespace host
