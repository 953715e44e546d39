// Where the diagnostics look on Linux and other POSIX systems: the XDG documents directory (from
// the environment, else from user-dirs.dirs), else the home folder, each with a VekFX subfolder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/TempFolder.h"

namespace {

// Sets (or, with nullopt, removes) environment variables for one test and puts them back after.
class ScopedEnvironment {
public:
    // Records whether the variable was set, and its old value, before changing it. Passing nullopt
    // removes the variable instead of setting it.
    void set(const char* name, std::optional<std::string> value)
    {
        saved_.push_back({name, platform::envIsSet(name) ? std::optional<std::string>(platform::envValue(name)) : std::nullopt});
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // Restoring runs in reverse order. A variable set twice in one test therefore ends with
        // the value it had before the first set.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first, it->second->c_str(), 1);
            else
                unsetenv(it->first);
        }
    }

private:
    // Names are kept as pointers, so they must outlive this object. Every name passed here is a
    // string literal.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// One scenario: the environment to set up, an optional user-dirs.dirs file, and the single
// candidate folder expected.
struct Case {
    const char* what;
    std::optional<std::string> documentsVariable;
    bool configHomeVariable;  // XDG_CONFIG_HOME names <temp>/config; else user-dirs.dirs is in $HOME/.config
    const char* userDirs;     // contents of user-dirs.dirs, or null for no file
    const char* expected;     // with <home> for the home folder; empty for no candidate
};

// Each test gets its own temporary folder. SetUp stops the test if the folder could not be made.
class DocumentsFolders : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.made());
    }

    static void writeFile(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    const zdtest::TempFolder temp_{"zd-documents"};
    // root_ is declared after temp_, so temp_ is built first and its path is ready when root_ is
    // initialised.
    const std::string root_ = temp_.path();
};

TEST_P(DocumentsFolders, CandidateFolder)
{
    const Case& c = GetParam();
    const std::string home = root_ + "/home";
    ScopedEnvironment environment;
    // HOME points inside the temporary folder, so no real home folder is read. This same path
    // replaces "<home>" in the expected text.
    environment.set("HOME", home);
    environment.set("XDG_DOCUMENTS_DIR", c.documentsVariable);
    environment.set("XDG_CONFIG_HOME", c.configHomeVariable ? std::optional<std::string>(root_ + "/config") : std::nullopt);
    // The file goes under XDG_CONFIG_HOME when the case sets it, else under $HOME/.config.
    if (c.userDirs)
        writeFile((c.configHomeVariable ? root_ + "/config" : home + "/.config") + "/user-dirs.dirs", c.userDirs);

    std::string expected = c.expected;
    // Replaces the 6-character "<home>" with the home path. For example, "<home>/VekFX/" becomes
    // root_ + "/home/VekFX/".
    if (const size_t at = expected.find("<home>"); at != std::string::npos)
        expected.replace(at, 6, home);
    const std::vector<std::string> candidates = platform::documentsFolderCandidates();
    if (expected.empty()) {
        EXPECT_TRUE(candidates.empty());
    } else {
        // Any non-empty expectation must come back as exactly one candidate.
        ASSERT_EQ(candidates.size(), 1u);
        EXPECT_EQ(candidates[0], expected);
    }
}

const char* const kTypicalUserDirs =
    "# This file is written by xdg-user-dirs-update\n"
    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
    "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
    "XDG_MUSIC_DIR=\"$HOME/Music\"\n";

// Expected folders end in "/VekFX/". A relative or unreadable setting falls back to the next
// source, ending at the home folder.
const Case kCases[] = {
    {"the environment names the folder", std::string("/media/show/docs/"), false, kTypicalUserDirs, "/media/show/docs/VekFX/"},
    {"user-dirs.dirs under $HOME/.config", std::nullopt, false, kTypicalUserDirs, "<home>/Dokumente/VekFX/"},
    {"user-dirs.dirs under XDG_CONFIG_HOME", std::nullopt, true, "XDG_DOCUMENTS_DIR=\"/srv/Docs\"\n", "/srv/Docs/VekFX/"},
    {"indented, escaped and the last entry winning", std::nullopt, false,
     "  XDG_DOCUMENTS_DIR=\"$HOME/old\"\n\tXDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"/\"\n", "<home>/My \"Docs\"/VekFX/"},
    {"a commented entry is no entry", std::nullopt, false, "# XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "<home>/VekFX/"},
    {"a relative entry is not usable", std::nullopt, false, "XDG_DOCUMENTS_DIR=\"Documents\"\n", "<home>/VekFX/"},
    {"$HOMEX is not $HOME", std::nullopt, false, "XDG_DOCUMENTS_DIR=\"$HOMEX/Docs\"\n", "<home>/VekFX/"},
    {"an entry without its closing quote", std::nullopt, false, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", "<home>/VekFX/"},
    {"documents switched off (set to $HOME)", std::nullopt, false, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "<home>/VekFX/"},
    {"a relative environment value falls back to the file", std::string("docs"), false, kTypicalUserDirs,
     "<home>/Dokumente/VekFX/"},
    {"no file: the home folder", std::nullopt, false, nullptr, "<home>/VekFX/"},
};

// Test names may hold only letters, digits and underscores. Every other character of the
// description therefore becomes '_'.
INSTANTIATE_TEST_SUITE_P(Posix, DocumentsFolders, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.what;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// With HOME, the documents variable and the config variable all unset, there is no candidate. An
// absolute documents variable alone then gives one.
TEST(DocumentsFoldersWithoutHome, NoHomeAndNoDocumentsGiveNoCandidate)
{
    ScopedEnvironment environment;
    environment.set("HOME", std::nullopt);
    environment.set("XDG_DOCUMENTS_DIR", std::nullopt);
    environment.set("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_TRUE(platform::documentsFolderCandidates().empty());
    environment.set("XDG_DOCUMENTS_DIR", std::string("/docs"));
    EXPECT_EQ(platform::documentsFolderCandidates(), std::vector<std::string>{"/docs/VekFX/"});
}

}  // namespace
