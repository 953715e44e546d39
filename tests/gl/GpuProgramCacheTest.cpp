/*
 * Tests the program cache behind ffglex::Shader. Builds and requests of byte-identical texts share
 * one linked program, counted per user, and the last release deletes it. The tests compare cache
 * entries (newEntries) and live GL objects (liveGLObjects) with the counts at the start of the
 * test. Failed builds must leave no objects and print a log under a stage prefix. Requests build
 * asynchronously and settle through poll.
 */
#include "GpuTestSupport.h"

using ffglex::Shader;
namespace ProgramCache = ffglex::ProgramCache;

namespace gputest {
namespace {

const std::string& red()
{
    // The function-local static builds the text once, so every call returns the same bytes, which
    // sharing depends on.
    static const std::string text = constantFragment("vec4(1.0, 0.0, 0.0, 1.0)");
    return text;
}

const std::string& green()
{
    static const std::string text = constantFragment("vec4(0.0, 1.0, 0.0, 1.0)");
    return text;
}

struct Recipe {
    std::string vertex, geometry, fragment;
    std::vector<std::string> varyings;

    // The varyings are assigned on every call, even when empty, because the tests show they count
    // in whether two builds share a program.
    bool buildInto(Shader& shader) const
    {
        shader.transformFeedbackVaryings = varyings;
        return shader.build(vertex, geometry, fragment);
    }
};

class GpuProgramCacheTest : public GpuTest {
protected:
    void expectColour(Shader& shader, float r, float g)
    {
        // Compares only red and green, and exactly, since the programs under test write constant
        // colours.
        const std::vector<float> pixel = drawPixel(shader);
        ASSERT_EQ(pixel.size(), 4u);
        EXPECT_EQ(pixel[0], r);
        EXPECT_EQ(pixel[1], g);
    }
};

TEST_F(GpuProgramCacheTest, SecondBuildOfTheSameTextsSharesTheProgramUntilTheLastRelease)
{
    Shader first, second;
    ASSERT_TRUE(first.build(vertexText(), red()));
    // Taken after the first build, so the second build must add no program object.
    const int programsAfterFirst = ffglex::liveGLObjects().programs;
    ASSERT_TRUE(second.build(vertexText(), red()));
    const GLuint program = first.program();

    EXPECT_EQ(second.program(), program);
    EXPECT_EQ(ffglex::liveGLObjects().programs, programsAfterFirst) << "the second build linked a program";
    EXPECT_EQ(ffglex::liveGLObjects().shaders, objectsAtStart().shaders) << "stage shaders outlive the link";
    EXPECT_EQ(newEntries(), 1u);
    EXPECT_EQ(ProgramCache::referenceCount(program), 2);

    // After the first release the program survives for the remaining user.
    first.release();
    EXPECT_FALSE(first.isCompiled());
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_EQ(ProgramCache::referenceCount(program), 1);
    expectColour(second, 1.f, 0.f);

    second.release();
    // The last release deletes the GL program and removes its entry.
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_EQ(newEntries(), 0u);
}

TEST_F(GpuProgramCacheTest, ProgramsAreSharedOnlyForByteIdenticalTexts)
{
    const Recipe base{vertexText(), "", red(), {}};
    const Recipe capture{vertexText(), "", "", {"uv"}};
    const struct {
        const char* name;
        Recipe a, b;
        bool shared;
    } cases[] = {
        {"identical", base, base, true},
        {"fragment one byte longer", base, {vertexText(), "", red() + " ", {}}, false},
        {"vertex one byte longer", base, {vertexText() + " ", "", red(), {}}, false},
        {"a captured varying", base, {vertexText(), "", red(), {"uv"}}, false},
        {"vertex-only capture", capture, capture, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh shaders each iteration, released at its end, so every iteration starts with no
        // entries.
        Shader a, b;
        ASSERT_TRUE(c.a.buildInto(a));
        ASSERT_TRUE(c.b.buildInto(b));
        EXPECT_EQ(a.program() == b.program(), c.shared);
        // Sharing means one entry and two users; otherwise each shader has its own entry.
        EXPECT_EQ(newEntries(), c.shared ? 1u : 2u);
        a.release();
        b.release();
    }
}

TEST_F(GpuProgramCacheTest, RebuildingGivesUpTheOldEntryFirst)
{
    Shader a, b;
    ASSERT_TRUE(a.build(vertexText(), red()));
    ASSERT_TRUE(b.build(vertexText(), red()));
    const GLuint redProgram = a.program();

    // Rebuilding a releases its red reference before taking green, so red keeps only b's
    // reference.
    ASSERT_TRUE(a.build(vertexText(), green()));
    EXPECT_EQ(ProgramCache::referenceCount(redProgram), 1);
    EXPECT_EQ(newEntries(), 2u);
    expectColour(a, 0.f, 1.f);
    expectColour(b, 1.f, 0.f);

    ASSERT_TRUE(b.build(vertexText(), green()));
    // b was the last user of red, so rebuilding it deletes the red program.
    EXPECT_FALSE(glIsProgram(redProgram)) << "the last user of the old program rebuilt";
    EXPECT_EQ(newEntries(), 1u);
    // a and b now share the green program.
    EXPECT_EQ(ProgramCache::referenceCount(a.program()), 2);
    a.release();
    b.release();
}

TEST_F(GpuProgramCacheTest, UniformLocationsFollowTheProgramAcrossARebuild)
{
    // "value" sits behind another uniform in the second program, so a stale location would miss.
    Shader shader;
    ASSERT_TRUE(shader.build(vertexText(), fragment("uniform vec4 value;", "fragColor = value;")));
    const GLint before = shader.location("value");
    ASSERT_TRUE(shader.build(vertexText(), fragment("uniform vec4 aaa; uniform vec4 bbb; uniform vec4 value;",
                                                    "fragColor = aaa * bbb + value;")));
    // The location must be looked up in the current program, not kept from the first one.
    EXPECT_EQ(shader.location("value"), glGetUniformLocation(shader.program(), "value"));
    EXPECT_NE(shader.location("value"), before) << "locations coincide; the check above proves nothing";
    const std::vector<float> pixel = drawPixel(shader, [](Shader& s) {
        // With aaa at zero, aaa * bbb vanishes whatever bbb holds, so the pixel is value alone.
        s.setVec4("aaa", 0.f, 0.f, 0.f, 0.f);
        s.setVec4("value", 0.25f, 0.5f, 0.75f, 1.f);
    });
    EXPECT_EQ(pixel, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
    shader.release();
}

TEST_F(GpuProgramCacheTest, UndeclaredUniformsAreIgnored)
{
    Shader shader;
    ASSERT_TRUE(shader.build(vertexText(), fragment("uniform vec4 value;", "fragColor = value;")));
    const std::vector<float> pixel = drawPixel(shader, [](Shader& s) {
        s.setVec4("value", 0.25f, 0.5f, 0.75f, 1.f);
        // Setting uniforms the program does not declare must do nothing and raise no GL error.
        s.setFloat("notDeclared", 3.f);
        s.setVec2("notDeclared2", 1.f, 2.f);
        s.setVec3("notDeclared3", 1.f, 2.f, 3.f);
        s.setVec4("notDeclared4", 1.f, 2.f, 3.f, 4.f);
        s.setInt("notDeclaredSampler", 7);
    });
    EXPECT_EQ(pixel, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
    // An unknown name gives location -1.
    EXPECT_EQ(shader.location("notDeclared"), -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    shader.release();
}

TEST_F(GpuProgramCacheTest, CompileAndLinkErrorsAreReportedWithTheStagePrefixAndLeaveNothing)
{
    const std::string kVersion = "#version 410 core\n";
    const std::string brokenVertex = kVersion + "void main() { gl_Position = vec4(0.0) }\n";
    const std::string brokenGeometry =
        kVersion + "layout(points) in;\nlayout(points, max_vertices = 1) out;\nvoid main() { EmitVertex() }\n";
    const std::string brokenFragment = kVersion + "out vec4 fragColor;\nvoid main() { fragColor = vec4(1.0) }\n";
    // The vertex stage writes uv as a vec2; compiling each stage alone cannot see the clash.
    const std::string unlinkable = "#version 410 core\nin vec3 uv;\nout vec4 fragColor;\n"
                                   "void main() { fragColor = vec4(uv, 1.0); }\n";
    using Step = ffglex::BuildFailure::Step;
    const struct {
        const char* name;
        Recipe recipe;
        const char* prefix;
        Step step;  // what the object keeps of the failure
    } cases[] = {
        {"vertex syntax", {brokenVertex, "", red(), {}}, "Vertex Shader error: ", Step::Vertex},
        {"geometry syntax", {vertexText(), brokenGeometry, red(), {}}, "Geometry Shader error: ", Step::Geometry},
        {"fragment syntax", {vertexText(), "", brokenFragment, {}}, "Fragment Shader error: ", Step::Fragment},
        {"varying type mismatch", {vertexText(), "", unlinkable, {}}, "Fragment Shader error: ", Step::Link},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shader shader;
        // Build failures print to stdout, which is captured so that its contents can be checked.
        testing::internal::CaptureStdout();
        const bool built = c.recipe.buildInto(shader);
        const std::string output = testing::internal::GetCapturedStdout();

        EXPECT_FALSE(built);
        EXPECT_EQ(shader.program(), 0u);
        EXPECT_EQ(newEntries(), 0u);
        // Every stage shader and program made for the failed build must be gone.
        EXPECT_TRUE(sameCounts(ffglex::liveGLObjects(), objectsAtStart())) << "stage shaders or program left";
        const std::string prefix = c.prefix;
        // The output must start with the stage's prefix and carry more than a newline after it.
        EXPECT_EQ(output.compare(0, prefix.size(), prefix), 0) << output;
        ASSERT_GT(output.size(), prefix.size() + 1) << "no GL log after the prefix";
        EXPECT_EQ(output.back(), '\n');
        EXPECT_EQ(shader.state(), ffglex::BuildState::Failed);
        EXPECT_EQ(shader.failure().step, c.step);
        EXPECT_NE(shader.failure().log.find_first_not_of(" \n"), std::string::npos) << "the driver's log is kept";
        // The log kept in the shader must be the one printed.
        EXPECT_NE(output.find(shader.failure().log), std::string::npos) << "the log kept is the log reported";
        shader.release();
        // Releasing clears the failure.
        EXPECT_EQ(shader.failure().step, Step::None) << "released, it has no failure";
    }
}

// Polls until the build settles; a driver that compiles in parallel may take a while.
ffglex::BuildState pollUntilSettled(Shader& shader)
{
    // Gives up after 100000 polls and returns the state then, so a build that never settles fails
    // the callers' Ready checks instead of hanging the test.
    for (int i = 0; i < 100000 && shader.poll() == ffglex::BuildState::Building; ++i) {
    }
    return shader.state();
}

TEST_F(GpuProgramCacheTest, RequestsOfTheSameTextsShareOneBuildThatSettlesForEach)
{
    Shader first, second;
    // request returns at once; the program settles only through poll.
    ASSERT_TRUE(first.request(vertexText(), red()));
    ASSERT_TRUE(second.request(vertexText(), red()));
    EXPECT_EQ(first.state(), ffglex::BuildState::Building);
    EXPECT_FALSE(first.isCompiled()) << "a building program must not be drawn with";
    EXPECT_EQ(newEntries(), 1u);
    // One program object exists already while the build is still in progress.
    EXPECT_EQ(ffglex::liveGLObjects().programs, objectsAtStart().programs + 1);

    ASSERT_EQ(pollUntilSettled(first), ffglex::BuildState::Ready);
    ASSERT_EQ(pollUntilSettled(second), ffglex::BuildState::Ready);
    EXPECT_EQ(first.program(), second.program());
    EXPECT_EQ(ffglex::liveGLObjects().shaders, objectsAtStart().shaders) << "stage shaders outlive the build";
    expectColour(second, 1.f, 0.f);

    Shader late;  // a request after the build settled gets the linked program at once
    ASSERT_TRUE(late.request(vertexText(), red()));
    // The cache entry is already linked, so the first poll reports Ready.
    EXPECT_EQ(late.poll(), ffglex::BuildState::Ready);
    EXPECT_EQ(late.program(), first.program());
    first.release();
    second.release();
    late.release();
    // Releasing all three users removes the entry.
    EXPECT_EQ(newEntries(), 0u);
}

TEST_F(GpuProgramCacheTest, AFailedRequestIsReportedOnceAndLeavesNothing)
{
    const std::string broken = "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0) }\n";
    Shader first, second;
    ASSERT_TRUE(first.request(vertexText(), broken));
    ASSERT_TRUE(second.request(vertexText(), broken));
    // Capture starts after both requests, since the failure is printed only while polling.
    testing::internal::CaptureStdout();
    EXPECT_EQ(pollUntilSettled(first), ffglex::BuildState::Failed);
    EXPECT_EQ(pollUntilSettled(second), ffglex::BuildState::Failed);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(output.find("Fragment Shader error: "), 0u) << output;
    // The second user's poll must not print the shared failure again.
    EXPECT_EQ(output.find("Fragment Shader error: ", 1), std::string::npos) << "reported twice: " << output;
    EXPECT_EQ(second.failure().step, ffglex::BuildFailure::Step::Fragment) << "each user keeps the failure";
    EXPECT_EQ(second.failure().log, first.failure().log);
    EXPECT_NE(output.find(first.failure().log), std::string::npos);
    // A failed build leaves the shader with program 0.
    EXPECT_EQ(first.program(), 0u);
    EXPECT_EQ(newEntries(), 0u);
    EXPECT_TRUE(sameCounts(ffglex::liveGLObjects(), objectsAtStart()));
}

TEST_F(GpuProgramCacheTest, ABuildReleasedBeforeItSettlesLeavesNothing)
{
    Shader shader;
    ASSERT_TRUE(shader.request(vertexText(), green()));
    // Releasing while the build is still in progress must leave no entry and no GL objects.
    shader.release();
    EXPECT_EQ(shader.state(), ffglex::BuildState::Empty);
    EXPECT_EQ(newEntries(), 0u);
    EXPECT_TRUE(sameCounts(ffglex::liveGLObjects(), objectsAtStart())) << "stage shaders or program left";
}

TEST_F(GpuProgramCacheTest, RejectedTextsLeaveABuiltObjectUntouched)
{
    Shader shader;
    ASSERT_TRUE(shader.build(vertexText(), red()));
    const GLuint program = shader.program();
    const struct {
        const char* name;
        std::string vertex, fragment;
    } cases[] = {{"empty vertex", "", green()}, {"empty fragment without varyings", vertexText(), ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty texts are refused before anything is changed: the shader keeps its program and its
        // single reference, and still draws red.
        EXPECT_FALSE(shader.build(c.vertex, c.fragment));
        EXPECT_EQ(shader.program(), program);
        EXPECT_EQ(ProgramCache::referenceCount(program), 1);
        expectColour(shader, 1.f, 0.f);
    }
    shader.release();
}

TEST_F(GpuProgramCacheTest, AProgramDeletedBehindTheCachesBackIsNotHandedOut)
{
    Shader stale, fresh;
    ASSERT_TRUE(stale.build(vertexText(), red()));
    GLuint deleted = stale.program();
    // Deletes the program without going through the cache.
    ffglex::deleteProgram(deleted);
    ASSERT_FALSE(glIsProgram(stale.program()));

    ASSERT_TRUE(fresh.build(vertexText(), red()));
    // The deleted program is not handed out again; the fresh build gets a new entry, and the stale
    // entry stays until its user releases it.
    EXPECT_EQ(newEntries(), 2u) << "the stale entry stays until its user releases it";
    EXPECT_TRUE(glIsProgram(fresh.program()));
    expectColour(fresh, 1.f, 0.f);

    fresh.release();
    stale.release();
    // Releasing both users clears both entries.
    EXPECT_EQ(newEntries(), 0u);
}

}  // namespace
}  // namespace gputest
