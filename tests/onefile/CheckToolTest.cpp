// The build's check of an effect file (fxbase-check, what fxbase_add_effect runs): a body that does
// not compile and an ID another plugin of the build has both fail it, named by file and line; a
// good file passes and writes its stamp.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "onefile/ProgramCheck.h"
#include "support/TempFolder.h"

namespace {

// The exit code and the merged standard output and error of one run of the check tool.
struct CheckRun {
    int exitCode = -1;
    std::string output;
};

CheckRun check(const std::string& file, const std::string& work, const std::string& extra = {})
{
    // Each path is wrapped in single quotes for the shell, and `extra` is added as given, so
    // callers quote their own paths. 2>&1 puts the tool's messages into one string to search.
    const std::string command = std::string("'") + ZD_FXBASE_CHECK + "' '" + file + "' --glslang '" +
                                ZD_GLSLANG_VALIDATOR + "' --work '" + work + "' --stamp '" + work +
                                "/checked' --owner Test " + extra + " 2>&1";
    CheckRun run;
    // If popen fails, or the tool ends by a signal, exitCode stays -1 and the tests fail on it.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        // Reading continues until fread returns 0, at end of file or on error.
        while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            run.output.append(buffer, n);
        const int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// The ID sits on the file's second line, which the duplicate-ID message must name. The STATE entry
// obliges the body to define fxState.
const char* const kHeader = R"(/*{
    "NAME": "Checked", "ID": "CHK1",
    "INPUTS": [ { "NAME": "Amount", "DEFAULT": 0.5 } ],
    "STATE": { "SCALE": 0.25 }
}*/
)";
const char* const kState = "vec4 fxState(vec2 p) { return stateAt(p) * 0.5; }\n";

class CheckTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.made()); }
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = folder_.path() + "/" + name;
        EXPECT_TRUE(onefile::writeFile(path, text));
        return path;
    }
    zdtest::TempFolder folder_{"zd-fxbase-check"};
};

TEST_F(CheckTool, AGoodFilePasses)
{
    const std::string file = write("good.glsl", std::string(kHeader) + kState +
                                                    "void main()\n{\n    fragColor = ownPM() * Amount + stateAt(ownUV());\n}\n");
    // Passing writes the stamp at work/checked, the path given with --stamp.
    const CheckRun run = check(file, folder_.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string stamp;
    EXPECT_TRUE(onefile::readFile(folder_.path() + "/checked", stamp));
}

TEST_F(CheckTool, ABodyThatDoesNotCompileFailsAtItsFileLine)
{
    // Line 9 of the file: the header's six lines, fxState, then main's first two lines.
    const std::string file = write("typo.glsl", std::string(kHeader) + kState +
                                                    "void main()\n{\n    fragColor = ownPM() * Amout;\n}\n");
    const CheckRun run = check(file, folder_.path());
    EXPECT_EQ(run.exitCode, 1);
    // The error is expected at the typo's own line in the effect file, header included, so the
    // checker maps glslang's line back to the file.
    EXPECT_NE(run.output.find(file + ":9: error: 'Amout' : undeclared identifier"), std::string::npos) << run.output;
}

TEST_F(CheckTool, AStateWithoutItsFunctionIsExplained)
{
    // This body keeps the STATE header but has no fxState, so the state program fails to compile
    // and the message says what the body must define.
    const std::string file = write("nostate.glsl", std::string(kHeader) + "void main()\n{\n    fragColor = ownPM();\n}\n");
    const CheckRun run = check(file, folder_.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("state program does not compile"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("its body must define vec4 fxState(vec2 p)"), std::string::npos) << run.output;
}

TEST_F(CheckTool, AnIdAnotherPluginHasFailsAtTheIdsLine)
{
    const std::string body = std::string(kState) + "void main()\n{\n    fragColor = ownPM();\n}\n";
    const std::string file = write("mine.glsl", std::string(kHeader) + body);
    // A taken-ID file holds the ID followed by the plugin that owns it, and the error names that
    // owner.
    const std::string idFile = write("RudoOther.id", "CHK1 RudoOther\n");
    CheckRun run = check(file, folder_.path(), "--taken '" + idFile + "'");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(file + ":2: error: \"ID\" \"CHK1\" is already used by RudoOther"), std::string::npos)
        << run.output;

    const std::string other = write("other.glsl", "\n\n" + std::string(kHeader) + body);
    run = check(file, folder_.path(), "--declared '" + file + ";" + other + "'");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("is already used by " + other + ":4"), std::string::npos) << run.output;
}

TEST_F(CheckTool, ABadHeaderFailsBeforeAnythingIsCompiled)
{
    const std::string file = write("bad.glsl", "/*{\n  \"NAME\": \"Bad\",\n  \"ID\": \"BAD\"\n}*/\nvoid main() {}\n");
    const CheckRun run = check(file, folder_.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(file + ":3: error: \"ID\" \"BAD\" must be exactly four"), std::string::npos) << run.output;
}

}  // namespace
