/*
 * Checks the screen quad. Drawn over a 4x2 target with a shader that outputs its uv, every texel
 * must be covered and receive its centre's uv, with the origin at the bottom left. The draw must
 * leave no vertex array or array buffer bound. A quad that was moved from and then released must
 * draw nothing.
 */
#include "GpuTestSupport.h"

using ffglex::RenderTarget;
using ffglex::Shader;

namespace gputest {
namespace {

using GpuScreenQuadTest = GpuTest;

TEST_F(GpuScreenQuadTest, CoversTheTargetWithUVFromTheBottomLeftAndLeavesNothingBound)
{
    constexpr int kW = 4, kH = 2;
    RenderTarget target;
    ASSERT_TRUE(target.create(kW, kH, GL_RGBA32F));
    Shader uvShader;
    ASSERT_TRUE(uvShader.build(vertexText(), constantFragment("vec4(uv, 0.0, 1.0)")));
    // Clears first so any texel the quad misses keeps alpha 0.
    target.clear();
    draw(target, uvShader);

    const std::vector<float> pixels = readTarget(target);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Row 0 of the readback is the bottom row; texel (1, 0) expects u = 1.5 / 4 = 0.375
            // and v = 0.5 / 2 = 0.25.
            const float* p = &pixels[static_cast<size_t>((y * kW + x) * 4)];
            EXPECT_NEAR(p[0], (x + 0.5f) / kW, 1e-5f) << x << "," << y;
            EXPECT_NEAR(p[1], (y + 0.5f) / kH, 1e-5f) << x << "," << y;
            EXPECT_EQ(p[3], 1.f) << "pixel " << x << "," << y << " not covered";
        }
    // Starts at -1 so that a query which writes nothing cannot pass as 0.
    GLint vertexArray = -1, arrayBuffer = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    EXPECT_EQ(vertexArray, 0);
    EXPECT_EQ(arrayBuffer, 0);
    uvShader.release();
    target.release();
}

TEST_F(GpuScreenQuadTest, AReleasedQuadDrawsNothing)
{
    ffglex::ScreenQuad quad;
    ASSERT_TRUE(quad.initialise());
    ffglex::ScreenQuad moved = std::move(quad);
    EXPECT_FALSE(quad.exists());
    moved.release();
    EXPECT_FALSE(moved.exists());

    Shader white;
    ASSERT_TRUE(white.build(vertexText(), constantFragment("vec4(1.0)")));
    // Alpha starts at 0, so any fragment drawn by the white shader would change it to 1.
    pixel_.clear();
    {
        ffglex::ScopedFramebufferBinding bind(pixel_.framebuffer());
        glViewport(0, 0, 1, 1);
        ffglex::ScopedProgramBinding program(white.program());
        moved.draw();
    }
    EXPECT_EQ(readTarget(pixel_)[3], 0.f);
    white.release();
}

}  // namespace
}  // namespace gputest
