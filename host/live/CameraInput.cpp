// A V4L2 camera as a live input: ffmpeg reads it and a thread keeps the newest frame, so the
// window shows what the camera saw last and never waits for it. A camera that opens but sends
// nothing is an error once kFirstFrameWait has passed.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "media/FfmpegSource.h"
#include "os/FileSystem.h"
#include "live/LiveInput.h"

namespace live {
namespace {

constexpr std::chrono::seconds kFirstFrameWait{5};

class CameraInput final : public LiveInput {
public:
    CameraInput(std::string device, std::unique_ptr<host::FfmpegSource> source)
        : device_(std::move(device)), source_(std::move(source)), opened_(std::chrono::steady_clock::now())
    {
        reader_ = std::thread([this] { readFrames(); });
    }
    // Ending ffmpeg ends a read that waits for a frame which may never come.
    ~CameraInput() override
    {
        stop_ = true;
        source_->terminate();
        reader_.join();
        source_.reset();
    }

    const host::Image* frameAt(double) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fresh_) {
            shown_ = std::move(newest_);
            fresh_ = false;
        }
        return shown_.empty() ? nullptr : &shown_;
    }
    std::string describe() const override { return "camera " + device_; }
    std::string error() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_.empty())
            return error_;
        if (!anyFrame_ && std::chrono::steady_clock::now() - opened_ > kFirstFrameWait)
            return "the camera " + device_ + " opened but sent no frame in " +
                   std::to_string(kFirstFrameWait.count()) + " s";
        return {};
    }

private:
    void readFrames()
    {
        host::Image frame;
        while (!stop_) {
            if (!source_->next(frame)) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!anyFrame_)
                    error_ = "the camera " + device_ + " sent no frame" +
                             (source_->error().empty() ? "" : " (" + source_->error() + ")");
                else
                    error_ = "the camera " + device_ + " stopped";
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            newest_ = std::move(frame);
            fresh_ = anyFrame_ = true;
        }
    }

    std::string device_;
    std::unique_ptr<host::FfmpegSource> source_;
    const std::chrono::steady_clock::time_point opened_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    host::Image newest_, shown_;
    bool fresh_ = false, anyFrame_ = false;
    std::string error_;
};

}  // namespace

std::unique_ptr<LiveInput> openCameraInput(const std::string& device, int width, int height, std::string* error)
{
    if (!host::fileExists(device)) {
        if (error) *error = "no camera at " + device;
        return nullptr;
    }
    host::MediaProbe probe;  // a camera runs until stopped, at the rate it chooses
    probe.width = width;
    probe.height = height;
    probe.fps = 30.0;
    probe.duration = 1e9;
    auto source = host::FfmpegSource::open(device, probe, width, height, probe.fps, -1, error,
                                           {"-v", "fatal", "-f", "v4l2"});
    if (!source)
        return nullptr;
    return std::make_unique<CameraInput>(device, std::move(source));
}

}  // namespace live
