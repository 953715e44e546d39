// The log file calls of the POSIX platform layer: lines go to regular files only. A symbolic link
// named like the log is not followed, a named pipe is refused at once (with or without a reader,
// and nothing is written into it), and so is a folder. Files are read only when regular (a link to
// one is followed) and not too large, and a named pipe in their place is never waited for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>

#include "platform/Platform.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class LogFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.made());
    }

    // The call, on another thread, must come back within a second; one stuck on a pipe is released
    // by opening the pipe's other end (for reading after an append, for writing after a read), so
    // the test ends either way.
    bool within(const fs::path& path, int otherEnd, const std::function<bool()>& call, bool* cameBack)
    {
        auto result = std::async(std::launch::async, call);
        *cameBack = result.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
        if (!*cameBack) {
            const int end = open(path.c_str(), otherEnd | O_NONBLOCK);
            const bool value = result.get();
            close(end);
            return value;
        }
        return result.get();
    }
    bool appendWithin(const fs::path& path, const std::string& text, bool* cameBack)
    {
        return within(path, O_RDONLY, [&] { return platform::appendToRegularFile(path.string(), text); }, cameBack);
    }
    bool readWithin(const fs::path& path, std::string& text, bool* cameBack)
    {
        return within(path, O_WRONLY, [&] { return platform::readRegularFile(path.string(), text); }, cameBack);
    }

    const zdtest::TempFolder temp_{"zd-logfiles"};
    const fs::path root_ = temp_.path();
};

TEST_F(LogFiles, ARegularFileIsMadeAndAppendedTo)
{
    const fs::path log = root_ / "perf.log";
    EXPECT_EQ(platform::regularFileSize(log.string()), 0u);
    ASSERT_TRUE(platform::appendToRegularFile(log.string(), "one\n"));
    ASSERT_TRUE(platform::appendToRegularFile(log.string(), "two\n"));
    EXPECT_EQ(readText(log), "one\ntwo\n");
    EXPECT_EQ(platform::regularFileSize(log.string()), 8u);
    ASSERT_TRUE(platform::replaceFile(log.string(), log.string() + ".1"));
    EXPECT_EQ(readText(log.string() + ".1"), "one\ntwo\n");
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(LogFiles, ASymbolicLinkIsNotFollowed)
{
    const fs::path target = root_ / "elsewhere.txt";
    std::ofstream(target) << "keep\n";
    const fs::path log = root_ / "perf.log";
    fs::create_symlink(target, log);
    EXPECT_FALSE(platform::appendToRegularFile(log.string(), "line\n"));
    EXPECT_EQ(readText(target), "keep\n");
    EXPECT_TRUE(fs::is_symlink(log));
    EXPECT_EQ(platform::regularFileSize(log.string()), 0u) << "the link's target is not measured";

    const fs::path dangling = root_ / "dangling.log";
    fs::create_symlink(root_ / "made-through-a-link.txt", dangling);
    EXPECT_FALSE(platform::appendToRegularFile(dangling.string(), "line\n"));
    EXPECT_FALSE(fs::exists(root_ / "made-through-a-link.txt"));
}

TEST_F(LogFiles, ANamedPipeIsRefusedAtOnceWithOrWithoutAReader)
{
    const fs::path log = root_ / "perf.log";
    ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
    bool cameBack = false;
    EXPECT_FALSE(appendWithin(log, "line\n", &cameBack));
    EXPECT_TRUE(cameBack) << "the append waited for a reader of the pipe";

    const int reader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(appendWithin(log, "line\n", &cameBack));
    EXPECT_TRUE(cameBack);
    char byte = 0;
    EXPECT_LE(read(reader, &byte, 1), 0) << "a line went into the pipe";
    close(reader);
}

TEST_F(LogFiles, AFolderIsRefused)
{
    const fs::path log = root_ / "perf.log";
    fs::create_directory(log);
    EXPECT_FALSE(platform::appendToRegularFile(log.string(), "line\n"));
    EXPECT_EQ(platform::regularFileSize(log.string()), 0u);
}

TEST_F(LogFiles, OnlyARegularFileIsReadAndNothingElseIsWaitedFor)
{
    const std::string body = "void main() { fragColor = vec4(1.0); }\n";
    std::ofstream(root_ / "body.glsl", std::ios::binary) << body;
    fs::create_symlink(root_ / "body.glsl", root_ / "linked.glsl");
    ASSERT_EQ(mkfifo((root_ / "pipe.glsl").c_str(), 0644), 0);
    fs::create_directory(root_ / "folder.glsl");
    std::ofstream(root_ / "large.glsl", std::ios::binary) << std::string(platform::kReadLimitBytes + 1, ' ');
    std::ofstream(root_ / "at-limit.glsl", std::ios::binary) << std::string(platform::kReadLimitBytes, ' ');
    const struct {
        const char* name;
        bool read;
        size_t size;
    } cases[] = {
        {"body.glsl", true, body.size()},
        {"linked.glsl", true, body.size()},
        {"at-limit.glsl", true, platform::kReadLimitBytes},
        {"pipe.glsl", false, 0},
        {"folder.glsl", false, 0},
        {"large.glsl", false, 0},
        {"missing.glsl", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "untouched";
        bool cameBack = false;
        EXPECT_EQ(readWithin(root_ / c.name, text, &cameBack), c.read);
        EXPECT_TRUE(cameBack) << "the read waited";
        EXPECT_EQ(text.size(), c.read ? c.size : std::string("untouched").size());
    }
}

}  // namespace
