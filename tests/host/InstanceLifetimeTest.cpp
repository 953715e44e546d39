// The built plugin through plugMain, with a host's interface thread calling on a layer whose
// instance the render thread makes and frees over and over: every call completes on a live
// instance or fails cleanly, and a freed handle stays refused for every instance code.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "gl/GLContext.h"
#include "HostTestSupport.h"
#include "ffgl/ProgramsSettled.h"
#include "support/InstanceLifetime.h"

namespace hosttest {
namespace {

constexpr int kCycles = 16;

class InstanceLifetime : public PluginTest {
protected:
    FFMixed call(FFUInt32 code, FFMixed input, FFInstanceID instance) { return plugin().call(code, input, instance); }
    FFUInt32 amountIndex() { return static_cast<FFUInt32>(plugin().findParam("Amount") - plugin().params().data()); }
};

TEST_F(InstanceLifetime, InterfaceCallsMeetFreesOnTheRenderThread)
{
    std::atomic<void*> published{nullptr};
    std::atomic<bool> rendering{true};
    std::atomic<int> failures{0};
    zdtest::StartLine start(2);
    std::thread render([&] {
        std::string error;
        auto context = host::GLContext::create(&error);
        // Another layer lives throughout, so that the cycles build no programs.
        auto other = context ? host::PluginInstance::create(plugin(), 32, 18, &error) : nullptr;
        start.arriveAndWait();
        if (!other) {
            ADD_FAILURE() << error;
            rendering = false;
            return;
        }
        const host::Image input = translucentImage(48, 27);
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            auto layer = host::PluginInstance::create(plugin(), 48, 27, &error);
            if (!layer) {
                ++failures;
                break;
            }
            published = layer->handle();  // stays published after the free, as an interface may hold it
            host::Image output;
            failures += layer->processFrame(input, &output) ? 0 : 1;
            layer->release();
        }
        other->release();
        rendering = false;
    });
    const zdtest::InterfaceCalls seen = zdtest::runInterfaceThread(
        [this](FFUInt32 code, FFMixed input, FFInstanceID instance) { return call(code, input, instance); },
        amountIndex(), published, rendering, start);
    render.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(seen.answered, 0) << "the interface never reached a live instance";
    EXPECT_EQ(seen.wrong, "") << "a display text that no value set gives";
}

// Every instance code on a handle that was freed: the failure value, or NULL for the pointer answers.
TEST_F(InstanceLifetime, AFreedHandleIsRefusedByEveryInstanceCode)
{
    std::string error;
    auto instance = host::PluginInstance::create(plugin(), 32, 18, &error);
    ASSERT_TRUE(instance) << error;
    const FFInstanceID freed = instance->handle();
    instance->release();

    double time = 1.0;
    SetParameterStruct set{amountIndex(), {}};
    char text[32] = {};
    GetStringStruct displayName{amountIndex(), {text, sizeof text}};
    FFGLViewportStruct viewport{0, 0, 32, 18};
    struct Case {
        FFUInt32 code;
        FFMixed input;
        bool pointerAnswer;
    };
    const Case cases[] = {
        {ffgl::FF_SET_PARAMETER, host::mixedPointer(&set), false},
        {ffgl::FF_GET_PARAMETER, host::mixedUInt(amountIndex()), false},
        {ffgl::FF_GET_PARAMETER_DISPLAY, host::mixedUInt(amountIndex()), true},
        {ffgl::FF_GET_PARAM_DISPLAY_NAME, host::mixedPointer(&displayName), false},
        {ffgl::FF_SET_TIME, host::mixedPointer(&time), false},
        {ffgl::FF_RESIZE, host::mixedPointer(&viewport), false},
        {ffgl::FF_PROCESS_OPENGL, host::mixedPointer(nullptr), false},
        {ffgl::kGetProgramsSettled, host::mixedUInt(0), false},
        {ffgl::FF_DEINSTANTIATE_GL, host::mixedPointer(nullptr), false},
    };
    for (const Case& c : cases) {
        const FFMixed answer = call(c.code, c.input, freed);
        if (c.pointerAnswer)
            EXPECT_EQ(answer.PointerValue, nullptr) << "code " << c.code;
        else
            EXPECT_EQ(answer.UIntValue & 0xFFFFFFFFu, ffgl::FF_FAIL) << "code " << c.code;
    }
}

}  // namespace
}  // namespace hosttest
