/*
 * Tests RenderTarget on a live GL context: storage per internal format, refusal of a second create
 * or of bad sizes, edge-clamped linear sampling, a clear that keeps the caller's bindings and
 * viewport, and release after a move. Most tests draw through the fixture's draw helper with
 * valueShader_, which writes kWritten to every pixel. They then read back floats through
 * readTarget. The base fixture counts GL objects and program cache entries in its SetUp, before
 * valueShader_ is built. So the shader must be built after that count and released before the base
 * TearDown compares it.
 */
#include "GpuTestSupport.h"

using ffglex::RenderTarget;
using ffglex::Shader;

namespace gputest {
namespace {

// The values lie outside the unit range and one is negative, so float formats keep them and 8-bit
// formats clamp them: 2.5 reads 1, -1 reads 0, and 0.25 is stored as round(0.25 * 255) = 64, which
// reads 64/255.
constexpr float kWritten[4] = {2.5f, -1.f, 0.25f, 1.f};

// Passed as draw's setUniforms callback, which runs after the program is bound, so setVec4 lands
// on valueShader_'s program.
void writeConstant(Shader& s)
{
    s.setVec4("value", kWritten[0], kWritten[1], kWritten[2], kWritten[3]);
}

struct FormatCase {
    GLenum format;
    float expected[4];  // read back as RGBA: missing channels read 0, and alpha 1
    // For example, RGBA16F has 4 channels of 2 bytes, so 8 bytes per texel; a 4x2 target then
    // holds 64 bytes.
    int bytesPerTexel;
};

class GpuRenderTargetTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        // When ZD_REQUIRE_GL skips the test there is no context, so building the shader is not
        // attempted.
        if (!IsSkipped())
            ASSERT_TRUE(valueShader_.build(vertexText(), fragment("uniform vec4 value;", "fragColor = value;")));
    }
    void TearDown() override
    {
        // Released before the base TearDown, which compares object and cache counts taken before
        // this shader existed; releasing it later would report a leaked program.
        valueShader_.release();
        GpuTest::TearDown();
    }
    Shader valueShader_;
};

// Float formats keep values outside the unit range, 8-bit ones clamp; fewer channels keep fewer;
// the bytes of every target's storage are counted while it exists.
TEST_F(GpuRenderTargetTest, EachFormatKeepsItsChannelsAndRangeAndCountsItsBytes)
{
    // RG8 keeps R clamped to 1 and G clamped to 0, its missing B reads 0 and its alpha reads 1;
    // RG16F keeps 2.5 and -1 but drops B.
    const FormatCase cases[] = {
        {GL_RGBA8, {1.f, 0.f, 64.f / 255.f, 1.f}, 4},   {GL_RG8, {1.f, 0.f, 0.f, 1.f}, 2},
        {GL_R8, {1.f, 0.f, 0.f, 1.f}, 1},               {GL_RGBA16F, {2.5f, -1.f, 0.25f, 1.f}, 8},
        {GL_RG16F, {2.5f, -1.f, 0.f, 1.f}, 4},          {GL_RGBA32F, {2.5f, -1.f, 0.25f, 1.f}, 16},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        // Taken fresh for each case, so each format's bytes are measured on their own.
        const std::int64_t bytesBefore = ffglex::liveTextureBytes();
        RenderTarget target;
        ASSERT_TRUE(target.create(4, 2, c.format));
        EXPECT_EQ(target.byteSize(), 4 * 2 * c.bytesPerTexel);
        EXPECT_EQ(ffglex::liveTextureBytes() - bytesBefore, 4 * 2 * c.bytesPerTexel);
        GLint internalFormat = 0;
        {
            // The binding scope makes the query below read this target's texture at level 0.
            ffglex::Scoped2DTextureBinding bind(target.texture());
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
        }
        // Checks that the texture has exactly the requested format and that no other format was
        // used in its place.
        EXPECT_EQ(static_cast<GLenum>(internalFormat), c.format);
        draw(target, valueShader_, writeConstant);
        const std::vector<float> pixels = readTarget(target);
        // Readback is 4 floats per texel, and 4x2 texels give 32.
        ASSERT_EQ(pixels.size(), 4u * 2u * 4u);
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_NEAR(pixels[i], c.expected[i % 4], 1e-3f) << "component " << i;
        target.release();
        // Release must zero the size and give back every counted byte.
        EXPECT_EQ(target.byteSize(), 0);
        EXPECT_EQ(ffglex::liveTextureBytes(), bytesBefore);
    }
}

TEST_F(GpuRenderTargetTest, CreateOnAnExistingTargetFailsAndKeepsItsObjectsAndContents)
{
    RenderTarget target;
    ASSERT_TRUE(target.create(2, 2, GL_RGBA16F));
    draw(target, valueShader_, writeConstant);
    const GLuint framebuffer = target.framebuffer();
    const GLuint texture = target.texture();

    // This create asks for a different size and format, so any reallocation would show in the
    // width, format or contents checked below.
    EXPECT_FALSE(target.create(8, 8, GL_RGBA8));
    EXPECT_EQ(target.framebuffer(), framebuffer);
    EXPECT_EQ(target.texture(), texture);
    EXPECT_EQ(target.width(), 2);
    EXPECT_EQ(target.internalFormat(), static_cast<GLenum>(GL_RGBA16F));
    // 2.5 survives only in the original RGBA16F storage; RGBA8 storage would read 1.
    EXPECT_FLOAT_EQ(readTarget(target)[0], kWritten[0]);
    target.release();
}

TEST_F(GpuRenderTargetTest, FailedCreateLeavesAnEmptyTargetAndNoObjects)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    // Zero, zero height, negative width, and one past GL_MAX_TEXTURE_SIZE on each axis.
    const int sizes[][2] = {{0, 0}, {4, 0}, {-1, 4}, {limit + 1, 4}, {4, limit + 1}};
    // Drains any pending GL errors so that the check at the loop's end sees only errors raised by
    // create.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Counted here: the fixture's program made the context's records (and their markers) after
    // the fixture counted.
    const ffglex::GLObjectCounts before = ffglex::liveGLObjects();
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        RenderTarget target;
        EXPECT_FALSE(target.create(size[0], size[1], GL_RGBA8));
        EXPECT_FALSE(target.exists());
        EXPECT_EQ(target.texture(), 0u);
        EXPECT_EQ(target.width(), 0);
        // Equal counts show that a failed create leaves behind no texture or framebuffer.
        EXPECT_EQ(ffglex::liveGLObjects().textures, before.textures);
        EXPECT_EQ(ffglex::liveGLObjects().framebuffers, before.framebuffers);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "refused before GL could complain";
    }
}

TEST_F(GpuRenderTargetTest, SamplingClampsToTheEdgeAndFiltersLinearly)
{
    // Two columns, 0 on the left and 1 on the right; their centres sit at u = 0.25 and 0.75.
    RenderTarget source;
    // RGBA16F keeps the column values exactly, so the interpolated results are not rounded to 8
    // bits.
    ASSERT_TRUE(source.create(2, 1, GL_RGBA16F));
    Shader columns;
    // step(0.5, uv.x) gives 0 at the left centre u = 0.25 and 1 at the right centre u = 0.75.
    ASSERT_TRUE(columns.build(vertexText(), constantFragment("vec4(step(0.5, uv.x))")));
    draw(source, columns);

    Shader sampler;
    ASSERT_TRUE(sampler.build(vertexText(), fragment("uniform sampler2D src; uniform float u;",
                                                     "fragColor = texture(src, vec2(u, 0.5));")));
    // u = 1.2 clamps to the right texel and gives 1; u = -0.3 clamps to the left and gives 0; u =
    // 0.5 lies halfway between the centres and gives 0.5; u = 0.375 is a quarter of the way from
    // 0.25 to 0.75 and gives 0.25.
    const struct {
        float u;
        float expected;
    } cases[] = {{1.2f, 1.f}, {-0.3f, 0.f}, {0.5f, 0.5f}, {0.375f, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.u);
        // Binds on the active unit; setInt("src", 0) expects this to be unit 0.
        ffglex::Scoped2DTextureBinding bind(source.texture());
        const std::vector<float> pixel = drawPixel(sampler, [&](Shader& s) {
            s.setInt("src", 0);
            s.setFloat("u", c.u);
        });
        ASSERT_EQ(pixel.size(), 4u);
        EXPECT_NEAR(pixel[0], c.expected, 1e-3f);
    }
    sampler.release();
    columns.release();
    source.release();
}

TEST_F(GpuRenderTargetTest, ClearZeroesTheTargetAndRestoresTheBindings)
{
    RenderTarget target, draw1, read1;
    ASSERT_TRUE(target.create(2, 2, GL_RGBA32F));
    ASSERT_TRUE(draw1.create(1, 1, GL_RGBA8));
    ASSERT_TRUE(read1.create(1, 1, GL_RGBA8));
    draw(target, valueShader_, writeConstant);

    // A distinct draw framebuffer, read framebuffer and viewport, so clear must put back each one
    // separately.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw1.framebuffer());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read1.framebuffer());
    glViewport(3, 4, 5, 6);
    target.clear();
    GLint drawBinding = 0, readBinding = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Only needed for the queries above; the test's own bindings are removed before the objects
    // are released.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    EXPECT_EQ(static_cast<GLuint>(drawBinding), draw1.framebuffer());
    EXPECT_EQ(static_cast<GLuint>(readBinding), read1.framebuffer());
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{3, 4, 5, 6}));
    // Exact zeros, alpha included: valueShader_ had written 1 there, so clear reached every
    // channel.
    for (float v : readTarget(target))
        EXPECT_EQ(v, 0.f);
    for (RenderTarget* t : {&target, &draw1, &read1})
        t->release();
}

TEST_F(GpuRenderTargetTest, ReleaseDeletesTheObjectsZeroesTheTargetAndKeepsTheFormat)
{
    RenderTarget made;
    ASSERT_TRUE(made.create(4, 4, GL_RGBA16F));
    // Moving out must leave `made` empty, so its later release deletes nothing twice.
    RenderTarget target = std::move(made);
    EXPECT_FALSE(made.exists());
    const GLuint framebuffer = target.framebuffer();
    const GLuint texture = target.texture();

    target.release();
    // glIsFramebuffer and glIsTexture show that the GL objects were deleted, and not only their
    // names dropped.
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(target.framebuffer(), 0u);
    EXPECT_EQ(target.texture(), 0u);
    EXPECT_EQ(target.width(), 0);
    EXPECT_EQ(target.height(), 0);
    EXPECT_EQ(target.internalFormat(), static_cast<GLenum>(GL_RGBA16F));
    // A second release, and the release of the moved-from target, must not delete anything again;
    // the fixture's counts would show an over-delete.
    target.release();
    made.release();
}

}  // namespace
}  // namespace gputest
