// zd-soak: a long, hostile run of the plugin as a busy show would drive it. Every frame changes
// parameters at random (in range, at the ends, beyond them, NaN); output sizes change every few
// dozen frames (1x1, 7x3, 24x1200, 1921x1081 among them); instances come and go on two GL
// contexts; host framebuffers are 8-bit or float. After every frame: no GL error, the host's GL
// state as the contract wants it, every pixel finite and valid premultiplied. At the end: no GL
// object left once the last instance is gone, live objects per instance bounded, and the process's
// memory flat after warm-up (the figures are printed).
//
//   zd-soak [--frames N] [--seed S] [--quiet]
//
// The plugin is linked in and driven through the function behind plugMain, so the soak can count
// the GL objects it holds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gl/GLContext.h"
#include "gl/GLStateSnapshot.h"
#include "media/GeneratedClip.h"
#include "gl/HostGL.h"
#include "ffgl/Dispatch.h"
#include "ffgl/Mixed.h"
#include "gpu/ContextIdentity.h"
#include "gpu/GLObjectCounts.h"
#include "gpu/ProgramCache.h"
#include "gpu/TargetPool.h"

namespace {

using ffgl::dispatch;

struct Size {
    int width, height;
};
// The sizes a show goes through, odd and extreme ones included.
constexpr Size kSizes[] = {{160, 90}, {1, 1},     {7, 3},   {24, 1200}, {1921, 1081},
                           {64, 36},  {320, 180}, {33, 17}, {90, 160},  {128, 72}};
// Index 0 is the only 8-bit format; the two float formats make Target::create pass GL_FLOAT and
// make invalidPixels allow no rounding slack.
constexpr GLenum kTargetFormats[] = {GL_RGBA8, GL_RGBA16F, GL_RGBA32F};
// The input texture keeps one size for the whole run, and the rendered clip frames are cycled by
// frame number, so frame 30 shows clip frame 6.
constexpr int kInputWidth = 160, kInputHeight = 90, kClipFrames = 24;
// With two contexts this caps the plugin at six live instances, which is also the top index of the
// memory samples.
constexpr int kMaxInstancesPerContext = 3;

// Defaults when a flag is absent: 1000 frames, seed 1, progress lines printed every 100 frames.
struct Options {
    int frames = 1000;
    unsigned seed = 1;
    bool quiet = false;
};

// Only the three flags are accepted. An unknown flag, or --frames or --seed as the last argument,
// returns false. So does a frame count that atoi reads as zero or less: "--frames abc" gives 0 and
// fails.
bool parse(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quiet")
            o->quiet = true;
        else if (arg == "--frames" && i + 1 < argc)
            o->frames = std::atoi(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            o->seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else
            return false;
    }
    return o->frames > 0;
}

// The second field of statm is the resident page count, and the result is that count times 4. It
// is 0 when the file can't be opened or its two fields don't parse, so a zero figure means no
// reading was taken, not no memory.
long residentKilobytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// Every kind of object in the plugin's own count is folded into one number. It serves both the
// per-instance bound in step and the must-be-zero check in tearDown.
int liveObjects()
{
    const ffglex::GLObjectCounts c = ffglex::liveGLObjects();
    return c.textures + c.framebuffers + c.programs + c.shaders + c.vertexArrays + c.buffers + c.queries + c.syncs;
}

// The host's framebuffer for one instance.
struct Target {
    GLuint texture = 0, framebuffer = 0;
    Size size{0, 0};
    GLenum format = GL_RGBA8;

    // Any earlier texture and framebuffer are released first, so a resize replaces them without
    // piling up names. Storage is left undefined (null data). The result is whether the
    // framebuffer is complete, and texture and framebuffer 0 are bound again on return.
    bool create(Size s, GLenum f)
    {
        release();
        size = s;
        format = f;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f), s.width, s.height, 0, GL_RGBA,
                     f == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }
    // Only nonzero names are deleted and both are zeroed, so a second release, or a release before
    // any create, does nothing.
    void release()
    {
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        if (texture)
            glDeleteTextures(1, &texture);
        texture = framebuffer = 0;
    }
    // Pixels that are not finite, valid premultiplied colour.
    long invalidPixels() const
    {
        // Pixels are read back as floats whatever the format, so one check covers 8-bit and float
        // targets. Pack alignment 1 keeps rows tight for odd widths such as 7 or 33.
        std::vector<float> px(static_cast<size_t>(size.width) * size.height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_FLOAT, px.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // 8-bit targets come back as multiples of 1/255: allow their rounding.
        const float slack = format == GL_RGBA8 ? 0.5f / 255.0f : 0.0f;
        long bad = 0;
        // A pixel passes when alpha is finite and in [0, 1] and each colour channel is finite, at
        // least 0 and at most alpha plus the slack. On an 8-bit target, alpha 0.5 allows red up to
        // about 0.50196.
        for (size_t i = 0; i < px.size(); i += 4) {
            const float a = px[i + 3];
            bool ok = std::isfinite(a) && a >= 0.0f && a <= 1.0f;
            for (int c = 0; c < 3; ++c)
                ok = ok && std::isfinite(px[i + c]) && px[i + c] >= 0.0f && px[i + c] <= a + slack;
            bad += !ok;
        }
        return bad;
    }
};

// An instance keeps its own clock, advanced by 1/30 s only on frames where it is the one drawn, so
// instances drift apart in time.
struct Instance {
    FFInstanceID handle = nullptr;
    Target target;
    int framesUntilResize = 0;
    double time = 0;
};

// next is never reset. Taken modulo the current instance count, it keeps cycling when instances
// are added or erased, though it may skip or repeat one right after a change.
struct ContextSlot {
    std::unique_ptr<host::GLContext> context;
    std::vector<Instance> instances;
    host::GLTexture input;
    size_t next = 0;  // round robin over the instances
};

// For option parameters, max is set to the element count minus one, so random values fall across
// the element indices.
struct Parameter {
    float min = 0, max = 1;
    FFUInt32 type = 0;
};

class Soak {
public:
    Soak(const Options& o) : options_(o), random_(o.seed) {}

    // Exit codes are 2 when set-up fails, 1 when any failure was counted and 0 otherwise. The
    // frame loop also stops early once 20 failures have been counted.
    int run()
    {
        if (!setUp())
            return 2;
        // Warm-up: every size and framebuffer format once, so what the process keeps for the
        // largest of them is in place before memory is measured.
        const int warmUp = std::max(options_.frames / 5, kWarmUpFrames);
        for (int frame = 0; frame < options_.frames && failures_ < kMaxReported; ++frame) {
            step(frame);
            if (frame + 1 == warmUp)
                warmKilobytes_ = residentKilobytes();
            // Memory is sampled every 100 frames, but only from the warm-up frame on; progress is
            // printed regardless unless --quiet is given.
            if ((frame + 1) % 100 == 0) {
                const int live = static_cast<int>(ffgl::liveInstanceCount());
                const long kilobytes = residentKilobytes();
                if (frame + 1 >= warmUp)
                    sampleMemory(live, frame + 1, kilobytes);
                if (!options_.quiet)
                    std::fprintf(stderr, "soak: %d frames, %d instances live, %d GL objects, %ld kB\n", frame + 1,
                                 live, liveObjects(), kilobytes);
            }
        }
        // The end figure is read before tearDown, so it reflects the running show rather than the
        // emptied process.
        const long endKilobytes = residentKilobytes();
        tearDown();
        report(endKilobytes);
        return failures_ == 0 ? 0 : 1;
    }

private:
    static constexpr int kMaxReported = 20;
    // Two frames per size and format pair, because frameOf advances through the pairs at frame /
    // 2.
    static constexpr int kWarmUpFrames = static_cast<int>(std::size(kSizes) * std::size(kTargetFormats)) * 2;

    // Creates both contexts, each with its own input texture. It renders the clip once, then
    // queries every parameter's range, type and option count through dispatch with no instance.
    // With no parameters it fails, since changeParameters draws a parameter index every frame.
    bool setUp()
    {
        for (ContextSlot& slot : contexts_) {
            std::string error;
            slot.context = host::GLContext::create(&error);
            if (!slot.context || !host::GLContext::loadGL(&error)) {
                std::fprintf(stderr, "soak: no GL context: %s\n", error.c_str());
                return false;
            }
            if (!slot.input.create(kInputWidth, kInputHeight))
                return false;
        }
        for (int i = 0; i < kClipFrames; ++i)
            clip_.push_back(host::GeneratedClip::render(kInputWidth, kInputHeight, 0.5 + i / 15.0));
        const FFUInt32 count = dispatch(ffgl::FF_GET_NUM_PARAMETERS, ffgl::mixedUInt(0), nullptr).UIntValue;
        for (FFUInt32 i = 0; i < count; ++i) {
            // Range defaults to 0..1, so if the query leaves the struct untouched the parameter is
            // treated as unit range.
            GetRangeStruct range{i, {0.0f, 1.0f}};
            dispatch(ffgl::FF_GET_RANGE, ffgl::mixedPointer(&range), nullptr);
            Parameter p;
            p.min = range.range.min;
            p.max = range.range.max;
            p.type = dispatch(ffgl::FF_GET_PARAMETER_TYPE, ffgl::mixedUInt(i), nullptr).UIntValue;
            if (p.type == ffgl::FF_TYPE_OPTION)
                p.max = static_cast<float>(
                    dispatch(ffgl::FF_GET_NUM_PARAMETER_ELEMENTS, ffgl::mixedUInt(i), nullptr).UIntValue) - 1.0f;
            parameters_.push_back(p);
        }
        return !parameters_.empty();
    }

    // Every draw comes from the one seeded mt19937, so the same seed replays the same sequence of
    // draws.
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // Every failure is counted, but only the first 20 are printed.
    void fail(const std::string& what)
    {
        ++failures_;
        if (failures_ <= kMaxReported)
            std::fprintf(stderr, "soak: FAIL %s\n", what.c_str());
    }

    // A quarter of the time any of the ten sizes is picked. Otherwise, index 0 (160x90) comes with
    // chance 1/4, else one of indices 5 to 9 (64x36 through 128x72).
    Size randomSize()
    {
        // The extremes come up now and then; most of a show runs at ordinary sizes.
        const int i = chance(0.25) ? pick(static_cast<int>(std::size(kSizes))) : pick(4) == 0 ? 0 : 5 + pick(5);
        return kSizes[i];
    }

    // The plugin hears of the new viewport first. The host framebuffer is remade only when size or
    // format changed or none exists, and the countdown restarts at 20 to 59 frames.
    void resize(Instance& instance, Size size, GLenum format)
    {
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
        if (dispatch(ffgl::FF_RESIZE, ffgl::mixedPointer(&viewport), instance.handle).UIntValue != ffgl::FF_SUCCESS)
            fail("resize to " + std::to_string(size.width) + "x" + std::to_string(size.height));
        if ((instance.target.size.width != size.width || instance.target.size.height != size.height ||
             instance.target.format != format || !instance.target.framebuffer) &&
            !instance.target.create(size, format))
            fail("host framebuffer");
        instance.framesUntilResize = 20 + pick(40);
    }

    // The instance is made with no handle under whichever context step made current. A null result
    // or the fail pointer counts as a failure and nothing is stored.
    void create(ContextSlot& slot)
    {
        const Size size = randomSize();
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
        const FFMixed made = dispatch(ffgl::FF_INSTANTIATE_GL, ffgl::mixedPointer(&viewport), nullptr);
        if (!made.PointerValue || made.PointerValue == ffgl::failPointer()) {
            fail("instantiate at " + std::to_string(size.width) + "x" + std::to_string(size.height));
            return;
        }
        Instance instance;
        instance.handle = made.PointerValue;
        instance.target.create(size, kTargetFormats[pick(3)]);
        instance.framesUntilResize = 20 + pick(40);
        slot.instances.push_back(std::move(instance));
        ++made_;
    }

    // Deinstantiates in the current context, which both step and tearDown make the slot's own,
    // then frees the host framebuffer. Erasing shifts later instances down one place.
    void destroy(ContextSlot& slot, size_t index)
    {
        Instance& instance = slot.instances[index];
        dispatch(ffgl::FF_DEINSTANTIATE_GL, ffgl::mixedUInt(0), instance.handle);
        instance.target.release();
        slot.instances.erase(slot.instances.begin() + static_cast<std::ptrdiff_t>(index));
        ++destroyed_;
    }

    // The draw is 75% uniform in range, 13% exactly an end, 7% beyond it (min - 10 or max * 1e6 +
    // 5), and 5% NaN, an infinity or a subnormal.
    float randomValue(const Parameter& p)
    {
        const double roll = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
        if (roll < 0.75)
            return std::uniform_real_distribution<float>(p.min, p.max)(random_);
        if (roll < 0.88)
            return chance(0.5) ? p.min : p.max;
        if (roll < 0.95)
            return chance(0.5) ? p.min - 10.0f : p.max * 1e6f + 5.0f;
        const float odd[] = {std::nanf(""), INFINITY, -INFINITY, 1e-42f};
        return odd[pick(4)];
    }

    void changeParameters(Instance& instance)
    {
        // One to three parameters change per frame, and the same parameter may be drawn twice.
        for (int n = 1 + pick(3); n > 0; --n) {
            SetParameterStruct set{};
            set.ParameterNumber = static_cast<FFUInt32>(pick(static_cast<int>(parameters_.size())));
            set.NewParameterValue = ffgl::mixedFloat(randomValue(parameters_[set.ParameterNumber]));
            dispatch(ffgl::FF_SET_PARAMETER, ffgl::mixedPointer(&set), instance.handle);
        }
    }

    // For the first kWarmUpFrames frames the size and format follow step = frame / 2: steps 0–9
    // walk the sizes in RGBA8, 10–19 in RGBA16F, and 20–29 in RGBA32F. For example, frame 25 gives
    // step 12, so 7x3 in RGBA16F. The frame number is global, so each instance sees only the pairs
    // that land on its turns.
    void frameOf(ContextSlot& slot, Instance& instance, int frame)
    {
        if (frame < kWarmUpFrames) {
            const size_t step = static_cast<size_t>(frame) / 2;
            resize(instance, kSizes[step % std::size(kSizes)], kTargetFormats[step / std::size(kSizes) % 3]);
        } else if (--instance.framesUntilResize <= 0) {
            resize(instance, randomSize(), kTargetFormats[pick(3)]);
        }
        changeParameters(instance);
        instance.time += 1.0 / 30.0;
        dispatch(ffgl::FF_SET_TIME, ffgl::mixedPointer(&instance.time), instance.handle);
        // The second value is the fractional part of time × 128 / 240; at time 1.0 it is about
        // 0.5333.
        const SetBeatinfoStruct beat{128.0f, static_cast<float>(std::fmod(instance.time * 128.0 / 240.0, 1.0))};
        dispatch(ffgl::FF_SET_BEATINFO, ffgl::mixedPointer(&beat), instance.handle);

        slot.input.upload(clip_[static_cast<size_t>(frame) % clip_.size()]);
        FFGLTextureStruct input{kInputWidth, kInputHeight, kInputWidth, kInputHeight, slot.input.name()};
        FFGLTextureStruct* inputs[] = {&input};
        ProcessOpenGLStruct process{1, inputs, instance.target.framebuffer};
        // The host framebuffer and viewport are bound as a host would leave them, then cleared to
        // transparent black. Pending errors are drained, so any error afterwards comes from the
        // process call.
        glBindFramebuffer(GL_FRAMEBUFFER, instance.target.framebuffer);
        glViewport(0, 0, instance.target.size.width, instance.target.size.height);
        const GLfloat clear[4] = {0, 0, 0, 0};
        glClearBufferfv(GL_COLOR, 0, clear);
        while (glGetError() != GL_NO_ERROR) {
        }
        // The snapshot is taken after the host's own set-up, so differences show only what the
        // plugin left changed.
        const host::GLStateSnapshot before = host::GLStateSnapshot::take();
        const FFUInt32 result = dispatch(ffgl::FF_PROCESS_OPENGL, ffgl::mixedPointer(&process), instance.handle).UIntValue;
        const std::string where = " at frame " + std::to_string(frame) + ", " +
                                  std::to_string(instance.target.size.width) + "x" +
                                  std::to_string(instance.target.size.height);
        if (result != ffgl::FF_SUCCESS)
            fail("process failed" + where);
        if (const GLenum error = glGetError(); error != GL_NO_ERROR)
            fail("GL error " + std::to_string(error) + where);
        for (const std::string& difference : host::differences(before, host::GLStateSnapshot::take()))
            fail("host state: " + difference + where);
        // The readback comes after the state comparison, because invalidPixels binds the read
        // framebuffer itself.
        if (const long bad = instance.target.invalidPixels())
            fail(std::to_string(bad) + " invalid pixels" + where);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ++frames_;
    }

    // One context is picked at random per frame. An empty slot always gets an instance, and a slot
    // below three gets one more 3% of the time. A slot keeps at least one instance when
    // destroying. Then one instance is drawn round robin.
    void step(int frame)
    {
        ContextSlot& slot = contexts_[static_cast<size_t>(pick(2))];
        slot.context->makeCurrent();
        if (slot.instances.empty() || (slot.instances.size() < kMaxInstancesPerContext && chance(0.03)))
            create(slot);
        if (slot.instances.size() > 1 && chance(0.025))
            destroy(slot, static_cast<size_t>(pick(static_cast<int>(slot.instances.size()))));
        if (slot.instances.empty())
            return;
        Instance& instance = slot.instances[slot.next++ % slot.instances.size()];
        frameOf(slot, instance, frame);
        const int live = static_cast<int>(ffgl::liveInstanceCount());
        // The bound is the plugin's total object count divided, as integers, by live instances
        // across both contexts.
        if (live > 0)
            maxObjectsPerInstance_ = std::max(maxObjectsPerInstance_, liveObjects() / live);
    }

    // Instances are destroyed newest first, each under its own context. Only then must the object
    // count and the shared caches be empty. The host's input textures are released after those
    // checks, and FF_DEINITIALISE comes last.
    void tearDown()
    {
        for (ContextSlot& slot : contexts_) {
            slot.context->makeCurrent();
            while (!slot.instances.empty())
                destroy(slot, slot.instances.size() - 1);
        }
        if (liveObjects() != 0)
            fail(std::to_string(liveObjects()) + " GL objects left after the last instance");
        if (ffglex::ProgramCache::entryCount() != 0 || ffglex::TargetPool::size() != 0 ||
            ffglex::ContextRegistry::size() != 0)
            fail("shared programs, targets or context records left after the last instance");
        for (ContextSlot& slot : contexts_) {
            slot.context->makeCurrent();
            slot.input.release();
        }
        dispatch(ffgl::FF_DEINITIALISE, ffgl::mixedUInt(0), nullptr);
    }

    // Memory depends on how many instances live (and at what sizes): samples are kept per count
    // of live instances, first and last after warm-up, so growth shows as a rise within a count.
    void sampleMemory(int live, int frame, long kilobytes)
    {
        // Counts above six share the last slot. firstFrame 0 marks an unused slot, which holds
        // because samples start at frame 100 or later.
        MemorySamples& m = memory_[static_cast<size_t>(std::min(live, kMaxLive))];
        if (m.firstFrame == 0) {
            m.firstFrame = frame;
            m.first = kilobytes;
        }
        m.lastFrame = frame;
        m.last = kilobytes;
    }

    void report(long endKilobytes) const
    {
        std::printf("soak: %d frames processed, %d instances made, %d destroyed, seed %u\n", frames_, made_,
                    destroyed_, options_.seed);
        std::printf("soak: at most %d live GL objects per live instance\n", maxObjectsPerInstance_);
        std::printf("soak: resident memory %ld kB after warm-up, %ld kB at the end (%+ld kB)\n", warmKilobytes_,
                    endKilobytes, endKilobytes - warmKilobytes_);
        for (int live = 0; live <= kMaxLive; ++live) {
            const MemorySamples& m = memory_[static_cast<size_t>(live)];
            // Only counts sampled at two different frames are printed, since a single sample shows
            // no growth.
            if (m.firstFrame != 0 && m.lastFrame != m.firstFrame)
                std::printf("soak:   with %d instances live: %ld kB at frame %d, %ld kB at frame %d (%+ld kB)\n", live,
                            m.first, m.firstFrame, m.last, m.lastFrame, m.last - m.first);
        }
        std::printf("soak: %s\n", failures_ == 0 ? "no fault found" : (std::to_string(failures_) + " faults").c_str());
    }

    Options options_;
    std::mt19937 random_;
    ContextSlot contexts_[2];
    std::vector<host::Image> clip_;
    std::vector<Parameter> parameters_;
    int failures_ = 0, frames_ = 0, made_ = 0, destroyed_ = 0, maxObjectsPerInstance_ = 0;
    long warmKilobytes_ = 0;
    struct MemorySamples {
        int firstFrame = 0, lastFrame = 0;
        long first = 0, last = 0;
    };
    // Two contexts at most three instances each.
    static constexpr int kMaxLive = 2 * kMaxInstancesPerContext;
    MemorySamples memory_[kMaxLive + 1];
};

}  // namespace

// A usage error exits with 2, the same code as a failed set-up.
int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: zd-soak [--frames N] [--seed S] [--quiet]\n");
        return 2;
    }
    return Soak(options).run();
}
