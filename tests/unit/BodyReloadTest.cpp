// The body reload's watch on a file and the body's line numbers in compiler messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fx/BodyLines.h"
#include "fx/BodyReload.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder to write the watched file into, and TearDown clears
// FX_SHADER_DIR so a folder set by one test cannot switch reloading on in the next.
class BodyReloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test stops here if the temporary folder could not be made, since every write goes
        // into it.
        ASSERT_TRUE(temp_.made());
    }
    void TearDown() override
    {
        unsetenv("FX_SHADER_DIR");
    }
    void write(const std::string& text)
    {
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before the next changedText call reads the file; trunc makes the file hold exactly the
        // given text.
        std::ofstream(fs::path(folder_) / "body.glsl", std::ios::binary | std::ios::trunc) << text;
    }
    // temp_ is declared before folder_ and so is constructed first; folder_ is initialised from
    // temp_.path(), so swapping these two lines would read an unmade folder.
    const zdtest::TempFolder temp_{"zd-reload"};
    const std::string folder_ = temp_.path();
};

TEST_F(BodyReloadTest, HandsOutAChangedFileAtMostEveryLookInterval)
{
    // The folder is set before the object is made and watched, and the watched path is expected to
    // be this folder joined with "/" and the file name.
    setenv("FX_SHADER_DIR", folder_.c_str(), 1);
    fx::BodyReload reload;
    reload.watch("body.glsl");
    ASSERT_TRUE(reload.on());
    EXPECT_EQ(reload.path(), folder_ + "/body.glsl");
    // Restart gives the text the build now uses, and changedText compares the file against it.
    reload.restart("embedded");

    EXPECT_FALSE(reload.changedText(100.0)) << "no file yet";
    write("embedded");
    EXPECT_FALSE(reload.changedText(100.1)) << "not looked at again so soon";
    EXPECT_FALSE(reload.changedText(100.3)) << "the same text as the one built";
    write("changed");
    EXPECT_FALSE(reload.changedText(100.5)) << "too soon after the last look";
    // value_or("") makes an empty result show as an empty string in a failure message.
    EXPECT_EQ(reload.changedText(100.6).value_or(""), "changed");
    EXPECT_FALSE(reload.changedText(101.0)) << "handed out once";
    write("broken(");
    EXPECT_EQ(reload.changedText(101.3).value_or(""), "broken(");
    fs::remove(fs::path(folder_) / "body.glsl");
    // After the file disappears, the remembered text stays "broken(", so writing the same text
    // back at 101.9 is not new.
    EXPECT_FALSE(reload.changedText(101.6)) << "a file that went away changes nothing";
    write("broken(");
    EXPECT_FALSE(reload.changedText(101.9)) << "back as it was: nothing new to build";

    reload.restart("embedded");
    // Restart resets both the remembered text and the look timer: 102.0 is only 0.1 after 101.9,
    // yet the file is read and "broken(" differs from "embedded".
    EXPECT_EQ(reload.changedText(102.0).value_or(""), "broken(") << "after a restart the file is read at once";
}

// A clock that steps back (a host that restarts its clock, a suspended machine) must not hold the
// next look back until it has caught up with the last one.
TEST_F(BodyReloadTest, AClockThatStepsBackLooksAtOnce)
{
    setenv("FX_SHADER_DIR", folder_.c_str(), 1);
    fx::BodyReload reload;
    reload.watch("body.glsl");
    reload.restart("embedded");
    write("first");
    EXPECT_EQ(reload.changedText(1000.0).value_or(""), "first");
    write("second");
    // Going from 1000.0 back to 10.0 is a negative gap, and the file is expected to be read rather
    // than waiting 990 seconds.
    EXPECT_EQ(reload.changedText(10.0).value_or(""), "second") << "the clock stepped back";
    write("third");
    // The look timer now counts from 10.0, so 10.1 is too soon and 10.3 is enough.
    EXPECT_FALSE(reload.changedText(10.1)) << "from the new time on, the look interval holds";
    EXPECT_EQ(reload.changedText(10.3).value_or(""), "third");
}

TEST_F(BodyReloadTest, OffWithoutTheVariableOrAFileName)
{
    // The file already holds "changed", so a false result from changedText can only come from
    // reloading being off.
    write("changed");
    unsetenv("FX_SHADER_DIR");
    fx::BodyReload noVariable;
    noVariable.watch("body.glsl");
    noVariable.restart("embedded");
    EXPECT_FALSE(noVariable.on());
    EXPECT_FALSE(noVariable.changedText(100.0));

    setenv("FX_SHADER_DIR", folder_.c_str(), 1);
    fx::BodyReload noName;
    noName.watch("");
    EXPECT_FALSE(noName.on());
    // An empty folder value counts as off, the same as the variable not being set at all.
    setenv("FX_SHADER_DIR", "", 1);
    fx::BodyReload emptyFolder;
    emptyFolder.watch("body.glsl");
    EXPECT_FALSE(emptyFolder.on());
}

// Covers three log formats: "0:line(col)", "0(line)" and "ERROR: 0:line:". A line number far past
// the body, or one too large for any integer, is shown as framework code and not as a body line. A
// line with no place passes through unchanged, and every result ends with a newline.
TEST(BodyLines, CompilerMessagesNameTheBodysFileAndLine)
{
    const struct {
        const char* log;
        const char* named;
    } cases[] = {
        {"0:12(5): error: `x' undeclared", "body.glsl:12:5: error: `x' undeclared"},           // Mesa
        {"0(12) : error C1008: undefined variable \"x\"", "body.glsl:12 : error C1008: undefined variable \"x\""},  // NVIDIA
        {"ERROR: 0:12: 'x' : undeclared identifier", "ERROR: body.glsl:12: 'x' : undeclared identifier"},  // AMD
        {"0:100003(2): error: no function", "(framework code after body.glsl):2: error: no function"},
        {"warning: something without a place", "warning: something without a place"},
        {"0:99999999999999999999(1): error", "(framework code after body.glsl):1: error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx::withBodyFileLines(c.log, "body.glsl"), std::string(c.named) + "\n");
}

// Logs as Mesa, NVIDIA and AMD write them for bodies composed into the framework's programs.
TEST(BodyLines, BuildFailuresSpeakOfTheAuthorsCode)
{
    using Step = ffglex::BuildFailure::Step;
    // This message is shared by three cases whose logs all come from a missing or misspelt main.
    const std::string needsMain = "body.glsl: the body needs its own `void main()`, written exactly so (one space, "
                                  "empty parentheses), that sets fragColor\n";
    // Fragment logs are rewritten to the author's view. Errors from the wrapper (no fxMainVek,
    // main redefined) collapse into one message, and the follow-on fxStorable(error) line is
    // dropped. Warnings about the wrapper's fxUV are dropped, while the author's own warnings
    // stay. Hardened names are mapped back, fxSmoothstep to smoothstep and fxUV to i_uv, but
    // multfxUV stays as written. Link logs get a "the linker says:" prefix, and an empty link log
    // still gives a line.
    const struct {
        const char* name;
        Step step;
        const char* log;
        std::string message;
    } cases[] = {
        {"an empty body (Mesa)", Step::Fragment,
         "0:100056(2): error: no function with name 'fxMainVek'\n"
         "0:100059(25): warning: `fragColor' used uninitialized\n",
         needsMain},
        {"an empty body (AMD)", Step::Fragment,
         "ERROR: 0:100056: 'fxMainVek' : no matching overloaded function found\n", needsMain},
        {"main( ) next to the wrapper's", Step::Fragment,
         "0:100030(6): error: function `main' redefined\n0:100056(2): error: no function with name 'fxMainVek'\n",
         needsMain},
        {"no fxPre, and what follows from it", Step::Fragment,
         "0:100039(39): error: no function with name 'fxPre'\n"
         "0:100027(5): error: no matching function for call to `fxStorable(error)'; candidates are:\n",
         "body.glsl: the body needs `vec4 fxPre(vec2 p)`: this effect switches the pre-pass on\n"},
        {"the wrapper's fxUV read by the body (Mesa)", Step::Fragment,
         "0:3(11): warning: `fxUV' used uninitialized\n0:4(22): error: `nope' undeclared\n",
         "body.glsl:4:22: error: `nope' undeclared\n"},
        {"the wrapper's fxUV read by the body (NVIDIA)", Step::Fragment,
         "0(3) : warning C7050: \"fxUV0\" might be used before being initialized\n"
         "0(4) : error C1008: undefined variable \"nope\"\n",
         "body.glsl:4 : error C1008: undefined variable \"nope\"\n"},
        {"the author's own warning stays", Step::Fragment,
         "0:2(7): warning: `mine' used uninitialized\n0:4(1): error: syntax error\n",
         "body.glsl:2:7: warning: `mine' used uninitialized\nbody.glsl:4:1: error: syntax error\n"},
        {"hardened and renamed names as written", Step::Fragment,
         "0:3(19): error: no matching function for call to `fxSmoothstep(float)'; candidates are:\n"
         "0:3(19): error:    float fxSmoothstep(float, float, float)\n0:5(2): error: `fxUV' is read-only\n"
         "0:6(2): error: `multfxUV' undeclared\n",
         "body.glsl:3:19: error: no matching function for call to `smoothstep(float)'; candidates are:\n"
         "body.glsl:3:19: error:    float smoothstep(float, float, float)\n"
         "body.glsl:5:2: error: `i_uv' is read-only\n"
         "body.glsl:6:2: error: `multfxUV' undeclared\n"},
        {"a linker's message", Step::Link, "error: unresolved reference to function `f'\n",
         "the linker says: error: unresolved reference to function `f'\n"},
        {"no log at all", Step::Link, "", "the linker says: (the driver gave no message)\n"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside this loop iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fx::bodyBuildMessage({c.step, c.log}, "body.glsl"), c.message);
    }
}

}  // namespace
