// An input texture whose storage is larger than its image (padding that a host leaves beyond it)
// must not show: every pass of both plugins reads the image only, also where an output larger
// than the input samples its outermost half texels, and where an effect's taps reach past the
// image's edge. Each frame goes through three instances: one with an exact texture, two with the
// same image in a padded storage, once padded with opaque magenta and once with clear black.
#include <cmath>

#include "gl/HostGL.h"
#include "HostTestSupport.h"

namespace hosttest {
namespace {

constexpr int kInputWidth = 39, kInputHeight = 23;  // odd: a scaled copy straddles the edge
constexpr int kStorageWidth = 64, kStorageHeight = 32;
constexpr int kFrames = 6;
constexpr uint8_t kMagenta[4] = {255, 0, 255, 255};
constexpr uint8_t kClear[4] = {0, 0, 0, 0};

// A keyed figure moving along the image's top edge towards its right edge, premultiplied.
host::Image figureAt(int frame)
{
    host::Image image(kInputWidth, kInputHeight);
    const float cx = 23.0f + 2.0f * frame, cy = 6.0f, radius = 6.0f;
    for (int y = 0; y < kInputHeight; ++y)
        for (int x = 0; x < kInputWidth; ++x) {
            const float a = std::clamp(radius - std::hypot(x + 0.5f - cx, y + 0.5f - cy) + 0.5f, 0.0f, 1.0f);
            uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<uint8_t>(std::lround(230 * a));
            p[1] = static_cast<uint8_t>(std::lround(140 * a));
            p[2] = static_cast<uint8_t>(std::lround(40 * a));
            p[3] = static_cast<uint8_t>(std::lround(255 * a));
        }
    return image;
}

// One frame of `image` in a padded storage filled with `padding`.
host::Image processPadded(host::PluginInstance& instance, const host::Image& image, const uint8_t padding[4])
{
    host::GLTexture storage;
    EXPECT_TRUE(storage.create(kStorageWidth, kStorageHeight));
    storage.fill(padding);
    storage.upload(image);
    const FFGLTextureStruct record{kInputWidth, kInputHeight, kStorageWidth, kStorageHeight, storage.name()};
    const bool processed = instance.process(record);
    storage.release();
    return processed ? instance.readOutput() : host::Image();
}

// Outputs about twice the input or more: edge pixels sample the image's outermost half texels.
template <class Fixture>
void expectPaddingNeverShows(Fixture& test, const std::vector<NamedValue>& settings, bool sameAsExact,
                             int outputWidth = 80, int outputHeight = 48)
{
    host::PluginInstance* exact = test.makeInstance(outputWidth, outputHeight);
    host::PluginInstance* magenta = test.makeInstance(outputWidth, outputHeight);
    host::PluginInstance* clear = test.makeInstance(outputWidth, outputHeight);
    ASSERT_TRUE(exact && magenta && clear);
    for (host::PluginInstance* instance : {exact, magenta, clear})
        for (const NamedValue& s : settings)
            ASSERT_TRUE(instance->setParam(s.name, s.value)) << s.name;
    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        for (host::PluginInstance* instance : {exact, magenta, clear})
            instance->setTime(frame / 30.0);
        const host::Image image = figureAt(frame);
        host::Image fromExact;
        ASSERT_TRUE(exact->processFrame(image, &fromExact));
        const host::Image fromMagenta = processPadded(*magenta, image, kMagenta);
        const host::Image fromClear = processPadded(*clear, image, kClear);
        ASSERT_FALSE(fromMagenta.empty() || fromClear.empty());
        EXPECT_LE(maxDifference(fromMagenta, fromClear), 1) << "the padding's colour shows";
        if (sameAsExact)
            EXPECT_LE(maxDifference(fromMagenta, fromExact), 1) << "a padded input looks different";
    }
}

class ZedoDovoPadding : public PluginTest {
public:
    using PluginTest::makeInstance;
};
class EchoTrailPadding : public ExamplePluginTest {
public:
    using ExamplePluginTest::makeInstance;
};

TEST_F(ZedoDovoPadding, EveryPassReadsTheImageOnly)
{
    // Without edge smoothing every pass reads the host's texture: the analysis fields (Person
    // scope keys on alpha), Studio 3D's lighting and shadow taps, the glitch's own reads and the
    // inertia shift.
    expectPaddingNeverShows(*this,
                            {{"Edge_Smooth", 0.0f}, {"Amount", 1.0f}, {"Smear", 1.0f}, {"Scope", 1.0f},
                             {"Studio_3D", 1.0f}, {"Inertia", 2.0f}},
                            true);
}

TEST_F(ZedoDovoPadding, TheStabilisedCopyAndTheMotionHistoryReadTheImageOnly)
{
    // Edge smoothing and motion: the passes read the stabilised copy of the whole storage, the
    // reveal reads the motion history made from it.
    expectPaddingNeverShows(*this, {{"Scope", 1.0f}, {"Motion_Mode", 1.0f}, {"Motion", 0.5f}, {"Inertia", 2.0f}},
                            true);
}

TEST_F(ZedoDovoPadding, EveryPassReadsTheImageOnlyAtHalfScale)
{
    // The stabilised copy then covers the whole storage at the scaled size, which leaves the image
    // fewer texels than an exact texture gets: the same as exact cannot be asked, no padding can.
    expectPaddingNeverShows(*this, {{"Scope", 1.0f}, {"Motion_Mode", 1.0f}, {"Motion", 0.5f}, {"Render_Scale", 3.0f}},
                            false);
}

TEST_F(EchoTrailPadding, EveryPassReadsTheImageOnly)
{
    // The pre-pass blur reaches past the edge, the echoes copy the input (at half the output, so
    // larger than the image here), the trail grows from the pre-pass; once on the host's texture,
    // once on the stabilised copy.
    for (float edgeSmooth : {0.0f, 0.8f}) {
        SCOPED_TRACE(edgeSmooth);
        expectPaddingNeverShows(*this,
                                {{"Edge_Smooth", edgeSmooth}, {"Glow", 1.0f}, {"Trail", 1.0f}, {"Echoes", 1.0f},
                                 {"Delay", 0.0f}},
                                true, 160, 96);
    }
}

}  // namespace
}  // namespace hosttest
