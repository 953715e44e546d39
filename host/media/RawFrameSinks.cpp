/*
 * Two sinks that need no outside program: a PAM sequence with one numbered file per frame, and one
 * raw file of RGBA frames placed back to back. Both unpremultiply a copy of each frame before
 * writing it. After a failure, later writes return false and finish reports the failure.
 */
#include "media/RawFrameSinks.h"

#include "os/FileSystem.h"
#include "media/PamFile.h"
#include "plugin/PluginInfo.h"

namespace host {

bool PamSequenceSink::write(const Image& premultiplied)
{
    // The first error sticks: later frames are refused, and finish reports that error.
    if (!error_.empty())
        return false;
    Image straight = premultiplied;
    unpremultiply(straight);
    // Numbering starts at 0, and written_ also advances when the write fails.
    return writePam(numberedPath(pattern_, written_++), straight, &error_);
}

bool PamSequenceSink::finish(std::string* error)
{
    if (!error_.empty() && error)
        *error = error_;
    return error_.empty();
}

std::string PamSequenceSink::describe() const
{
    return std::to_string(written_) + " PAM files " + numberedPath(pattern_, 0) + " ... (RGB_ALPHA, straight alpha)";
}

std::unique_ptr<RawRgbaSink> RawRgbaSink::open(const std::string& path, const SinkSettings& settings, std::string* error)
{
    std::unique_ptr<RawRgbaSink> sink(new RawRgbaSink());
    // On failure the sink is destroyed here, and its destructor sees a null file_.
    sink->file_ = openFile(path, "wb");
    if (!sink->file_) {
        if (error) *error = "cannot write " + path;
        return nullptr;
    }
    sink->path_ = path;
    sink->settings_ = settings;
    return sink;
}

RawRgbaSink::~RawRgbaSink()
{
    if (file_)
        std::fclose(file_);
}

bool RawRgbaSink::write(const Image& premultiplied)
{
    if (failed_ || !file_)
        return false;
    Image straight = premultiplied;
    unpremultiply(straight);
    // There is no header: the size and fps appear only in describe.
    failed_ = std::fwrite(straight.pixels.data(), 1, straight.byteSize(), file_) != straight.byteSize();
    written_ += failed_ ? 0 : 1;
    return !failed_;
}

bool RawRgbaSink::finish(std::string* error)
{
    // fclose flushes buffered data, so a late write error appears here.
    if (file_ && std::fclose(file_) != 0)
        failed_ = true;
    // Cleared so the destructor does not close the file again; any later write returns false.
    file_ = nullptr;
    if (failed_ && error)
        *error = "cannot write " + path_;
    return !failed_;
}

std::string RawRgbaSink::describe() const
{
    return path_ + " (" + std::to_string(written_) + " raw RGBA frames of " + std::to_string(settings_.width) + "x" +
           std::to_string(settings_.height) + " at " + formatValue(static_cast<float>(settings_.fps)) +
           " fps, straight alpha, top row first)";
}

}  // namespace host
