// The clean copy of a float input: it follows the input's size in both directions, and keeps the
// input's precision, so a 32-bit input passes values that a half float cannot hold unchanged.
#include <cmath>
#include <vector>

#include "GpuTestSupport.h"
#include "fields/InputGuard.h"

namespace gputest {
namespace {

class InputGuardTest : public GpuTest {
protected:
    void TearDown() override
    {
        guard_.release();
        glDeleteTextures(1, &input_);
        GpuTest::TearDown();
    }

    // A float input of this size and format holding `texels` (RGBA, bottom row first).
    FFGLTextureStruct upload(int w, int h, GLenum format, const std::vector<float>& texels)
    {
        if (!input_)
            glGenTextures(1, &input_);
        glBindTexture(GL_TEXTURE_2D, input_);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, GL_RGBA, GL_FLOAT, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        const auto uw = static_cast<FFUInt32>(w), uh = static_cast<FFUInt32>(h);
        return {uw, uh, uw, uh, input_};
    }

    struct Read {
        int width = 0, height = 0;
        GLint format = 0;
        std::vector<float> texels;
    };
    static Read read(GLuint texture)
    {
        Read r;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &r.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &r.height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &r.format);
        r.texels.resize(static_cast<size_t>(r.width) * r.height * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, r.texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return r;
    }

    // The guard's record for this input, read back.
    Read guarded(const FFGLTextureStruct& input)
    {
        const FFGLTextureStruct clean = guard_.run(input, quad_);
        EXPECT_NE(clean.Handle, input.Handle) << "a float input is read through the copy";
        EXPECT_EQ(clean.Width, input.Width);
        EXPECT_EQ(clean.Height, input.Height);
        return read(clean.Handle);
    }

    fields::InputGuard guard_;
    GLuint input_ = 0;
};

// Every texel distinct: a copy of the wrong size or place shows.
std::vector<float> numbered(int w, int h)
{
    std::vector<float> texels(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<float>(i % 4 == 3 ? 1.0 : 0.001 * static_cast<double>(i));
    return texels;
}

TEST_F(InputGuardTest, TheCopyFollowsTheInputsSizeInEitherDirection)
{
    const int sizes[][2] = {{8, 6}, {8, 10}, {12, 10}, {12, 4}, {8, 4}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        const std::vector<float> texels = numbered(size[0], size[1]);
        const Read copy = guarded(upload(size[0], size[1], GL_RGBA16F, texels));
        EXPECT_EQ(copy.width, size[0]);
        EXPECT_EQ(copy.height, size[1]);
        ASSERT_EQ(copy.texels.size(), texels.size());
        for (size_t i = 0; i < texels.size(); ++i)
            ASSERT_NEAR(copy.texels[i], texels[i], std::abs(texels[i]) * 1e-3f) << "texel value " << i;
    }
}

TEST_F(InputGuardTest, AFloatInputKeepsItsPrecisionAndRange)
{
    // Beyond half float: a step of 2^-20 above 1, values past 65504, a tiny one, a large negative one.
    const std::vector<float> wide = {1.0f + 0x1p-20f, 70000.0f, 1.0e-7f, -3.5e5f, 123456.789f, 0.1f, 2.5e9f, 1.0f};
    struct Case {
        const char* what;
        GLenum format;
        std::vector<float> texels;
    };
    const Case cases[] = {
        {"32-bit input", GL_RGBA32F, wide},
        {"16-bit input", GL_RGBA16F, {0.5f, 1.25f, 2048.0f, 1.0f, -3.0f, 0.25f, 60000.0f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read copy = guarded(upload(2, 1, c.format, c.texels));
        EXPECT_EQ(copy.format, static_cast<GLint>(c.format));
        ASSERT_EQ(copy.texels.size(), c.texels.size());
        for (size_t i = 0; i < c.texels.size(); ++i)
            EXPECT_EQ(copy.texels[i], c.texels[i]) << "texel value " << i;
    }
}

}  // namespace
}  // namespace gputest
