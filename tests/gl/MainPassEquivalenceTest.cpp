// The main pass draws what the composed program drew before its cost was cut: after every main
// draw of ZedoDovo, the program composed from the earlier prelude, wrapper and body
// (tests/gl/reference/) draws with the same uniforms and textures, and the two pictures may differ
// by at most 1/255 in any channel. On the moving built-in clip, frame after frame, for every
// setting of the contact sheet and every debris material.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "media/GeneratedClip.h"
#include "cli/ContactSheet.h"
#include "plugin/ParamSettings.h"
#include "PipelineTestSupport.h"
#include "effects/DUZA_ZedoDovo.h"
#include "fx/Composition.h"
#include "fx/ProgramProbe.h"
#include "fx/RenderScale.h"
#include "glsl/Embedded.h"
#include "gpu/RenderTarget.h"
#include "gpu/Shader.h"
#include "support/GLTestSupport.h"

using namespace zdtest;

namespace {

constexpr int kWidth = 256, kHeight = 144;
constexpr int kFrames = 14;
constexpr double kClipStart = 0.8;  // seconds into the clip: the figure walks from here on

std::string referenceText(const char* file)
{
    std::ifstream in(std::string(ZD_SOURCE_DIR "/tests/gl/reference/") + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ZedoDovo that, after each main draw, draws the reference program in the same state and
// remembers how far the two pictures lie apart.
class ComparedZedoDovo : public DUZA_ZedoDovo {
public:
    bool buildReference()
    {
        const std::string composed = fx::composeMainText(referenceText("zedodovo_body.glsl"),
                                                         fx::CompositionSwitches{true, true, true, false},
                                                         referenceText("prelude.glsl"), referenceText("wrapper_main.glsl"));
        return reference_.build(glsl::effect_vs, BuildFragmentText(composed));
    }

    void AfterMainDraw() override
    {
        GLint drawn = 0, framebuffer = 0, viewport[4] = {};
        glGetIntegerv(GL_CURRENT_PROGRAM, &drawn);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        const std::vector<uint8_t> ours =
            readPixelsBytes(static_cast<GLuint>(framebuffer), viewport[0], viewport[1], viewport[2], viewport[3]);
        if (target_.width() != viewport[2] || target_.height() != viewport[3]) {
            target_.release();
            target_.create(viewport[2], viewport[3], GL_RGBA8);
        }
        // The parameters first: the program drawn may hold some as constants. Then what it uses;
        // the choice of low-pass it may have compiled in, so that is set here.
        glUseProgram(reference_.program());
        SendUniforms(reference_);
        fx::copyUniforms(static_cast<GLuint>(drawn), reference_.program());
        const fx::ScaledSize scaled{viewport[2], viewport[3]};
        reference_.setFloat("fxInertiaPre", fx::inertiaPreFilter(true, scaled) ? 1.0f : 0.0f);
        // Samplers on the main pass's units, whether the program drawn reads them or not.
        const std::pair<const char*, int> units[] = {{"inputTexture", 0}, {"maskField", 1}, {"motionField", 3},
                                                     {"physField", 5},    {"revealField", 6}, {"inertiaField", 15}};
        for (const auto& [name, unit] : units)
            reference_.setInt(name, unit);
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer());
        glViewport(0, 0, viewport[2], viewport[3]);
        glUseProgram(reference_.program());
        quad.draw();
        const std::vector<uint8_t> theirs = readPixelsBytes(target_.framebuffer(), 0, 0, viewport[2], viewport[3]);
        glUseProgram(static_cast<GLuint>(drawn));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

        int worst = ours.size() == theirs.size() ? 0 : 256;
        for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
        worstDifference = std::max(worstDifference, worst);
        ++drawsCompared;
        specialisedDraws += MainPassText() != BuildFragmentText(GetFragmentShader());
    }

    std::vector<host::ParamInfo> paramInfos() const
    {
        std::vector<host::ParamInfo> infos;
        for (unsigned i = 0; i < GetNumParams(); ++i) {
            const HostParamRecord& r = *GetParamRecord(i);
            host::ParamInfo info;
            info.index = i;
            info.name = r.name;
            info.type = r.type;
            info.defaultValue = r.defaultValue;
            info.minimum = r.range.min;
            info.maximum = r.range.max;
            info.optionLabels = r.elementNames;
            info.optionValues = r.elementValues;
            infos.push_back(info);
        }
        return infos;
    }

    void release()
    {
        reference_.release();
        target_.release();
    }

    int worstDifference = 0;
    int drawsCompared = 0;
    int specialisedDraws = 0;

private:
    ffglex::Shader reference_;
    ffglex::RenderTarget target_;
};

struct Case {
    std::string name;
    std::vector<std::string> settings;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string caseName(const std::string& label)
{
    std::string name;
    for (char c : label)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The contact sheet's cells, the volume shading and a half-strength Studio 3D on the keyed person
// (the sheet shades only the full frame, whose fields are flat), then debris of every material.
std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const host::SheetCell& cell : host::builtInCells())
        all.push_back({caseName(cell.label), cell.settings});
    all.push_back({"Person_Volume_3D_1", {"Scope=Person", "Volume_3D=1", "Amount=0.6"}});
    all.push_back({"Person_Studio_3D_half_Inertia_2", {"Scope=Person", "Studio_3D=0.5", "Inertia=2", "Amount=0.6"}});
    for (const char* material : {"Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks",
                                 "Sand Dust", "Digital"}) {
        const std::string name = caseName(std::string("Debris ") + material);
        if (std::none_of(all.begin(), all.end(), [&](const Case& c) { return c.name == name; }))
            all.push_back({name, {"Scope=Person", std::string("Material=") + material, "Debris=1"}});
    }
    return all;
}

// Frames of the moving clip at the given size under the settings, each compared as it is drawn.
void compareFrames(int width, int height, const std::vector<std::string>& settings, int frames)
{
    auto effect = std::make_unique<ComparedZedoDovo>();
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
    ASSERT_EQ(effect->InitGL(&viewport), ffgl::FF_SUCCESS);
    ASSERT_TRUE(effect->buildReference());
    const std::vector<host::ParamInfo> params = effect->paramInfos();
    for (const std::string& text : settings) {
        host::ParamSetting setting;
        std::string error;
        ASSERT_TRUE(host::parseParamSetting(text, params, &setting, &error)) << error;
        ASSERT_EQ(effect->SetFloatParameter(setting.index, setting.value), ffgl::FF_SUCCESS) << text;
    }

    HostTarget output;
    ASSERT_TRUE(output.create(width, height));
    GLuint input = 0;
    glGenTextures(1, &input);
    glBindTexture(GL_TEXTURE_2D, input);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    HostInput record;
    record.record = {static_cast<FFUInt32>(width), static_cast<FFUInt32>(height), static_cast<FFUInt32>(width),
                     static_cast<FFUInt32>(height), input};

    for (int frame = 0; frame < frames; ++frame) {
        const host::Image picture = host::GeneratedClip::render(width, height, kClipStart + frame / 30.0);
        glBindTexture(GL_TEXTURE_2D, input);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        effect->SetTime(frame / 30.0);
        effect->SetBeatInfo(120.0f, static_cast<float>(frame % 60) / 60.0f);
        EXPECT_EQ(processInto(*effect, record, output), ffgl::FF_SUCCESS) << "frame " << frame;
        EXPECT_LE(effect->worstDifference, 1) << "frame " << frame;
        if (effect->worstDifference > 1)
            break;
    }
    EXPECT_EQ(effect->drawsCompared, frames);
    // The specialised forms are what is being compared (the composed program draws only until
    // they are built, which on a renderer without parallel compiling is before the first frame).
    EXPECT_GT(effect->specialisedDraws, 0);

    effect->release();
    effect->DeInitGL();
    record.release();
    output.release();
}

class MainPassEquivalence : public testing::TestWithParam<Case> {
protected:
    void SetUp() override { ZD_REQUIRE_GL(); }
};

TEST_P(MainPassEquivalence, EveryFrameMatchesTheEarlierProgramWithinOneStep)
{
    compareFrames(kWidth, kHeight, GetParam().settings, kFrames);
}

// Above 4,000,000 output pixels the low-pass comes from the inertia field. (The spring is driven
// from the third frame on, which the last of three frames shows.)
TEST(MainPassEquivalenceLarge, ALargeOutputMatchesTheEarlierProgramWithinOneStep)
{
    ZD_REQUIRE_GL();
    compareFrames(2001, 2000, {"Scope=Person", "Amount=0.6", "Inertia=2", "Studio_3D=0.5"}, 3);
}

INSTANTIATE_TEST_SUITE_P(ContactSheetAndDebris, MainPassEquivalence, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
