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

class BodyReloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.made());
    }
    void TearDown() override
    {
        unsetenv("FX_SHADER_DIR");
    }
    void write(const std::string& text)
    {
        std::ofstream(fs::path(folder_) / "body.glsl", std::ios::binary | std::ios::trunc) << text;
    }
    const zdtest::TempFolder temp_{"zd-reload"};
    const std::string folder_ = temp_.path();
};

TEST_F(BodyReloadTest, HandsOutAChangedFileAtMostEveryLookInterval)
{
    setenv("FX_SHADER_DIR", folder_.c_str(), 1);
    fx::BodyReload reload;
    reload.watch("body.glsl");
    ASSERT_TRUE(reload.on());
    EXPECT_EQ(reload.path(), folder_ + "/body.glsl");
    reload.restart("embedded");

    EXPECT_FALSE(reload.changedText(100.0)) << "no file yet";
    write("embedded");
    EXPECT_FALSE(reload.changedText(100.1)) << "not looked at again so soon";
    EXPECT_FALSE(reload.changedText(100.3)) << "the same text as the one built";
    write("changed");
    EXPECT_FALSE(reload.changedText(100.5)) << "too soon after the last look";
    EXPECT_EQ(reload.changedText(100.6).value_or(""), "changed");
    EXPECT_FALSE(reload.changedText(101.0)) << "handed out once";
    write("broken(");
    EXPECT_EQ(reload.changedText(101.3).value_or(""), "broken(");
    fs::remove(fs::path(folder_) / "body.glsl");
    EXPECT_FALSE(reload.changedText(101.6)) << "a file that went away changes nothing";
    write("broken(");
    EXPECT_FALSE(reload.changedText(101.9)) << "back as it was: nothing new to build";

    reload.restart("embedded");
    EXPECT_EQ(reload.changedText(102.0).value_or(""), "broken(") << "after a restart the file is read at once";
}

TEST_F(BodyReloadTest, OffWithoutTheVariableOrAFileName)
{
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
    setenv("FX_SHADER_DIR", "", 1);
    fx::BodyReload emptyFolder;
    emptyFolder.watch("body.glsl");
    EXPECT_FALSE(emptyFolder.on());
}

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

}  // namespace
