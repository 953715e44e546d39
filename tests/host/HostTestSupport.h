#pragma once
// Shared by the host-level tests: a built plugin library (ZedoDovo, or the EchoTrail example)
// loaded once per test suite exactly as a host loads it, instances that are released at the end of each test, premultiplied test images and
// pixel comparisons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plugin/FFGLCall.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginLibrary.h"
#include "support/GLTestSupport.h"

namespace hosttest {

// The plugin runs on the host clock in these tests (it reads the switch once per process, before
// the first frame), so every frame is a pure function of the host time and the parameters.
inline const int kHostClockSwitch = setenv("FX_DEMO_CLOCK", "1", 1);

// The settings under which the effect hands its input back unchanged (re-premultiplied).
struct NamedValue {
    const char* name;
    float value;
};
constexpr NamedValue kPassThrough[] = {{"Amount", 0.0f}, {"Studio_3D", 0.0f}, {"Volume_3D", 0.0f}, {"Mix", 1.0f}};

// A named set of parameter values, for tests that run once per set.
struct SettingsCase {
    const char* name;
    std::vector<NamedValue> settings;
};
inline void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
inline std::string settingsCaseName(const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; }

// Premultiplied test images, top row first. Opaque: colour gradients with a few pixels at 240
// alpha. Translucent: alpha from 0 to 255 across the image, colour premultiplied into it.
inline host::Image opaqueImage(int w, int h)
{
    host::Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixel(x, y);
            const int a = (x + y) % 7 == 0 ? 240 : 255;
            p[0] = static_cast<uint8_t>(x * a / std::max(1, w - 1));
            p[1] = static_cast<uint8_t>(y * a / std::max(1, h - 1));
            p[2] = static_cast<uint8_t>(((x * 37 + y * 11) % 256) * a / 255);
            p[3] = static_cast<uint8_t>(a);
        }
    return image;
}

inline host::Image translucentImage(int w, int h)
{
    host::Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<uint8_t>(200 - y * 150 / std::max(1, h - 1));
            p[1] = static_cast<uint8_t>((x * 53 + y * 29) % 256);
            p[2] = static_cast<uint8_t>(40 + x * 200 / std::max(1, w - 1));
            p[3] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
        }
    host::premultiply(image);
    return image;
}

// Largest difference of any channel, or 256 when the sizes differ.
inline int maxDifference(const host::Image& a, const host::Image& b)
{
    if (a.width != b.width || a.height != b.height)
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i])));
    return worst;
}

// Number of pixels whose colour exceeds their alpha (invalid premultiplied values).
inline int overbrightPixels(const host::Image& image)
{
    int count = 0;
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        count += std::max({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]}) > image.pixels[i + 3];
    return count;
}

inline constexpr char kZedoDovoPath[] = ZD_PLUGIN_PATH;
inline constexpr char kExamplePath[] = ZD_EXAMPLE_PLUGIN_PATH;

template <const char* LibraryPath>
class LibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library() = host::PluginLibrary::load(LibraryPath, &loadError());
    }

    static void TearDownTestSuite()
    {
        if (library())
            library()->unload();
        library().reset();
    }

    void SetUp() override
    {
        ZD_REQUIRE_GL();
        ASSERT_TRUE(library()) << "cannot load " << LibraryPath << ": " << loadError();
    }

    void TearDown() override
    {
        for (auto& instance : instances_)
            instance->release();
        instances_.clear();
    }

    static host::PluginLibrary& plugin() { return *library(); }

    // A new instance (released when the test ends); nullptr, with a test failure, if it cannot be made.
    host::PluginInstance* makeInstance(int width, int height)
    {
        std::string error;
        auto instance = host::PluginInstance::create(plugin(), width, height, &error);
        EXPECT_TRUE(instance) << error;
        if (!instance)
            return nullptr;
        instances_.push_back(std::move(instance));
        return instances_.back().get();
    }

    // An instance set up to hand its input back.
    host::PluginInstance* makePassThrough(int width, int height)
    {
        host::PluginInstance* instance = makeInstance(width, height);
        if (instance)
            for (const NamedValue& p : kPassThrough)
                EXPECT_TRUE(instance->setParam(p.name, p.value)) << p.name;
        return instance;
    }

    // One host frame: time, beat, upload, process, read back. Empty image on failure.
    host::Image renderFrame(host::PluginInstance& instance, const host::Image& input,
                            host::InputLayout layout = host::InputLayout::Exact)
    {
        frameTime_ += 1.0 / 60.0;
        instance.setTime(frameTime_);
        instance.setBeat(120.0f, static_cast<float>(frameTime_ / 2.0 - static_cast<int>(frameTime_ / 2.0)));
        host::Image output;
        if (!instance.processFrame(input, &output, layout))
            return host::Image();
        return output;
    }

    // The instance still hands a frame back unchanged.
    void expectStillPassesThrough(host::PluginInstance& instance)
    {
        const host::Image input = translucentImage(instance.width(), instance.height());
        const host::Image output = renderFrame(instance, input);
        ASSERT_FALSE(output.empty()) << "process failed";
        EXPECT_LE(maxDifference(output, input), 1);
    }

private:
    static std::unique_ptr<host::PluginLibrary>& library()
    {
        static std::unique_ptr<host::PluginLibrary> l;
        return l;
    }
    static std::string& loadError()
    {
        static std::string e;
        return e;
    }

    std::vector<std::unique_ptr<host::PluginInstance>> instances_;
    double frameTime_ = 0;
};

using PluginTest = LibraryTest<kZedoDovoPath>;
using ExamplePluginTest = LibraryTest<kExamplePath>;

}  // namespace hosttest
