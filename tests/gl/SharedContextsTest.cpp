// Hosts put the contexts of their outputs in one share group (textures, buffers, programs and
// syncs shared; framebuffers and vertex arrays not), destroy contexts and make new ones that may
// come back with a dead one's handle value, and free instances under the wrong context. On real
// EGL contexts: instances of two live contexts of a group render as if alone; a dead context's
// identity never passes for a new context of its group; whatever the plugin gave up under a
// foreign context is deleted the next time it runs in its own, and forgotten when that is gone.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/ContextIdentity.h"
#include "gpu/GLObjectCounts.h"
#include "gpu/ProgramCache.h"
#include "gpu/TargetPool.h"
#include "platform/Platform.h"
#include "support/EglContexts.h"
#include "support/GLTestSupport.h"
#include "support/InProcessHost.h"

using zdtest::ContextCensus;
using zdtest::EglContext;
using zdtest::InProcessOutput;
namespace ContextRegistry = ffglex::ContextRegistry;

namespace {

constexpr int kW = 40, kH = 24;
constexpr int kFrames = 6;
constexpr int kMostSettlingFrames = 300;  // frames an instance may take to build its programs

double frameTime(int i) { return 1.0 + i / 30.0; }

void showSettings(const InProcessOutput& out) { EXPECT_TRUE(zdtest::setShowSettings(out)); }

// Contexts the test stands in for with one handle value: a host whose new context comes back with
// a dead one's handle.
std::vector<void*> g_sameHandle;
void* sameHandleSource()
{
    void* real = platform::currentGLContext();
    for (void* h : g_sameHandle)
        if (h == real)
            return reinterpret_cast<void*>(0x5eed0001);
    return real;
}

// Objects a host keeps in its context, with names as low as the plugin's.
struct HostObjects {
    std::vector<GLuint> vertexArrays = std::vector<GLuint>(48), framebuffers = std::vector<GLuint>(48);
    std::vector<GLuint> textures = std::vector<GLuint>(8);
    GLuint program = 0;

    void make()
    {
        glGenVertexArrays(48, vertexArrays.data());
        glGenFramebuffers(48, framebuffers.data());
        glGenTextures(8, textures.data());
        for (size_t i = 0; i < 48; ++i) {
            glBindVertexArray(vertexArrays[i]);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        }
        for (GLuint t : textures)
            glBindTexture(GL_TEXTURE_2D, t);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(vertexArrays[5]);  // left bound, as a host may
        program = glCreateProgram();
    }
    bool allAlive() const
    {
        for (size_t i = 0; i < 48; ++i)
            if (!glIsVertexArray(vertexArrays[i]) || !glIsFramebuffer(framebuffers[i]))
                return false;
        for (GLuint t : textures)
            if (!glIsTexture(t))
                return false;
        return glIsProgram(program) == GL_TRUE;
    }
    void release()
    {
        glBindVertexArray(0);
        glDeleteVertexArrays(48, vertexArrays.data());
        glDeleteFramebuffers(48, framebuffers.data());
        glDeleteTextures(8, textures.data());
        glDeleteProgram(program);
    }
};

GLint boundVertexArray()
{
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    return bound;
}

class SharedContexts : public testing::Test {
protected:
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        haveGL_ = true;
        countsBefore_ = ffglex::liveGLObjects();
        recordsBefore_ = ContextRegistry::size();
    }
    void TearDown() override
    {
        ContextRegistry::setHandleSource(nullptr);
        g_sameHandle.clear();
        if (!haveGL_)
            return;
        zdtest::ensureGLContext();
        const ffglex::GLObjectCounts now = ffglex::liveGLObjects();
        EXPECT_EQ(now.textures, countsBefore_.textures);
        EXPECT_EQ(now.framebuffers, countsBefore_.framebuffers);
        EXPECT_EQ(now.vertexArrays, countsBefore_.vertexArrays);
        EXPECT_EQ(now.buffers, countsBefore_.buffers);
        EXPECT_EQ(now.programs, countsBefore_.programs);
        EXPECT_EQ(now.queries, countsBefore_.queries);
        EXPECT_EQ(ContextRegistry::size(), recordsBefore_) << "context records left";
        EXPECT_EQ(ContextRegistry::abandonedCount(), 0u);
    }

    static std::unique_ptr<EglContext> context(void* shareWith = nullptr)
    {
        std::string error;
        auto made = EglContext::create(shareWith, &error);
        EXPECT_TRUE(made) << error;
        return made;
    }

    static std::vector<std::vector<uint8_t>> render(InProcessOutput& out, int from, int count)
    {
        std::vector<std::vector<uint8_t>> frames;
        for (int i = from; i < from + count; ++i) {
            EXPECT_EQ(out.process(frameTime(i)), ffgl::FF_SUCCESS) << "frame " << i;
            frames.push_back(out.read());
        }
        return frames;
    }

private:
    bool haveGL_ = false;
    ffglex::GLObjectCounts countsBefore_;
    size_t recordsBefore_ = 0;
};

TEST_F(SharedContexts, TwoLiveContextsOfOneGroupRenderInTurnAsOneContextAlone)
{
    std::vector<std::vector<uint8_t>> alone;
    {
        auto own = context();
        ASSERT_TRUE(own);
        InProcessOutput reference;
        ASSERT_TRUE(reference.open(kW, kH));
        showSettings(reference);
        alone = render(reference, 0, kFrames);
        size_t lit = 0;
        for (uint8_t byte : alone.back())
            lit += byte != 0;
        ASSERT_GT(lit, alone.back().size() / 10) << "the frames show the figure";
        reference.free();
        reference.releaseHostObjects();
    }

    auto a = context();
    ASSERT_TRUE(a);
    auto b = context(a->handle());
    ASSERT_TRUE(b);
    InProcessOutput x, y;
    a->makeCurrent();
    ASSERT_TRUE(x.open(kW, kH));
    showSettings(x);
    b->makeCurrent();
    ASSERT_TRUE(y.open(kW, kH));
    showSettings(y);
    for (int i = 0; i < kFrames; ++i) {
        for (auto [ctx, out] : {std::pair{a.get(), &x}, std::pair{b.get(), &y}}) {
            ctx->makeCurrent();
            ASSERT_EQ(out->process(frameTime(i)), ffgl::FF_SUCCESS) << "frame " << i;
            EXPECT_EQ(out->read(), alone[static_cast<size_t>(i)]) << "frame " << i << (out == &x ? " of a" : " of b");
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
    a->makeCurrent();
    x.free();
    x.releaseHostObjects();
    b->makeCurrent();
    y.free();
    y.releaseHostObjects();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A context of the group dies with one instance freed under another context before (its objects
// wait for it) and one still alive; the next context of the group comes back with its handle
// value and keeps vertex arrays and framebuffers of its own under the same low names. The dead
// context's instance renders nothing there and frees nothing there; a new instance works there.
TEST_F(SharedContexts, ANewContextOfTheGroupBehindADeadOnesHandleKeepsEveryObjectOfItsOwn)
{
    ContextRegistry::setHandleSource(sameHandleSource);
    auto root = context();
    ASSERT_TRUE(root);
    auto dead = context(root->handle());
    ASSERT_TRUE(dead);
    g_sameHandle.push_back(dead->handle());

    InProcessOutput early, late;
    ASSERT_TRUE(early.open(kW, kH) && late.open(kW, kH));
    showSettings(early);
    showSettings(late);
    render(early, 0, kFrames);
    render(late, 0, kFrames);
    early.releaseHostObjects();
    late.releaseHostObjects();
    root->makeCurrent();
    EXPECT_TRUE(early.free()) << "freed under another context of the group";
    EXPECT_GT(ContextRegistry::abandonedCount(), 0u) << "its objects wait for their context";
    dead.reset();

    auto fresh = context(root->handle());
    ASSERT_TRUE(fresh);
    g_sameHandle.push_back(fresh->handle());
    HostObjects own;
    own.make();
    InProcessOutput stray;
    stray.attach(late.instance, kW, kH);
    glBindFramebuffer(GL_FRAMEBUFFER, own.framebuffers[7]);
    const GLint boundBefore = boundVertexArray();
    EXPECT_NE(stray.process(frameTime(kFrames)), ffgl::FF_SUCCESS) << "a frame of the dead context's instance";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(boundVertexArray(), boundBefore);
    EXPECT_TRUE(own.allAlive());
    EXPECT_TRUE(stray.free());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(own.allAlive()) << "the dead context's instance deleted the new context's objects";
    EXPECT_EQ(ContextRegistry::abandonedCount(), 0u) << "what waited for the dead context is forgotten";

    InProcessOutput next;
    ASSERT_TRUE(next.open(kW, kH));
    showSettings(next);
    render(next, 0, 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    next.free();
    EXPECT_TRUE(own.allAlive());
    next.releaseHostObjects();
    stray.releaseHostObjects();
    own.release();
}

// The first thing asked in the new context: is the dead one's identity current? Never, whether
// the new context shares the dead one's group or not, and nothing of the new context goes when the
// dead one's last holder lets go there: only the plugin's own share-group markers, which the new
// context shares when it is of the same group.
TEST_F(SharedContexts, ADeadContextsIdentityIsNotCurrentInTheNextContextWithItsHandle)
{
    ContextRegistry::setHandleSource(sameHandleSource);
    auto root = context();
    ASSERT_TRUE(root);
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "same share group" : "no sharing");
        auto old = context(shared ? root->handle() : nullptr);
        ASSERT_TRUE(old);
        g_sameHandle = {old->handle()};
        const ffglex::ContextId id = ContextRegistry::retainCurrent();
        ASSERT_TRUE(id.known());
        ASSERT_TRUE(ContextRegistry::isCurrent(id));
        root->makeCurrent();
        old.reset();

        auto next = context(shared ? root->handle() : nullptr);
        ASSERT_TRUE(next);
        g_sameHandle.push_back(next->handle());
        HostObjects own;
        own.make();
        const ContextCensus before = ContextCensus::take();
        const ffglex::GLObjectCounts ownBefore = ffglex::liveGLObjects();
        EXPECT_FALSE(ContextRegistry::isCurrent(id));
        EXPECT_NE(ContextRegistry::current(), id);
        ContextRegistry::release(id);
        EXPECT_TRUE(own.allAlive());
        const ContextCensus after = ContextCensus::take();
        const ffglex::GLObjectCounts ownAfter = ffglex::liveGLObjects();
        const auto deletedHere = [&](int ownBeforeCount, int ownAfterCount) {
            return shared ? ownBeforeCount - ownAfterCount : 0;
        };
        EXPECT_EQ(after.textures, before.textures);
        EXPECT_EQ(after.vertexArrays, before.vertexArrays);
        EXPECT_EQ(after.programs, before.programs);
        EXPECT_EQ(after.queries, before.queries);
        EXPECT_EQ(after.buffers, before.buffers - deletedHere(ownBefore.buffers, ownAfter.buffers));
        EXPECT_EQ(after.framebuffers,
                  before.framebuffers - deletedHere(ownBefore.framebuffers, ownAfter.framebuffers));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        own.release();
        root->makeCurrent();
    }
}

// A host frees an instance under another context, or under none: nothing of the other context is
// touched, and the instance's objects go the next time the plugin runs in its own context (a
// frame, an instantiation or a free there). A census of the context, made by asking GL about
// every name, finds it as it was before the plugin came.
TEST_F(SharedContexts, WhatAnInstanceFreedUnderAnotherContextLeftIsDeletedWhenThePluginRunsInItsOwnAgain)
{
    enum class Next { Frame, Instantiation, Free };
    struct Case {
        const char* what;
        bool underNone;
        Next next;
    };
    const Case cases[] = {{"under another context, then a frame", false, Next::Frame},
                          {"under none, then an instantiation", true, Next::Instantiation},
                          {"under another context, then a free", false, Next::Free}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto own = context();
        ASSERT_TRUE(own);
        const ContextCensus empty = ContextCensus::take();
        InProcessOutput victim, neighbour;
        ASSERT_TRUE(victim.open(kW, kH) && neighbour.open(kW, kH));
        showSettings(victim);
        render(victim, 0, 4);
        render(neighbour, 0, 1);
        const int made = ContextCensus::take().total();

        auto other = context();
        ASSERT_TRUE(other);
        if (c.underNone)
            EglContext::doneCurrent();
        const ContextCensus otherBefore = ContextCensus::take();
        EXPECT_TRUE(victim.free());
        EXPECT_TRUE(ContextCensus::take() == otherBefore);
        EXPECT_GT(ContextRegistry::abandonedCount(), 0u);

        own->makeCurrent();
        EXPECT_EQ(ContextCensus::take().total(), made) << "nothing went before the plugin ran here";
        InProcessOutput later;
        if (c.next == Next::Frame)
            EXPECT_EQ(neighbour.process(frameTime(1)), ffgl::FF_SUCCESS);
        if (c.next == Next::Instantiation)
            ASSERT_TRUE(later.open(kW, kH));
        if (c.next == Next::Free)
            neighbour.free();
        EXPECT_EQ(ContextRegistry::abandonedCount(), 0u);
        EXPECT_LT(ContextCensus::take().total(), made);

        if (neighbour.instance)
            neighbour.free();
        if (later.instance)
            later.free();
        victim.releaseHostObjects();
        neighbour.releaseHostObjects();
        later.releaseHostObjects();
        EXPECT_TRUE(ContextCensus::take() == empty) << "the plugin left objects in its context";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

}  // namespace

namespace {

// Objects of the share group as GL sees them from one of its contexts: what the group shares
// (textures, buffers, programs; framebuffers where the driver shares them) and what that context
// keeps of its own.
std::string describe(const ContextCensus& c)
{
    return std::to_string(c.textures) + " textures, " + std::to_string(c.buffers) + " buffers, " +
           std::to_string(c.programs) + " programs, " + std::to_string(c.framebuffers) + " framebuffers, " +
           std::to_string(c.vertexArrays) + " vertex arrays";
}

}  // namespace

// A host gives each output a context in one share group and destroys an output's context after
// freeing its instance under another context of the group, or under none; the next output's
// context may come back with the dead one's handle value. Over and over: the group keeps nothing
// of the plugin's, as GL itself counts it in a context of the group that lives on.
TEST_F(SharedContexts, OutputContextsThatDieLeaveNothingOfThePluginInTheirShareGroup)
{
    struct Case {
        const char* what;
        bool freedUnderNone;  // else under the group's living context
    };
    const Case cases[] = {{"freed under a living context of the group", false},
                          {"freed under none, the group's living output renders next", true}};
    ContextRegistry::setHandleSource(sameHandleSource);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto living = context();
        ASSERT_TRUE(living);
        const ContextCensus empty = ContextCensus::take();
        InProcessOutput neighbour;
        if (c.freedUnderNone) {
            // Its programs all built first: what the group holds of it then stays as it is.
            ASSERT_TRUE(neighbour.open(kW, kH));
            for (int frame = 0; frame < kMostSettlingFrames && !neighbour.settled(); ++frame)
                render(neighbour, frame, 1);
            ASSERT_TRUE(neighbour.settled());
        }
        std::optional<ContextCensus> settled;
        for (int cycle = 0; cycle < 3; ++cycle) {
            auto dying = context(living->handle());
            ASSERT_TRUE(dying);
            g_sameHandle.push_back(dying->handle());
            InProcessOutput out;
            ASSERT_TRUE(out.open(kW, kH));
            showSettings(out);
            render(out, 0, 3);
            out.releaseHostObjects();
            if (c.freedUnderNone)
                EglContext::doneCurrent();
            else
                living->makeCurrent();
            EXPECT_TRUE(out.free());
            dying.reset();

            living->makeCurrent();
            if (c.freedUnderNone)
                EXPECT_EQ(neighbour.process(frameTime(cycle + 1)), ffgl::FF_SUCCESS);
            const ContextCensus now = ContextCensus::take();
            if (!settled)
                settled = now;
            EXPECT_TRUE(now == *settled) << "cycle " << cycle << ": " << describe(now) << ", after the first "
                                         << describe(*settled);
        }
        // One more context behind the dead ones' handle: the last dead one is found gone there.
        auto last = context(living->handle());
        ASSERT_TRUE(last);
        g_sameHandle.push_back(last->handle());
        ContextRegistry::current();
        last.reset();
        living->makeCurrent();
        if (neighbour.instance) {
            neighbour.free();
            neighbour.releaseHostObjects();
        }
        const ContextCensus after = ContextCensus::take();
        EXPECT_TRUE(after == empty) << describe(after) << " left, against " << describe(empty);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        g_sameHandle.clear();
    }
}
