#pragma once
// Shared by the GPU layer's GL tests: a fixture that proves each test gives back every GL object,
// program cache entry and pooled target it made, and helpers to draw a fragment snippet into a
// render target through the layer itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "glsl/Embedded.h"
#include "gpu/GLObjectCounts.h"
#include "gpu/RenderTarget.h"
#include "gpu/ScopedBindings.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"
#include "gpu/TargetPool.h"
#include "support/GLTestSupport.h"

namespace gputest {

// A complete fragment program around `body`, with `uv` from the common vertex shader.
inline std::string fragment(const std::string& declarations, const std::string& body)
{
    return "#version 410 core\nin vec2 uv;\nout vec4 fragColor;\n" + declarations + "\nvoid main() {\n" + body +
           "\n}\n";
}

inline std::string constantFragment(const char* colour) { return fragment("", std::string("fragColor = ") + colour + ";"); }

inline const std::string& vertexText()
{
    static const std::string text = glsl::common_vs;
    return text;
}

inline std::vector<float> readTarget(const ffglex::RenderTarget& target)
{
    return zdtest::readPixelsFloat(target.framebuffer(), 0, 0, target.width(), target.height());
}

inline bool sameCounts(const ffglex::GLObjectCounts& a, const ffglex::GLObjectCounts& b)
{
    return a.textures == b.textures && a.framebuffers == b.framebuffers && a.programs == b.programs &&
           a.shaders == b.shaders && a.vertexArrays == b.vertexArrays && a.buffers == b.buffers &&
           a.queries == b.queries && a.syncs == b.syncs;
}

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        haveGL_ = true;
        ASSERT_TRUE(quad_.initialise());
        ASSERT_TRUE(pixel_.create(1, 1, GL_RGBA32F));
        objectsBefore_ = ffglex::liveGLObjects();
        entriesBefore_ = ffglex::ProgramCache::entryCount();
        poolBefore_ = ffglex::TargetPool::size();
    }

    void TearDown() override
    {
        if (!haveGL_)
            return;
        EXPECT_TRUE(sameCounts(ffglex::liveGLObjects(), objectsBefore_)) << "GL objects leaked or over-deleted";
        EXPECT_EQ(ffglex::ProgramCache::entryCount(), entriesBefore_);
        EXPECT_EQ(ffglex::TargetPool::size(), poolBefore_);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        quad_.release();
        pixel_.release();
    }

    const ffglex::GLObjectCounts& objectsAtStart() const { return objectsBefore_; }
    size_t newEntries() const { return ffglex::ProgramCache::entryCount() - entriesBefore_; }
    size_t newPooled() const { return ffglex::TargetPool::size() - poolBefore_; }

    // One full-target pass: the target's framebuffer and viewport, the shader's program, the quad.
    void draw(const ffglex::RenderTarget& target, ffglex::Shader& shader,
              const std::function<void(ffglex::Shader&)>& setUniforms = {})
    {
        ffglex::ScopedFramebufferBinding bindTarget(target.framebuffer());
        glViewport(0, 0, target.width(), target.height());
        ffglex::ScopedProgramBinding bindProgram(shader.program());
        if (setUniforms)
            setUniforms(shader);
        quad_.draw();
    }

    // Draws with `shader` into a 1x1 RGBA32F target and reads the pixel back.
    std::vector<float> drawPixel(ffglex::Shader& shader, const std::function<void(ffglex::Shader&)>& setUniforms = {})
    {
        draw(pixel_, shader, setUniforms);
        return readTarget(pixel_);
    }

    ffglex::ScreenQuad quad_;
    ffglex::RenderTarget pixel_;

private:
    bool haveGL_ = false;
    ffglex::GLObjectCounts objectsBefore_;
    size_t entriesBefore_ = 0;
    size_t poolBefore_ = 0;
};

}  // namespace gputest
