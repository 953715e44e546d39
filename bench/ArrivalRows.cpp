/*
 * Measures what a new plugin instance costs before it reaches steady speed, and prints each cost
 * in steady frames. The first phase times creation, then 20 frames one by one, then waits for the
 * instance to settle, then takes the median of 15 more frames as the steady frame. A second phase
 * turns debris on and repeats the same steps. A last phase switches Material and times three
 * frames. The counter `next` is shared by every phase, so frame numbers keep rising across them. A
 * failure in either of the first two phases prints a failed row and releases the instance.
 */
#include "ArrivalRows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchSetup.h"
#include "BenchTiming.h"
#include "DirectInstance.h"
#include "ResultTable.h"

namespace bench {
namespace {

// Also the span that printWorst's "frames 2..20" label and the "after frame 20" text assume.
constexpr int kFirstFrames = 20;
constexpr int kSteadyFrames = 15;
// Material option values that DebrisRows.cpp also uses for Digital and Gas Fire.
constexpr float kDigital = 11.0f, kGasFire = 7.0f;

bool cacheOff()
{
    // Only the exact values "true" and "1" count as off. An unset variable, or any other spelling,
    // is reported as cache ON.
    const char* value = std::getenv("MESA_SHADER_CACHE_DISABLE");
    return value && (std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0);
}

// The frames from `first` on, each timed on its own.
struct FirstFrames {
    bool ok = true;
    std::vector<double> ms;
};

FirstFrames timeFrames(DirectInstance& instance, const FFGLTextureStruct& input, int first, int count)
{
    FirstFrames frames;
    // Stops after the first frame that fails. That frame's time is still pushed, so `ms` can hold
    // fewer than `count` samples with `ok` false.
    for (int i = first; frames.ok && i < first + count; ++i)
        frames.ms.push_back(timeOnce([&] { frames.ok = instance.frame(i, input); }));
    return frames;
}

int settle(DirectInstance& instance, const FFGLTextureStruct& input, int& next)
{
    // A negative count is kept for the caller to read as failure, but it never moves `next`
    // backwards.
    const int frames = instance.settle(next, input);
    next += frames > 0 ? frames : 0;
    return frames;
}

double steadyFrameMs(DirectInstance& instance, const FFGLTextureStruct& input, int& next)
{
    // Returns 0 on any failed frame, which runArrivalRows reads as failure. `next` still advances
    // by 15.
    const FirstFrames frames = timeFrames(instance, input, next, kSteadyFrames);
    next += kSteadyFrames;
    return frames.ok ? median(frames.ms) : 0.0;
}

// "worst 2.1 (frame 3)", frames counted from 1, in steady frames.
void printWorst(const char* what, const std::vector<double>& ms, size_t from, double steady)
{
    // `from` must be below ms.size(). For example, ms {9.0, 4.2, 6.3}, from 1 and steady 2.1 give
    // index 2, printed as 3.0 steady frames (frame 3).
    size_t worst = from;
    for (size_t i = from; i < ms.size(); ++i)
        if (ms[i] > ms[worst])
            worst = i;
    std::printf("  %-34s %6.1f steady frames (frame %zu)\n", what, ms[worst] / steady, worst + 1);
}

}  // namespace

void runArrivalRows(const Size& size, CopyPass& copy)
{
    const std::string sizeText = sizeLabel(size);
    const FFGLTextureStruct input = copy.inputRecord();
    DirectInstance instance;
    bool created = false;
    // glFinish on both sides, so any GL work that creation queues is charged to instantiation.
    const double instantiateMs = timeOnce([&] { created = instance.create(size); });
    int next = 0;
    const FirstFrames first = created ? timeFrames(instance, input, next, kFirstFrames) : FirstFrames{false, {}};
    // Advances even when creation failed; the failed path never reads `next`.
    next += kFirstFrames;
    const int settling = first.ok ? settle(instance, input, next) : -1;
    const double steady = settling >= 0 ? steadyFrameMs(instance, input, next) : 0.0;
    // A zero steady time covers every earlier failure: creation, a first frame, settling, or a
    // steady frame. It also guards the divisions below.
    if (steady <= 0.0) {
        printFailedRow(sizeText, "arrival", "the plugin failed a frame or never settled");
        instance.release();
        return;
    }
    std::printf("arrival, %s, %s: steady frame %.1f ms (defaults; programs settled %d frames after frame %d)\n",
                sizeText.c_str(), cacheOff() ? "shader cache off" : "shader cache ON", steady, settling, kFirstFrames);
    std::printf("  %-34s %6.1f steady frames (%.0f ms)\n", "instantiate", instantiateMs / steady, instantiateMs);
    // A successful `first` always holds 20 samples, so index 0 exists.
    std::printf("  %-34s %6.1f steady frames\n", "frame 1", first.ms[0] / steady);
    // Starts at index 1 because frame 1 has its own row above.
    printWorst("worst of frames 2..20", first.ms, 1, steady);

    // Stops at the first parameter the instance rejects.
    const bool debrisSet = instance.setParam("Scope", 1.0f) && instance.setParam("Material", kDigital) &&
                           instance.setParam("Debris", 1.0f);
    const FirstFrames debris = debrisSet ? timeFrames(instance, input, next, kFirstFrames) : FirstFrames{false, {}};
    next += kFirstFrames;
    const int debrisSettling = debris.ok ? settle(instance, input, next) : -1;
    const double debrisSteady = debrisSettling >= 0 ? steadyFrameMs(instance, input, next) : 0.0;
    // A zero-width debris block is taken as debris never having run, even when the frames
    // succeeded.
    if (debrisSteady <= 0.0 || instance.effect().Debris().width() == 0) {
        printFailedRow(sizeText, "debris arrival", "the plugin failed a frame, never settled or never ran debris");
        instance.release();
        return;
    }
    std::printf("  debris on (Digital): steady frame %.1f ms; settled %d frames after its frame 20\n", debrisSteady,
                debrisSettling);
    // Divided by the default settings' steady frame rather than the debris one, and index 0 is
    // included here.
    printWorst("worst of the first 20 debris frames", debris.ms, 0, steady);
    std::printf("  %-34s %6.1f steady frames\n", "first debris frame", debris.ms[0] / steady);
    bool changed = instance.setParam("Material", kGasFire);
    // No settling and no steady median after the change. If setParam or a frame fails, the row is
    // silently left out.
    const FirstFrames change = changed ? timeFrames(instance, input, next, 3) : FirstFrames{false, {}};
    if (change.ok)
        printWorst("Material to Gas Fire, frames 1..3", change.ms, 0, debrisSteady);
    // Every exit path releases the instance.
    instance.release();
}

}  // namespace bench
