#pragma once
// Work that a frame must never wait for: file system calls and standard error. The render thread
// hands a job over and goes on; the jobs run later, one at a time, in the order handed over.
#include <functional>

namespace diag {

class Background {
public:
    using Job = std::function<void()>;
    virtual ~Background() = default;
    // Never waits for a job. False when the job was dropped (too many waiting, or no thread).
    virtual bool post(Job job) = 0;
};

}  // namespace diag
