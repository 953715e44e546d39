#pragma once
// A host parameter: its name is at the same time the host name, the name of a `uniform float`
// in the effect's programs and the key by which the framework finds it.
//
// A host may set a parameter from another thread while the instance renders. The value it sets
// is stored whole (atomically) and reaches the render at the start of the next frame, where the
// instance latches every parameter at once: one frame sees one value of each parameter
// throughout, never part of a change.
#include <atomic>
#include <memory>
#include <string>

#include "ffgl/FFGLTypes.h"

namespace ffglqs {

class Param {
public:
    Param(std::string name, FFUInt32 type, float value);
    virtual ~Param() = default;
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    const std::string& GetName() const { return name_; }
    FFUInt32 GetType() const { return type_; }
    // The value of the frame in progress (the render thread's view), latched at its start.
    float GetValue() const { return frameValue_; }
    // The value the host set last, from any thread.
    float HostValue() const { return value_.load(std::memory_order_relaxed); }
    // Any thread. False (value unchanged) for values the parameter cannot hold, e.g. NaN.
    virtual bool SetValue(float value);
    // The render thread, at the start of a frame: the host's last value becomes the frame's.
    void Latch() { frameValue_ = HostValue(); }
    // The host's value as a short text for its display (code 7).
    virtual std::string DisplayText() const;

protected:
    void Store(float value) { value_.store(value, std::memory_order_relaxed); }

    std::string name_;
    FFUInt32 type_;

private:
    std::atomic<float> value_;
    float frameValue_;
};

}  // namespace ffglqs
