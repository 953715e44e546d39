// ffgl-render live FILE.glsl: an effect written as one file, followed while it runs. What a save of
// the file means (a body, a declaration, a broken declaration), the live library reading the file
// anew when it is loaded again, the values a re-created effect keeps, and a file broken from the
// start, named with its line before any window opens.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "live/EffectFile.h"
#include "plugin/PluginLibrary.h"
#include "support/TempFolder.h"

namespace {

using live::EffectFile;

const char* const kGood = R"(/*{
    "NAME": "Live One", "ID": "LIV1",
    "INPUTS": [ { "NAME": "Gain", "MIN": 0, "MAX": 2, "DEFAULT": 1, "UNIT": "x", "HELP": "how bright" } ]
}*/
void main()
{
    fragColor = safePM(ownPM() * Gain);
}
)";

// Replaces only the first occurrence; every piece passed here occurs in kGood, since a missing one
// would make std::string::replace throw std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

class EffectFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.made()); }
    // Truncates and rewrites the whole file; tests pass 0, 1, 2, 3 in turn so that each save's
    // time is later than the last.
    void write(const std::string& text, int secondsLater)
    {
        std::ofstream(file_, std::ios::trunc) << text;
        // A later write time, as a save a moment later has (the file system's clock may be coarse).
        std::filesystem::last_write_time(file_, std::filesystem::file_time_type::clock::now() +
                                                    std::chrono::seconds(secondsLater));
    }
    // folder_ is declared before file_ so it exists when file_ is built from its path; these two
    // members must keep this order.
    zdtest::TempFolder folder_{"zd-effect-file"};
    std::string file_ = folder_.path() + "/live_one.glsl";
};

TEST_F(EffectFileTest, TellsABodyFromADeclarationFromABrokenDeclaration)
{
    write(kGood, 0);
    EffectFile effect;
    std::string error;
    ASSERT_TRUE(effect.open(file_, &error)) << error;
    EXPECT_EQ(effect.declaration().name, "Live One");
    std::string message;
    // now is the test's own clock in seconds, passed to every look; the test expects nothing seen
    // at 10.1 and the change seen at 11.0, a second after the previous look.
    double now = 10.0;
    EXPECT_EQ(effect.look(now, &message), EffectFile::Change::None);

    write(replaced(kGood, "ownPM() * Gain", "ownPM() * Gain * 0.5"), 1);
    EXPECT_EQ(effect.look(now + 0.1, &message), EffectFile::Change::None) << "looked again too soon";
    EXPECT_EQ(effect.look(now += 1.0, &message), EffectFile::Change::Body);

    write(replaced(kGood, "\"ID\": \"LIV1\"", "\"ID\": \"LIV1\",,"), 2);
    EXPECT_EQ(effect.look(now += 1.0, &message), EffectFile::Change::Broken);
    EXPECT_NE(message.find(file_ + ":2: error: the declaration is not valid JSON"), std::string::npos) << message;
    EXPECT_EQ(effect.declaration().name, "Live One") << "the last good declaration stays";

    write(replaced(kGood, "\"NAME\": \"Live One\"", "\"NAME\": \"Live Two\""), 3);
    EXPECT_EQ(effect.look(now += 1.0, &message), EffectFile::Change::Declaration);
    // look only reports a changed declaration; adopt switches to it and restore goes back to the
    // one before.
    ASSERT_TRUE(effect.adopt(&error)) << error;
    EXPECT_EQ(effect.declaration().name, "Live Two");
    ASSERT_TRUE(effect.restore(&error)) << error;
    EXPECT_EQ(effect.declaration().name, "Live One");
}

TEST_F(EffectFileTest, TheLiveLibraryReadsTheAdoptedDeclarationWhenLoadedAgain)
{
    write(kGood, 0);
    EffectFile effect;
    std::string error;
    ASSERT_TRUE(effect.open(file_, &error)) << error;
    // The test expects the library's name, ID and first parameter, unit and help included, to come
    // from the file's declaration.
    auto library = host::PluginLibrary::load(ZD_EFFECT_FILE_LIBRARY, &error);
    ASSERT_TRUE(library) << error;
    EXPECT_EQ(library->info().name, "Live One");
    EXPECT_EQ(library->info().id, "LIV1");
    ASSERT_FALSE(library->params().empty());
    EXPECT_EQ(library->params()[0].name, "Gain");
    EXPECT_EQ(library->params()[0].unit, "x");
    EXPECT_EQ(library->params()[0].help, "how bright");

    write(replaced(replaced(kGood, "Live One", "Live Two"), "\"NAME\": \"Gain\"", "\"NAME\": \"Level\""), 1);
    std::string message;
    ASSERT_EQ(effect.look(100.0, &message), EffectFile::Change::Declaration);
    ASSERT_TRUE(effect.adopt(&error)) << error;
    // The library is unloaded and loaded again before it shows the adopted declaration.
    library->unload();
    library = host::PluginLibrary::load(ZD_EFFECT_FILE_LIBRARY, &error);
    ASSERT_TRUE(library) << error;
    EXPECT_EQ(library->info().name, "Live Two");
    EXPECT_EQ(library->params()[0].name, "Level");
    library->unload();
}

// A parameter of type 10 with a lower and an upper bound.
host::ParamInfo range(unsigned index, const char* name, float lo, float hi)
{
    host::ParamInfo p;
    p.index = index;
    p.name = name;
    p.type = 10;
    p.minimum = lo;
    p.maximum = hi;
    return p;
}

// A parameter of type 11 with count options labelled "o0", "o1", ... and valued 0, 1, ....
host::ParamInfo options(unsigned index, const char* name, int count)
{
    host::ParamInfo p;
    p.index = index;
    p.name = name;
    p.type = 11;
    for (int i = 0; i < count; ++i) {
        p.optionLabels.push_back("o" + std::to_string(i));
        p.optionValues.push_back(static_cast<float>(i));
    }
    return p;
}

TEST(CarriedValues, KeepWhatStillFitsUnderTheSameName)
{
    const std::vector<host::ParamInfo> before = {range(0, "Gain", 0, 2), range(1, "Gone", 0, 1), options(2, "Look", 3),
                                                 options(3, "Style", 3), range(4, "Kind", 0, 1)};
    const std::vector<float> values = {1.5f, 0.3f, 2.0f, 2.0f, 0.7f};
    // Matching goes by name, not index: Gain moves from 0 to 1 and its 1.5 is limited to the new
    // top 1.0; Style's 2 is still among options 0 to 3, while Look now offers only 0 and 1.
    const std::vector<host::ParamInfo> after = {options(0, "Kind", 2), range(1, "Gain", 0, 1), options(2, "Look", 2),
                                                options(3, "Style", 4)};
    const auto carried = live::carriedValues(before, values, after);
    // Each pair is an index in `after` and the value carried there, in index order.
    const std::vector<std::pair<unsigned, float>> expected = {{1, 1.0f}, {3, 2.0f}};
    EXPECT_EQ(carried, expected) << "Gain limited to its new range, Style kept; Look's option 2 is gone, Kind "
                                    "changed from a slider to options, Gone is gone";
}

// ffgl-render live with a file broken from the start: the file and the line, exit code 1, no window.
TEST_F(EffectFileTest, AFileBrokenFromTheStartEndsTheRunNamingItsLine)
{
    write(replaced(kGood, "\"MAX\": 2", "\"MAX\": -1"), 0);
    std::ofstream(folder_.path() + "/script.txt") << "frames 2\n";
    const std::string errors = folder_.path() + "/stderr.txt";
    // Standard output is discarded; standard error goes to a file the test reads afterwards.
    const std::string command = std::string(ZD_RENDER_PATH) + " live " + file_ + " --script " + folder_.path() +
                                "/script.txt >/dev/null 2>" + errors;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code is read through WIFEXITED and
    // WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::stringstream text;
    text << std::ifstream(errors).rdbuf();
    EXPECT_NE(text.str().find(file_ + ":3: error: parameter \"Gain\": \"MIN\" 0 is not below \"MAX\" -1"),
              std::string::npos)
        << text.str();
}

// The example written as one file runs in the window straight from its source, its own parameter
// set by name as for any plugin.
TEST_F(EffectFileTest, TheExampleRunsFromItsFileInTheWindow)
{
    // The script sets the example's Mode to its Bands option by label, renders three frames and
    // writes out.png.
    std::ofstream(folder_.path() + "/script.txt") << "set Mode Bands\nframes 3\noutput " << folder_.path() << "/out.png\n";
    // xvfb-run, with a 1280x720x24 screen and a free server number from -a, gives the window a
    // display to open on.
    const std::string command = std::string(ZD_XVFB_RUN) + " -a -s '-screen 0 1280x720x24' " + ZD_RENDER_PATH +
                                " live " + ZD_SOURCE_DIR + "/examples/timeslice/timeslice.glsl --size 96x54 --script " +
                                folder_.path() + "/script.txt >/dev/null 2>" + folder_.path() + "/stderr.txt";
    const int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(folder_.path() + "/stderr.txt").rdbuf();
    // Standard error is shown on failure, since it holds the tool's reason.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
    EXPECT_TRUE(std::filesystem::exists(folder_.path() + "/out.png"));
}

}  // namespace
