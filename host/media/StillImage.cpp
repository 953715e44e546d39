/*
 * Writes one frame to one file and picks the route by extension. A .pam file gets an
 * unpremultiplied copy written directly; any other extension is encoded as a single PNG frame by
 * an ffmpeg sink that is fed the premultiplied image.
 */
#include "media/StillImage.h"

#include "media/FfmpegSink.h"
#include "os/FileSystem.h"
#include "media/PamFile.h"

namespace host {

bool writeStillImage(const std::string& path, const Image& premultiplied, bool opaque, std::string* error)
{
    if (!makeParentDirectories(path)) {
        if (error) *error = "cannot create the folder of " + path;
        return false;
    }
    if (extensionLower(path) == "pam") {
        Image straight = premultiplied;
        unpremultiply(straight);
        return writePam(path, straight, error);
    }
    // -update 1 with one frame makes ffmpeg write the single image to this exact path. rgb24
    // leaves out the alpha channel for an opaque picture.
    const std::vector<std::string> pngArgs = {"-frames:v", "1", "-update", "1", "-c:v", "png",
                                              "-pix_fmt", opaque ? "rgb24" : "rgba", pathArgument(path)};
    auto png = FfmpegSink::open(SinkSettings{premultiplied.width, premultiplied.height, 1, Background::Checker}, true,
                                pngArgs, path + " (PNG)", error);
    if (!png)
        return false;
    const bool written = png->write(premultiplied);
    // finish runs before the && test, so the child is waited for even after a failed write. The
    // result is false if either step failed.
    return png->finish(error) && written;
}

}  // namespace host
