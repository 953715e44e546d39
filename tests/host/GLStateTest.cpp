// The plugin hands the GL context back as it found it: the host's separate draw and read
// framebuffers, its viewport and scissor, and the default state the FFGL contract fixes.
#include "GLStateSupport.h"

namespace hosttest {
namespace {

using GLStateTest = HostStateTest<kZedoDovoPath>;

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
