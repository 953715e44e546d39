// The plugin hands the GL context back as it found it: the host's separate draw and read
// framebuffers, its viewport and scissor, and the default state the FFGL contract fixes.
#include <array>

#include "HostTestSupport.h"

namespace hosttest {
namespace {

struct IntegerState {
    const char* name;
    GLenum pname;
};

const IntegerState kIntegers[] = {
    {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING},
    {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING},
    {"program", GL_CURRENT_PROGRAM},
    {"active texture", GL_ACTIVE_TEXTURE},
    {"vertex array", GL_VERTEX_ARRAY_BINDING},
    {"array buffer", GL_ARRAY_BUFFER_BINDING},
    {"uniform buffer", GL_UNIFORM_BUFFER_BINDING},
    {"pixel pack buffer", GL_PIXEL_PACK_BUFFER_BINDING},
    {"pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING},
    {"blend src rgb", GL_BLEND_SRC_RGB},
    {"blend src alpha", GL_BLEND_SRC_ALPHA},
    {"blend dst rgb", GL_BLEND_DST_RGB},
    {"blend dst alpha", GL_BLEND_DST_ALPHA},
    {"blend equation rgb", GL_BLEND_EQUATION_RGB},
    {"blend equation alpha", GL_BLEND_EQUATION_ALPHA},
    {"depth func", GL_DEPTH_FUNC},
    {"depth mask", GL_DEPTH_WRITEMASK},
    {"front face", GL_FRONT_FACE},
};

struct Capability {
    const char* name;
    GLenum cap;
};

const Capability kCapabilities[] = {
    {"blend", GL_BLEND}, {"depth test", GL_DEPTH_TEST}, {"cull face", GL_CULL_FACE},
    {"scissor test", GL_SCISSOR_TEST}, {"stencil test", GL_STENCIL_TEST},
};

constexpr int kTextureUnits = 16;

struct Snapshot {
    std::vector<GLint> integers;
    std::vector<GLboolean> capabilities;
    std::array<GLint, 4> viewport{}, scissor{};
    std::array<GLboolean, 4> colourMask{};
    std::vector<GLint> textures;  // GL_TEXTURE_BINDING_2D per unit

    static Snapshot take()
    {
        Snapshot s;
        for (const IntegerState& i : kIntegers) {
            GLint v = 0;
            glGetIntegerv(i.pname, &v);
            s.integers.push_back(v);
        }
        for (const Capability& c : kCapabilities)
            s.capabilities.push_back(glIsEnabled(c.cap));
        glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        glGetIntegerv(GL_SCISSOR_BOX, s.scissor.data());
        glGetBooleanv(GL_COLOR_WRITEMASK, s.colourMask.data());
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        for (int unit = 0; unit < kTextureUnits; ++unit) {
            GLint texture = 0;
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
            s.textures.push_back(texture);
        }
        glActiveTexture(static_cast<GLenum>(active));
        return s;
    }
};

void expectSame(const Snapshot& before, const Snapshot& after, const char* when)
{
    SCOPED_TRACE(when);
    for (size_t i = 0; i < std::size(kIntegers); ++i)
        EXPECT_EQ(after.integers[i], before.integers[i]) << kIntegers[i].name;
    for (size_t i = 0; i < std::size(kCapabilities); ++i)
        EXPECT_EQ(after.capabilities[i], before.capabilities[i]) << kCapabilities[i].name;
    EXPECT_EQ(after.viewport, before.viewport);
    EXPECT_EQ(after.scissor, before.scissor);
    EXPECT_EQ(after.colourMask, before.colourMask);
    for (int unit = 0; unit < kTextureUnits; ++unit)
        EXPECT_EQ(after.textures[unit], 0) << "texture unit " << unit;
}

class GLStateTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(readColour_.create(8, 8));
        ASSERT_TRUE(readFramebuffer_.create(readColour_));
    }

    void TearDown() override
    {
        readFramebuffer_.release();
        readColour_.release();
        PluginTest::TearDown();
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // The host's side before a plugin call: draw into the instance's framebuffer, read from
    // another one, the instance viewport, scissor on with a box that clips nothing.
    void bindHostState(GLuint drawFramebuffer, int width, int height)
    {
        GLint maxDims[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxDims);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_.name());
        glViewport(0, 0, width, height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, maxDims[0], maxDims[1]);
    }

    FFUInt32 processRaw(FFInstanceID handle, const host::PluginInstance& host)
    {
        const host::SingleInputFrame frame(host.inputTexture(), host.hostFramebuffer());
        return plugin().callWith(ffgl::FF_PROCESS_OPENGL, &frame.frame, handle);
    }

    host::GLTexture readColour_;
    host::GLFramebuffer readFramebuffer_;
};

TEST_F(GLStateTest, ProcessRestoresHostState)
{
    host::PluginInstance* instance = makePassThrough(32, 24);
    ASSERT_TRUE(instance);
    const host::Image input = translucentImage(32, 24);
    for (host::InputLayout layout : {host::InputLayout::Exact, host::InputLayout::Padded}) {
        ASSERT_TRUE(instance->uploadInput(input, layout));
        for (int frame = 0; frame < 2; ++frame) {  // the first frame builds resources lazily
            instance->setTime(frame / 60.0);
            bindHostState(instance->hostFramebuffer(), 32, 24);
            const Snapshot before = Snapshot::take();
            ASSERT_EQ(processRaw(instance->handle(), *instance), ffgl::FF_SUCCESS);
            expectSame(before, Snapshot::take(), layout == host::InputLayout::Exact ? "exact input" : "padded input");
        }
        EXPECT_LE(maxDifference(instance->readOutput(), input), 1);
    }
}

// Every path of the frame: the stabilisation and motion history passes, Studio 3D, the
// render-scale target with its upscale, and the debris block.
TEST_F(GLStateTest, ProcessRestoresHostStateOnEveryPath)
{
    const struct {
        const char* what;
        std::vector<NamedValue> settings;
    } cases[] = {
        {"person, motion, Studio 3D", {{"Scope", 1.0f}, {"Motion_Mode", 1.0f}, {"Studio_3D", 1.0f}}},
        {"half render scale", {{"Render_Scale", 3.0f}}},
        {"debris", {{"Scope", 1.0f}, {"Material", 11.0f}, {"Debris", 1.0f}}},
        {"debris at half render scale", {{"Scope", 1.0f}, {"Material", 7.0f}, {"Debris", 1.0f}, {"Render_Scale", 3.0f}}},
    };
    const host::Image input = translucentImage(32, 24);
    for (const auto& c : cases) {
        host::PluginInstance* instance = makeInstance(32, 24);
        ASSERT_TRUE(instance);
        for (const NamedValue& s : c.settings)
            ASSERT_TRUE(instance->setParam(s.name, s.value)) << s.name;
        ASSERT_TRUE(instance->uploadInput(input));
        for (int frame = 0; frame < 3; ++frame) {
            instance->setTime(frame / 60.0);
            bindHostState(instance->hostFramebuffer(), 32, 24);
            const Snapshot before = Snapshot::take();
            ASSERT_EQ(processRaw(instance->handle(), *instance), ffgl::FF_SUCCESS) << c.what;
            expectSame(before, Snapshot::take(), c.what);
        }
    }
}

// A raw instance's whole life, drawing into the framebuffer and input of a host-made one.
TEST_F(GLStateTest, InstantiateAndDeinstantiateRestoreHostState)
{
    host::PluginInstance* host = makeInstance(16, 16);
    ASSERT_TRUE(host);
    ASSERT_TRUE(host->uploadInput(translucentImage(16, 16)));
    bindHostState(host->hostFramebuffer(), 16, 16);
    const Snapshot before = Snapshot::take();
    const FFGLViewportStruct viewport{0, 0, 16, 16};
    const FFMixed handle = plugin().call(ffgl::FF_INSTANTIATE_GL, host::mixedPointer(&viewport));
    ASSERT_FALSE(host::isFailPointer(handle));
    expectSame(before, Snapshot::take(), "instantiate");
    EXPECT_EQ(processRaw(handle.PointerValue, *host), ffgl::FF_SUCCESS);
    expectSame(before, Snapshot::take(), "first frame");
    EXPECT_EQ(plugin().callUInt(ffgl::FF_DEINSTANTIATE_GL, 0, handle.PointerValue), ffgl::FF_SUCCESS);
    expectSame(before, Snapshot::take(), "de-instantiate");
}

}  // namespace
}  // namespace hosttest
