// A host that deletes vertex arrays the plugin made in its context (it cleans up names it takes
// for its own, or deletes a range): the next frame finds what is missing, makes it again and
// renders as an instance that lost nothing, and the host's log hears of it once. Vertex arrays the
// host makes afterwards are its own and stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/Dispatch.h"
#include "gpu/GLObjectCounts.h"
#include "support/EglContexts.h"
#include "support/GLTestSupport.h"
#include "support/InProcessHost.h"

using zdtest::EglContext;
using zdtest::InProcessOutput;

namespace {

constexpr int kW = 40, kH = 24;
constexpr int kMostSettlingFrames = 300;  // frames an instance may take to build its programs

double frameTime(int i) { return 1.0 + i / 30.0; }

std::vector<std::string>& hostLog()
{
    static std::vector<std::string> lines;
    return lines;
}

std::vector<GLuint> liveVertexArrays()
{
    std::vector<GLuint> names;
    for (GLuint name = 1; name <= 512; ++name)
        if (glIsVertexArray(name))
            names.push_back(name);
    return names;
}

std::vector<GLuint> madeSince(const std::vector<GLuint>& before)
{
    std::vector<GLuint> made;
    for (GLuint name : liveVertexArrays())
        if (std::find(before.begin(), before.end(), name) == before.end())
            made.push_back(name);
    return made;
}


TEST(VertexArrayRecovery, AHostDeletingThePluginsVertexArraysCostsNoFrameAndIsToldOnce)
{
    ZD_REQUIRE_GL();
    struct Case {
        const char* what;
        bool quad, tiles, hostMakesMore;
    };
    const Case cases[] = {{"the quad's", true, false, false},
                          {"the debris tiles'", false, true, false},
                          {"both, and the host makes vertex arrays of its own", true, true, true}};
    ffgl::setLogCallback([](const char* line) { hostLog().emplace_back(line); });
    const ffglex::GLObjectCounts countsBefore = ffglex::liveGLObjects();
    std::string error;
    auto context = EglContext::create(nullptr, &error);  // one for all: the programs are built once
    ASSERT_TRUE(context) << error;
    {
        // The programs built once, so that the reference and the victim build theirs alike and
        // start debris on the same frame.
        InProcessOutput warm;
        ASSERT_TRUE(warm.open(kW, kH));
        EXPECT_TRUE(zdtest::setShowSettings(warm));
        for (int i = 0; i < kMostSettlingFrames && !warm.settled(); ++i)
            ASSERT_EQ(warm.process(frameTime(i)), ffgl::FF_SUCCESS);
        EXPECT_TRUE(warm.settled());
        EXPECT_TRUE(warm.free());
        warm.releaseHostObjects();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InProcessOutput reference, victim;
        ASSERT_TRUE(reference.open(kW, kH));
        EXPECT_TRUE(zdtest::setShowSettings(reference));  // the quad and the tiles' vertex array in use
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(reference.process(frameTime(i)), ffgl::FF_SUCCESS);
        const std::vector<GLuint> beforeVictim = liveVertexArrays();
        ASSERT_TRUE(victim.open(kW, kH));
        EXPECT_TRUE(zdtest::setShowSettings(victim));
        const std::vector<GLuint> quadArrays = madeSince(beforeVictim);
        const std::vector<GLuint> beforeDebris = liveVertexArrays();
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(victim.process(frameTime(i)), ffgl::FF_SUCCESS);
        const std::vector<GLuint> tileArrays = madeSince(beforeDebris);
        ASSERT_EQ(quadArrays.size(), 1u);
        ASSERT_EQ(tileArrays.size(), 1u);
        int next = 3;  // both draw debris from here on, with every program built
        for (; next < kMostSettlingFrames && !(reference.settled() && victim.settled()); ++next) {
            ASSERT_EQ(reference.process(frameTime(next)), ffgl::FF_SUCCESS);
            ASSERT_EQ(victim.process(frameTime(next)), ffgl::FF_SUCCESS);
        }

        hostLog().clear();
        std::vector<GLuint> deleted;
        if (c.quad)
            deleted.push_back(quadArrays[0]);
        if (c.tiles)
            deleted.push_back(tileArrays[0]);
        glDeleteVertexArrays(static_cast<GLsizei>(deleted.size()), deleted.data());
        std::vector<GLuint> hosts(deleted.size());
        if (c.hostMakesMore) {
            glGenVertexArrays(static_cast<GLsizei>(hosts.size()), hosts.data());
            for (GLuint name : hosts)
                glBindVertexArray(name);
            glBindVertexArray(0);
        }

        for (int i = next; i < next + 4; ++i) {
            ASSERT_EQ(reference.process(frameTime(i)), ffgl::FF_SUCCESS) << "frame " << i;
            ASSERT_EQ(victim.process(frameTime(i)), ffgl::FF_SUCCESS) << "frame " << i;
            EXPECT_EQ(victim.read(), reference.read()) << "frame " << i;
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << i;
        }
        const auto told = std::count_if(hostLog().begin(), hostLog().end(), [](const std::string& line) {
            return line.find("vertex array") != std::string::npos;
        });
        EXPECT_EQ(told, 1) << "the host's log hears of it once";
        if (c.hostMakesMore)
            for (GLuint name : hosts)
                EXPECT_TRUE(glIsVertexArray(name)) << "the host's vertex array " << name << " was deleted";

        EXPECT_TRUE(victim.free());
        EXPECT_TRUE(reference.free());
        if (c.hostMakesMore)
            for (GLuint name : hosts)
                EXPECT_TRUE(glIsVertexArray(name)) << "the host's vertex array " << name << " was deleted";
        glDeleteVertexArrays(static_cast<GLsizei>(hosts.size()), hosts.data());
        victim.releaseHostObjects();
        reference.releaseHostObjects();
    }
    ffgl::setLogCallback(nullptr);
    context.reset();
    zdtest::ensureGLContext();
    const ffglex::GLObjectCounts countsAfter = ffglex::liveGLObjects();
    EXPECT_EQ(countsAfter.vertexArrays, countsBefore.vertexArrays);
    EXPECT_EQ(countsAfter.buffers, countsBefore.buffers);
    EXPECT_EQ(countsAfter.textures, countsBefore.textures);
}

}  // namespace
