// With Amount 0 (and the finishes off) the effect hands its premultiplied input back, whether the
// input texture's storage is the image size or padded beyond it.
#include "media/FrameSource.h"
#include "HostTestSupport.h"
#include "cli/Renderer.h"

namespace hosttest {
namespace {

using host::Image;
using host::InputLayout;

// One parameterised case: a generator called with the case's width and height, whether the input
// texture's storage is exact or padded, and the single size used for both the instance and its
// input.
struct Case {
    const char* name;
    Image (*image)(int, int);
    InputLayout layout;
    int width, height;
};

// Lets googletest print a case by its name rather than by its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Opaque and translucent inputs, each in an exact and a padded storage, in landscape, portrait and
// square sizes.
const Case kCases[] = {
    {"OpaqueExact", opaqueImage, InputLayout::Exact, 40, 24},
    {"OpaquePadded", opaqueImage, InputLayout::Padded, 40, 24},
    {"TranslucentExact", translucentImage, InputLayout::Exact, 24, 40},
    {"TranslucentPadded", translucentImage, InputLayout::Padded, 24, 40},
    {"TranslucentPaddedSquare", translucentImage, InputLayout::Padded, 32, 32},
};

class PassThroughTest : public PluginTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PassThroughTest, OutputEqualsInputOverSeveralFrames)
{
    const Case& c = GetParam();
    host::PluginInstance* instance = makePassThrough(c.width, c.height);
    ASSERT_TRUE(instance);
    const Image input = c.image(c.width, c.height);
    // Checked on the input before any frame is rendered, so a failure here blames the generated
    // image and not the plugin.
    ASSERT_EQ(overbrightPixels(input), 0);
    // Three frames rather than one, so that anything the effect carries over from one frame to the
    // next would also have to leave the picture unchanged.
    for (int frame = 0; frame < 3; ++frame) {
        const Image output = renderFrame(*instance, input, c.layout);
        ASSERT_FALSE(output.empty()) << "process failed on frame " << frame;
        EXPECT_LE(maxDifference(output, input), 1) << "frame " << frame;
    }
    // Confirms that the padded cases really received a storage larger than the image; otherwise
    // they would only repeat the exact ones.
    if (c.layout == InputLayout::Padded) {
        EXPECT_GT(instance->inputTexture().HardwareWidth, instance->inputTexture().Width);
        EXPECT_GT(instance->inputTexture().HardwareHeight, instance->inputTexture().Height);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PassThroughTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class RenderCoreTest : public PluginTest {};

// The reusable rendering core (as the renderer and contact sheets use it) yields every frame.
TEST_F(RenderCoreTest, RenderFramesHandsBackEachInputFrame)
{
    const Image input = translucentImage(32, 24);
    host::StillSource source(input, 4);
    host::RenderSettings settings;
    settings.width = 32;
    settings.height = 24;
    settings.layout = InputLayout::Padded;
    // Maps each pass-through setting from its name to the index that the rendering core takes.
    for (const NamedValue& p : kPassThrough)
        settings.params.push_back({plugin().findParam(p.name)->index, p.value});
    std::string error;
    const std::vector<Image> frames = host::renderFrames(plugin(), source, settings, &error);
    // The source holds one still for four frames, so exactly four images must come back; the error
    // explains any shortfall.
    ASSERT_EQ(frames.size(), 4u) << error;
    for (const Image& frame : frames)
        EXPECT_LE(maxDifference(frame, input), 1);
}

}  // namespace
}  // namespace hosttest
