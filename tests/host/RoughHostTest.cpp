// A careless host (code 34 before 0, garbage in the upper half of integer arguments, no values
// pushed after instantiation, its own program and texture, or the input, left bound around every
// call) gets exactly the frames a polite host gets, on moving input.
#include "media/GeneratedClip.h"
#include "HostTestSupport.h"

namespace hosttest {
namespace {

constexpr int kW = 96, kH = 54;
constexpr int kFrames = 10;

const SettingsCase kCases[] = {
    {"Defaults", {}},
    {"FinishesOnThePerson",
     {{"Scope", 1.0f}, {"Motion_Mode", 1.0f}, {"Studio_3D", 1.0f}, {"Volume_3D", 0.5f}, {"Amount", 0.7f}}},
    {"HalfScale", {{"Render_Scale", 3.0f}, {"Inertia", 2.0f}}},
};

class RoughHost : public PluginTest, public ::testing::WithParamInterface<SettingsCase> {
protected:
    // Loads a second copy of the library that behaves as a careless host, once for the whole
    // suite; the error is stored because the suite's setup cannot fail a test itself.
    static void SetUpTestSuite()
    {
        PluginTest::SetUpTestSuite();
        std::string error;
        rough() = host::PluginLibrary::load(ZD_PLUGIN_PATH, &error, host::HostManners::Rough);
        roughError() = error;
    }
    static void TearDownTestSuite()
    {
        // Drops the careless library before the shared teardown runs.
        rough().reset();
        PluginTest::TearDownTestSuite();
    }
    // Function-local statics give the suite shared storage without any definition outside the
    // class.
    static std::unique_ptr<host::PluginLibrary>& rough()
    {
        static std::unique_ptr<host::PluginLibrary> library;
        return library;
    }
    static std::string& roughError()
    {
        static std::string error;
        return error;
    }
};

TEST_P(RoughHost, GetsThePoliteHostsFramesOnMovingInput)
{
    ASSERT_TRUE(rough()) << roughError();
    EXPECT_EQ(rough()->info().id, "KQ36") << "code 0 after code 34 still answers";
    host::PluginInstance* polite = makeInstance(kW, kH);
    std::string error;
    std::unique_ptr<host::PluginInstance> careless = host::PluginInstance::create(*rough(), kW, kH, &error);
    ASSERT_TRUE(polite && careless) << error;
    for (const NamedValue& s : GetParam().settings) {
        ASSERT_TRUE(polite->setParam(s.name, s.value));
        ASSERT_TRUE(careless->setParam(s.name, s.value));
    }
    // Each frame feeds both instances the same input, time and beat, with the phase running 0,
    // 0.1, … 0.9 over the ten frames.
    for (int i = 0; i < kFrames; ++i) {
        const host::Image input = host::GeneratedClip::render(kW, kH, 1.0 + i / 30.0);
        const double time = 1.0 + i / 30.0;
        const float phase = static_cast<float>(i) / kFrames;
        host::Image expected, output;
        ASSERT_TRUE(polite->setTime(time) && polite->setBeat(128.0f, phase));
        ASSERT_TRUE(polite->processFrame(input, &expected));
        ASSERT_TRUE(careless->setTime(time) && careless->setBeat(128.0f, phase));
        ASSERT_TRUE(careless->processFrame(input, &output)) << "frame " << i;
        // Requires an exact match, not a difference of one, because the careless calls must reach
        // exactly the same state.
        ASSERT_EQ(maxDifference(output, expected), 0) << "frame " << i;
        // A GL error left behind by the careless frame would fail here even when its pixels match.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << i;
    }
    careless->release();
}

INSTANTIATE_TEST_SUITE_P(Settings, RoughHost, ::testing::ValuesIn(kCases), settingsCaseName);

}  // namespace
}  // namespace hosttest
