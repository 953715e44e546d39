// Hosts that drive several outputs juggle GL contexts and sometimes get it wrong: a frame or a free
// under another context, or under none. The plugin works only in an instance's own context and
// never touches another context's objects. (A new context behind a dead one's handle value is
// shown in the GL tests, which can stand in for such a host.)
#include <memory>

#include "gl/GLContext.h"
#include "HostTestSupport.h"

namespace hosttest {
namespace {

constexpr int kW = 32, kH = 24;

struct HostBindings {
    GLint program = 0, activeUnit = 0, texture0 = 0, drawFramebuffer = 0, readFramebuffer = 0, vertexArray = 0;
    bool operator==(const HostBindings& o) const
    {
        return program == o.program && activeUnit == o.activeUnit && texture0 == o.texture0 &&
               drawFramebuffer == o.drawFramebuffer && readFramebuffer == o.readFramebuffer &&
               vertexArray == o.vertexArray;
    }
};

HostBindings readBindings()
{
    HostBindings b;
    // The saved active unit is read first, because the next step switches to unit 0 and this value
    // is what puts it back.
    glGetIntegerv(GL_CURRENT_PROGRAM, &b.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &b.activeUnit);
    // Reading unit 0's 2D binding needs unit 0 active; restoring the saved unit afterwards keeps
    // the read from changing the state it compares.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &b.texture0);
    glActiveTexture(static_cast<GLenum>(b.activeUnit));
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &b.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &b.readFramebuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &b.vertexArray);
    return b;
}

// Objects a context keeps for itself, with names low enough to collide with the plugin's.
struct ContextObjects {
    std::vector<GLuint> textures, framebuffers, programs;

    // Binding each generated name once turns it into an object, so glIsTexture and glIsFramebuffer
    // report it alive; a name that was only generated would not count. Programs are appended, so
    // after one call all three vectors hold count entries.
    void make(int count)
    {
        textures.resize(static_cast<size_t>(count));
        framebuffers.resize(static_cast<size_t>(count));
        glGenTextures(count, textures.data());
        glGenFramebuffers(count, framebuffers.data());
        for (int i = 0; i < count; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures[static_cast<size_t>(i)]);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[static_cast<size_t>(i)]);
            programs.push_back(glCreateProgram());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Walks index i across all three vectors, so it relies on programs being at least as long as
    // textures, which make() gives.
    bool allAlive() const
    {
        for (size_t i = 0; i < textures.size(); ++i)
            if (!glIsTexture(textures[i]) || !glIsFramebuffer(framebuffers[i]) || !glIsProgram(programs[i]))
                return false;
        return true;
    }
    // Deletes in whatever context is current, so call it while the context that made the objects
    // is current. Resetting to empty means a second call deletes nothing.
    void release()
    {
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
        for (GLuint p : programs)
            glDeleteProgram(p);
        *this = {};
    }
};

// Smooth enough that the half-scale upscale keeps it within a few levels.
host::Image smoothImage()
{
    // No colour channel ever exceeds alpha, so the image is valid premultiplied: 60+5x peaks at
    // 215 and 200-6y stays at or above 62. At x=0, y=0 this gives a=128 and RGB 30, 100, 42.
    host::Image image(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = image.pixel(x, y);
            const int a = 128 + 4 * x;
            p[0] = static_cast<uint8_t>(a * (60 + 5 * x) / 255);
            p[1] = static_cast<uint8_t>(a * (200 - 6 * y) / 255);
            p[2] = static_cast<uint8_t>(a / 3);
            p[3] = static_cast<uint8_t>(a);
        }
    return image;
}

class ContextJuggling : public PluginTest {
protected:
    std::unique_ptr<host::GLContext> makeContext()
    {
        std::string error;
        auto context = host::GLContext::create(&error);
        // EXPECT rather than ASSERT, because this helper returns a value; callers assert on the
        // result.
        EXPECT_TRUE(context) << error;
        return context;
    }
    void backToTestContext() { ASSERT_TRUE(zdtest::ensureGLContext()); }

    // Half scale, so the pooled render-scale target is in play too.
    host::PluginInstance* makeScaled()
    {
        host::PluginInstance* instance = makePassThrough(kW, kH);
        if (instance)
            EXPECT_TRUE(instance->setParam("Render_Scale", 3.0f));
        return instance;
    }

    void expectRendersItsInput(host::PluginInstance& instance, int frames = 3)
    {
        const host::Image input = smoothImage();
        for (int i = 0; i < frames; ++i) {
            const host::Image output = renderFrame(instance, input);
            // The tolerance of 8 levels allows for the half-scale render being upscaled again.
            ASSERT_FALSE(output.empty()) << "frame " << i;
            EXPECT_LE(maxDifference(output, input), 8) << "frame " << i;
        }
        // Catches any GL error left in the current context by the frames.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

TEST_F(ContextJuggling, AFrameUnderAnotherContextFailsAndTouchesNothingThere)
{
    host::PluginInstance* instance = makeScaled();
    ASSERT_TRUE(instance);
    expectRendersItsInput(*instance);
    // The input is uploaded while the test context is current, so its texture belongs there and
    // not to the context made next.
    ASSERT_TRUE(instance->uploadInput(smoothImage()));
    const FFGLTextureStruct input = instance->inputTexture();

    auto other = makeContext();
    ASSERT_TRUE(other);
    // Drains errors already pending, so the check after the call sees only errors raised by that
    // call.
    while (glGetError() != GL_NO_ERROR) {
    }
    const HostBindings before = readBindings();
    const host::SingleInputFrame frame(input, 0);
    // The instance's own context is not current, so the call must refuse to render.
    EXPECT_NE(plugin().callWith(ffgl::FF_PROCESS_OPENGL, &frame.frame, instance->handle()), ffgl::FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(readBindings() == before);

    // The other context goes first; the test context is then made current again to show the
    // instance still renders.
    other.reset();
    backToTestContext();
    expectRendersItsInput(*instance);
}

TEST_F(ContextJuggling, AFreeUnderAnotherContextDeletesNothingThereAndLeavesBothWorking)
{
    host::PluginInstance* victim = makeScaled();
    ASSERT_TRUE(victim);
    expectRendersItsInput(*victim);

    auto other = makeContext();
    ASSERT_TRUE(other);
    ContextObjects own;
    // 64 low names, likely the same values the plugin's instances use, so a free that deleted by
    // name in the wrong context would hit them.
    own.make(64);
    // Created while the other context is current, so the neighbour's objects live there, beside
    // own.
    host::PluginInstance* neighbour = makeScaled();
    ASSERT_TRUE(neighbour);
    expectRendersItsInput(*neighbour);

    victim->abandon();  // code 19 with the other context current
    EXPECT_TRUE(own.allAlive()) << "the free deleted the other context's objects";
    expectRendersItsInput(*neighbour, 4);
    // Both are released while the other context is still current, before it is destroyed.
    own.release();
    neighbour->release();

    other.reset();
    backToTestContext();
    host::PluginInstance* fresh = makeScaled();
    ASSERT_TRUE(fresh);
    expectRendersItsInput(*fresh);
}

TEST_F(ContextJuggling, AFreeWithoutAnyContextSucceedsAndTheContextStaysUsable)
{
    host::PluginInstance* victim = makeScaled();
    ASSERT_TRUE(victim);
    expectRendersItsInput(*victim);
    auto other = makeContext();  // current now
    ASSERT_TRUE(other);
    // Leaves no context current at all, so the free below runs without one.
    other->doneCurrent();
    victim->abandon();
    backToTestContext();
    host::PluginInstance* fresh = makeScaled();
    ASSERT_TRUE(fresh);
    expectRendersItsInput(*fresh);
    other.reset();
}

}  // namespace
}  // namespace hosttest
