#pragma once
// One picture to one file: .png through ffmpeg, .pam without it. Files hold straight alpha (an
// opaque picture is written without an alpha channel when it is a PNG).
#include <string>

#include "media/Image.h"

namespace host {

// `premultiplied` as the plugin hands frames back; folders are created as needed.
bool writeStillImage(const std::string& path, const Image& premultiplied, bool opaque, std::string* error);

}  // namespace host
