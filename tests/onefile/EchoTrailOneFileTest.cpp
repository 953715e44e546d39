// EchoTrail declared in one file (its C++ form's body behind a declaration, made by the build) is
// the C++ form: the same parameter records, settings and composed programs in the process, and
// through plugMain the same registration (but for the ID, which must differ), the same parameter
// metadata and the same frames on moving input. TimeSlice, the example written only as one file,
// is a working effect through plugMain.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DUZA_EchoTrail.h"
#include "media/GeneratedClip.h"
#include "onefile/DeclaredEffect.h"
#include "onefile/EffectDeclaration.h"
#include "onefile/ProgramCheck.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginLibrary.h"
#include "support/GLTestSupport.h"

namespace {

std::string fileText(const char* path)
{
    std::string text;
    EXPECT_TRUE(onefile::readFile(path, text)) << path;
    return text;
}

// The text without its first occurrence of `part`.
std::string without(std::string text, const std::string& part)
{
    const size_t at = text.find(part);
    if (at != std::string::npos)
        text.erase(at, part.size());
    return text;
}

class EchoTrailInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        text_ = fileText(ZD_ECHOTRAIL_ONEFILE);
        header_ = fileText(ZD_ECHOTRAIL_HEADER);
        const onefile::ParsedEffectFile parsed = onefile::parseEffectFile(text_, "echotrail_onefile.glsl");
        ASSERT_TRUE(parsed.ok()) << parsed.errorText();
        declared_ = std::make_unique<onefile::DeclaredEffect>(parsed.declaration,
                                                              embedded::GlslFile{"echotrail_onefile.glsl", text_.c_str()});
    }

    std::string text_, header_;
    DUZA_EchoTrail cpp_;
    std::unique_ptr<onefile::DeclaredEffect> declared_;
};

TEST_F(EchoTrailInProcess, HasTheSameParameterRecords)
{
    ASSERT_EQ(declared_->GetNumParams(), cpp_.GetNumParams());
    for (unsigned i = 0; i < cpp_.GetNumParams(); ++i) {
        const HostParamRecord& a = *cpp_.GetParamRecord(i);
        const HostParamRecord& b = *declared_->GetParamRecord(i);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.type, a.type) << a.name;
        EXPECT_EQ(b.defaultValue, a.defaultValue) << a.name;
        EXPECT_EQ(b.range.min, a.range.min) << a.name;
        EXPECT_EQ(b.range.max, a.range.max) << a.name;
        EXPECT_EQ(b.elementNames, a.elementNames) << a.name;
        EXPECT_EQ(b.elementValues, a.elementValues) << a.name;
        EXPECT_EQ(b.displayName, a.displayName) << a.name;
        EXPECT_EQ(b.visible, a.visible) << a.name;
        EXPECT_EQ(b.unit, a.unit) << a.name;
        EXPECT_EQ(b.help, a.help) << a.name;
    }
}

TEST_F(EchoTrailInProcess, HasTheSameSettingsAndComposedPrograms)
{
    EXPECT_EQ(declared_->Make3D(), cpp_.Make3D());
    EXPECT_EQ(declared_->AutoMaterialPreset(), cpp_.AutoMaterialPreset());
    EXPECT_EQ(declared_->GenericInertia(), cpp_.GenericInertia());
    EXPECT_EQ(declared_->MotionControls(), cpp_.MotionControls());
    const fx::TemporalSettings& a = cpp_.Temporal().settings();
    const fx::TemporalSettings& b = declared_->Temporal().settings();
    EXPECT_EQ(b.echoCount, a.echoCount);
    EXPECT_EQ(b.history.scale, a.history.scale);
    EXPECT_EQ(b.history.captureInterval, a.history.captureInterval);
    EXPECT_EQ(b.state, a.state);
    EXPECT_EQ(b.stateSettings.scale, a.stateSettings.scale);
    EXPECT_EQ(b.stateSettings.iterations, a.stateSettings.iterations);
    EXPECT_EQ(b.pre, a.pre);
    EXPECT_EQ(b.preSettings.scale, a.preSettings.scale);
    EXPECT_EQ(b.preSettings.pixelBudget, a.preSettings.pixelBudget);
    // The programs are the C++ form's with the declaration, a comment, in front of the body.
    const std::vector<onefile::ProgramText> cpp = onefile::composedPrograms(cpp_);
    const std::vector<onefile::ProgramText> declared = onefile::composedPrograms(*declared_);
    ASSERT_EQ(declared.size(), 3u);
    ASSERT_EQ(declared.size(), cpp.size());
    for (size_t i = 0; i < cpp.size(); ++i) {
        EXPECT_NE(declared[i].text.find(header_), std::string::npos) << cpp[i].what;
        EXPECT_EQ(without(declared[i].text, header_), cpp[i].text) << cpp[i].what;
    }
}

// Both plugin libraries, as a host loads them.
class EchoTrailThroughPlugMain : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        std::string error;
        cpp_ = host::PluginLibrary::load(ZD_EXAMPLE_PLUGIN_PATH, &error);
        ASSERT_TRUE(cpp_) << error;
        declared_ = host::PluginLibrary::load(ZD_ONEFILE_ECHOTRAIL_PATH, &error);
        ASSERT_TRUE(declared_) << error;
    }

    std::unique_ptr<host::PluginLibrary> cpp_, declared_;
};

TEST_F(EchoTrailThroughPlugMain, RegistersAndDescribesItsParametersAsTheCppForm)
{
    const host::PluginInfo& a = cpp_->info();
    const host::PluginInfo& b = declared_->info();
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(a.id, "KQ37");
    EXPECT_EQ(b.id, "KQ3E");
    EXPECT_EQ(b.apiMajor, a.apiMajor);
    EXPECT_EQ(b.apiMinor, a.apiMinor);
    EXPECT_EQ(b.type, a.type);
    EXPECT_EQ(b.versionMajor, a.versionMajor);
    EXPECT_EQ(b.versionMinor, a.versionMinor);
    EXPECT_EQ(b.description, a.description);
    EXPECT_EQ(b.about, a.about);
    EXPECT_EQ(b.minInputs, a.minInputs);
    EXPECT_EQ(b.maxInputs, a.maxInputs);
    EXPECT_EQ(b.setsTime, a.setsTime);
    ASSERT_EQ(declared_->params().size(), cpp_->params().size());
    for (size_t i = 0; i < cpp_->params().size(); ++i) {
        const host::ParamInfo& p = cpp_->params()[i];
        const host::ParamInfo& q = declared_->params()[i];
        EXPECT_EQ(q.name, p.name);
        EXPECT_EQ(q.type, p.type) << p.name;
        EXPECT_EQ(q.defaultValue, p.defaultValue) << p.name;
        EXPECT_EQ(q.minimum, p.minimum) << p.name;
        EXPECT_EQ(q.maximum, p.maximum) << p.name;
        EXPECT_EQ(q.optionLabels, p.optionLabels) << p.name;
        EXPECT_EQ(q.optionValues, p.optionValues) << p.name;
        EXPECT_EQ(q.unit, p.unit) << p.name;
        EXPECT_EQ(q.help, p.help) << p.name;
    }
    EXPECT_EQ(declared_->params().front().unit, "seconds");  // the notes reached the host at all
}

// The walking figure of the built-in clip: the echoes, the trail and the glow all build up.
std::vector<host::Image> renderClip(host::PluginLibrary& library, int frames, std::string& error)
{
    constexpr int kW = 96, kH = 54;
    std::vector<host::Image> out;
    auto instance = host::PluginInstance::create(library, kW, kH, &error);
    if (!instance)
        return out;
    instance->setParam("Delay", 0.05f);
    for (int i = 0; i < frames; ++i) {
        const double t = 1.0 + i / 15.0;
        instance->setTime(t);
        host::Image output;
        if (!instance->processFrame(host::GeneratedClip::render(kW, kH, t), &output))
            break;
        out.push_back(std::move(output));
    }
    instance->release();
    return out;
}

TEST_F(EchoTrailThroughPlugMain, RendersTheCppFormsFramesOnMovingInput)
{
    constexpr int kFrames = 12;
    std::string error;
    const std::vector<host::Image> a = renderClip(*cpp_, kFrames, error);
    ASSERT_EQ(a.size(), static_cast<size_t>(kFrames)) << error;
    const std::vector<host::Image> b = renderClip(*declared_, kFrames, error);
    ASSERT_EQ(b.size(), static_cast<size_t>(kFrames)) << error;
    for (int i = 0; i < kFrames; ++i)
        EXPECT_EQ(a[i].pixels, b[i].pixels) << "frame " << i;
    // Something must have moved and echoed for the comparison to mean anything.
    EXPECT_NE(a.front().pixels, a.back().pixels);
}

// TimeSlice shows earlier moments: on the moving figure its blue channel comes from further back than
// its red, which is the input's; on a still picture the two agree (but for the remembered frames'
// half resolution at the figure's edges).
TEST(TimeSlice, PartsTheChannelsOfMovingInputOnly)
{
    ZD_REQUIRE_GL();
    std::string error;
    auto library = host::PluginLibrary::load(ZD_TIMESLICE_PATH, &error);
    ASSERT_TRUE(library) << error;
    constexpr int kW = 96, kH = 54, kFrames = 10;
    const auto partedPixels = [&](bool moving) {
        auto instance = host::PluginInstance::create(*library, kW, kH, &error);
        if (!instance)
            return -1;
        instance->setParam("Inertia", 0.0f);
        host::Image output, input;
        for (int i = 0; i < kFrames; ++i) {
            const double t = 1.0 + i / 15.0;
            instance->setTime(t);
            input = host::GeneratedClip::render(kW, kH, moving ? t : 1.0);
            instance->processFrame(input, &output);
        }
        instance->release();
        int parted = 0;
        for (size_t i = 0; i < input.pixels.size(); i += 4)
            parted += std::abs(output.pixels[i + 2] - input.pixels[i + 2]) > 40 &&
                      std::abs(output.pixels[i] - input.pixels[i]) <= 2;
        return parted;
    };
    const int still = partedPixels(false);
    const int moving = partedPixels(true);
    ASSERT_GE(still, 0) << error;
    EXPECT_GT(moving, 2 * still + 50) << "still " << still << ", moving " << moving;
}

}  // namespace
