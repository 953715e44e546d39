// Debris as a host sees it, through plugMain on the built-in clip: "Auto" is "Digital" for this
// effect, frames with debris are valid and show the effect, extreme controls are harmless, and a
// debris frame gives the GL state and its objects back.
#include <cfloat>

#include "media/GeneratedClip.h"
#include "HostTestSupport.h"

namespace hosttest {
namespace {

constexpr int kW = 128, kH = 72;
constexpr float kAuto = 1.0f, kDigital = 11.0f, kNone = 0.0f;

class DebrisHost : public PluginTest {
protected:
    host::PluginInstance* make(float material, std::initializer_list<NamedValue> more = {})
    {
        host::PluginInstance* instance = makeInstance(kW, kH);
        if (!instance)
            return nullptr;
        for (const NamedValue& s : {NamedValue{"Material", material}, NamedValue{"Debris", 1.0f},
                                    NamedValue{"Scope", 1.0f}})
            EXPECT_TRUE(instance->setParam(s.name, s.value)) << s.name;
        for (const NamedValue& s : more)
            EXPECT_TRUE(instance->setParam(s.name, s.value)) << s.name;
        return instance;
    }

    // Frame i of the built-in clip at 30 fps: the figure walks.
    static host::Image clip(int i) { return host::GeneratedClip::render(kW, kH, 0.5 + i / 30.0); }

    // Frame i of the clip through an instance, at the clip's own time (instances compared frame
    // by frame see the same clock).
    static host::Image play(host::PluginInstance& instance, int i)
    {
        host::Image out;
        if (!instance.setTime(0.5 + i / 30.0) || !instance.processFrame(clip(i), &out))
            return host::Image();
        return out;
    }
};

// Names of GL objects alive in this context (the plugin's and the host's).
int liveGLNames()
{
    int count = 0;
    for (GLuint name = 1; name < 4096; ++name)
        count += glIsTexture(name) + glIsFramebuffer(name) + glIsProgram(name) + glIsShader(name) +
                 glIsVertexArray(name) + glIsBuffer(name);
    return count;
}

int agreeingPixels(const host::Image& a, const host::Image& b)
{
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 4; ++c)
            d = std::max(d, std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])));
        count += d <= 2;
    }
    return count;
}

int visiblePixels(const host::Image& image)
{
    int count = 0;
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        count += image.pixels[i] > 0;
    return count;
}

}  // namespace

TEST_F(DebrisHost, AutoIsDigitalForZedoDovo)
{
    host::PluginInstance* automatic = make(kAuto);
    host::PluginInstance* digital = make(kDigital);
    ASSERT_TRUE(automatic && digital);
    for (int i = 0; i < 24; ++i) {
        const host::Image a = play(*automatic, i);
        const host::Image d = play(*digital, i);
        ASSERT_FALSE(a.empty() || d.empty());
        ASSERT_EQ(maxDifference(a, d), 0) << "frame " << i;
    }
}

TEST_F(DebrisHost, FramesWithDebrisShowTheEffectAndAreValidPremultiplied)
{
    host::PluginInstance* plain = make(kNone);
    host::PluginInstance* withDebris = make(kDigital);
    ASSERT_TRUE(plain && withDebris);
    // Debris starts once its programs are built, one step a frame (the specialised form of the
    // settings first): some twenty frames on.
    int framesWithPieces = 0;
    for (int i = 0; i < 45; ++i) {
        const host::Image expected = play(*plain, i);
        const host::Image out = play(*withDebris, i);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(overbrightPixels(out), 0) << "frame " << i;
        EXPECT_GE(visiblePixels(out), visiblePixels(expected)) << "frame " << i << ": nothing goes missing";
        EXPECT_GT(agreeingPixels(out, expected), kW * kH * 9 / 10) << "frame " << i << ": the effect shows";
        framesWithPieces += maxDifference(out, expected) > 0;
    }
    EXPECT_GT(framesWithPieces, 5) << "pieces break off the walking figure";
}

TEST_F(DebrisHost, ExtremeDebrisControlsKeepFramesValid)
{
    host::PluginInstance* instance = make(kDigital);
    ASSERT_TRUE(instance);
    const NamedValue extremes[] = {
        {"Debris", FLT_MAX}, {"Collide", -1e30f}, {"Ground", FLT_MAX}, {"Debris", 0.0011f},
        {"Collide", 1.0f},   {"Ground", 0.0f},    {"Debris", 1.0f},    {"Material", 11.9f},
        {"Material", -0.4f}, {"Material", 1e30f}, {"Material", 1.6f},  {"Material", 8.0f},
    };
    int i = 0;
    for (const NamedValue& e : extremes) {
        SCOPED_TRACE(std::string(e.name) + " = " + std::to_string(e.value));
        instance->setParam(e.name, e.value);
        for (int k = 0; k < 4; ++k, ++i) {
            const host::Image out = play(*instance, i);
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(overbrightPixels(out), 0);
        }
    }
}

TEST_F(DebrisHost, SteadyFramesMakeNoGLObjectsAndDeinstantiateFreesThemAll)
{
    const int before = liveGLNames();
    host::PluginInstance* instance = make(kDigital, {{"Render_Scale", 3.0f}});
    ASSERT_TRUE(instance);
    // Until every program the instance asked for is built (two steps each, one a frame).
    constexpr int kArrival = 2 * (16 + 16) + 2;
    for (int i = 0; i < kArrival; ++i)
        ASSERT_FALSE(play(*instance, i).empty());
    const int settled = liveGLNames();
    for (int i = kArrival; i < kArrival + 7; ++i)
        ASSERT_FALSE(play(*instance, i).empty());
    EXPECT_EQ(liveGLNames(), settled) << "a steady frame makes and deletes nothing";
    instance->release();
    EXPECT_EQ(liveGLNames(), before);
}

}  // namespace hosttest
