// A file as a live input: ffmpeg decodes it fitted to the size the window opened with, looping a
// video without end; the host time picks the frame (the file's own rate), a still is decoded once.
#include <cmath>

#include "media/FfmpegSource.h"
#include "live/LiveInput.h"

namespace live {
namespace {

// Quiet about the broken pipe when the window closes the looping decoder.
const std::vector<std::string> kLoopOptions = {"-v", "fatal", "-stream_loop", "-1"};

class FileInput final : public LiveInput {
public:
    FileInput(std::string path, host::MediaProbe probe, int width, int height)
        : path_(std::move(path)), probe_(probe), width_(width), height_(height)
    {
    }

    bool start(std::string* error)
    {
        source_ = host::FfmpegSource::open(path_, probe_, width_, height_, fps(), still() ? 1 : -1, error,
                                           still() ? std::vector<std::string>{} : kLoopOptions);
        decoded_ = -1;
        return source_ != nullptr;
    }

    const host::Image* frameAt(double seconds) override
    {
        const long wanted = still() ? 0 : static_cast<long>(std::floor(std::max(0.0, seconds) * fps() + 1e-6));
        if (wanted < decoded_ && !start(&error_))  // the host time went back: from the start
            return nullptr;
        while (source_ && decoded_ < wanted) {
            if (!source_->next(frame_)) {
                if (error_.empty())
                    error_ = source_->error().empty() ? "no more frames from " + path_ : source_->error();
                source_.reset();
                break;
            }
            ++decoded_;
        }
        return frame_.empty() ? nullptr : &frame_;
    }
    std::string describe() const override { return path_; }
    std::string error() const override { return error_; }

private:
    bool still() const { return probe_.fps <= 0 || probe_.duration <= 0; }
    double fps() const { return still() ? 30.0 : probe_.fps; }

    std::string path_;
    host::MediaProbe probe_;
    int width_, height_;
    std::unique_ptr<host::FfmpegSource> source_;
    long decoded_ = -1;
    host::Image frame_;
    std::string error_;
};

}  // namespace

std::unique_ptr<LiveInput> openFileInput(const std::string& path, int width, int height, std::string* error)
{
    host::MediaProbe probe;
    if (!host::probeMedia(path, &probe, error))
        return nullptr;
    auto input = std::make_unique<FileInput>(path, probe, width, height);
    if (!input->start(error))
        return nullptr;
    return input;
}

}  // namespace live
