#pragma once
// The programs an instance builds after it has started drawing, worked through so that no frame
// waits for more than one of them.
//
// "Built" means ready to draw without a stall: compiled and linked, and, where a driver finishes a
// program's code only at its first draw (llvmpipe builds it then, for hundreds of milliseconds),
// drawn once into a pixel that nothing shows. So a job has up to two steps: the compile and link,
// then the draw-in. Where the driver compiles in parallel (a program still building when its
// compile call returns), every compile is started at the first step and the finished ones are
// settled without waiting; otherwise one step of one job is done per frame. Draw-ins take one per
// frame either way. Owners put the job the current settings need first (prefer()); a program
// whose job is still queued is not ready, and the owner draws with its fallback meanwhile.
//
// The queue holds pointers to the owner's shader objects: the owner removes a job (or clears the
// queue) before it releases or moves the object. Context current for every call but the
// inspections.
#include <functional>
#include <string>
#include <vector>

#include "gpu/Shader.h"

namespace ffglex {

class BuildQueue {
public:
    // Draws the linked program once with the bindings its frames use; false when that cannot be done
    // this frame (what it draws with does not exist yet): the job then waits for a later frame.
    using DrawIn = std::function<bool(Shader& program)>;

    // Queues a build of `program` from these texts, behind the jobs already queued. Without a
    // draw-in, the job is done once the program has linked (or failed). A program already queued is
    // queued again with the new texts.
    void add(Shader& program, std::string vertex, std::string fragment, DrawIn drawIn = {});
    // Moves the program's job to the front, if it is queued.
    void prefer(const Shader& program);
    // Takes the program's job out (the object keeps whatever it has built so far).
    void remove(const Shader& program);
    // Forgets every job (the objects keep what they hold).
    void clear();

    // This frame's share of the work; call once at the start of each frame.
    void step();
    // For a draw-in an owner does itself within its own pass: true, once per frame, when this frame
    // has done no expensive step yet (the step is then taken).
    bool claimStep();

    // True when nothing is queued: every program asked for is ready or has failed.
    bool empty() const { return jobs_.empty(); }
    size_t size() const { return jobs_.size(); }
    // True while the program's job is queued (it may not draw without a stall yet).
    bool holds(const Shader& program) const;
    // Whether the driver was found to compile in parallel (known after the first compile).
    bool parallel() const { return mode_ == Mode::Parallel; }
    // Expensive steps (a compile started on a serial driver, a wait, a draw-in) taken by the last
    // step() and claimStep() calls of the current frame (tests, diagnostics).
    int stepsThisFrame() const { return stepsThisFrame_; }
    // Programs whose job has finished, in the order they finished (tests, diagnostics).
    const std::vector<const Shader*>& finished() const { return finished_; }

private:
    enum class Mode { Unknown, Serial, Parallel };
    struct Job {
        Shader* program = nullptr;
        std::string vertex, fragment;
        DrawIn drawIn;
        bool requested = false;
    };
    using Jobs = std::vector<Job>;

    Jobs::iterator find(const Shader& program);
    bool request(Job& job);
    void finish(Jobs::iterator job);
    void stepSerial();
    void stepParallel();
    // Settles a requested job's program without waiting; true once it has linked or failed.
    static bool settled(Job& job);

    Jobs jobs_;
    Mode mode_ = Mode::Unknown;
    int stepsThisFrame_ = 0;
    std::vector<const Shader*> finished_;
};

}  // namespace ffglex
