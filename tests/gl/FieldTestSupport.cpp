/*
 * Implements the helpers shared by the field tests and the FieldTest fixture. The image builders
 * return RGBA8 bytes, and texture reads and fills each attach the texture to a temporary
 * framebuffer for one call. The fixture sets the config and inputs in SetUp; start builds programs
 * and targets and must come before frame. setInput owns the input texture: it deletes the previous
 * one, and TearDown deletes the last.
 */
#include "FieldTestSupport.h"

#include <algorithm>
#include <cmath>

namespace fieldtest {
namespace {

// A framebuffer around one texture for the length of a read or fill.
class TextureFramebuffer {
public:
    // bind_ is declared before framebuffer_, so it captures the bindings before they change here.
    // It is destroyed after the destructor body, so it restores them once the framebuffer is
    // deleted.
    explicit TextureFramebuffer(GLuint texture) : bind_(0)
    {
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    ~TextureFramebuffer() { glDeleteFramebuffers(1, &framebuffer_); }
    GLuint name() const { return framebuffer_; }

private:
    ffglex::ScopedFramebufferBinding bind_;  // restores the bindings found on entry
    GLuint framebuffer_ = 0;
};

}  // namespace

std::vector<uint8_t> uniformImage(int w, int h, Colour8 colour)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    return pixels;
}

std::vector<uint8_t> greyImage(int w, int h, int level)
{
    const auto v = static_cast<uint8_t>(level);
    return uniformImage(w, h, {v, v, v, 255});
}

std::vector<uint8_t> discImage(int w, int h, const std::vector<Disc>& discs)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float coverage = 0.0f;
            for (const Disc& d : discs)
                coverage = std::max(coverage, d.radius - std::hypot(x + 0.5f - d.cx, y + 0.5f - d.cy) + 0.5f);
            const auto v = static_cast<uint8_t>(std::lround(255.0f * std::clamp(coverage, 0.0f, 1.0f)));
            // All four channels get the coverage, giving premultiplied white.
            std::fill_n(pixels.begin() + (static_cast<size_t>(y) * w + x) * 4, 4, v);
        }
    return pixels;
}

float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

fields::FieldSize textureSize(GLuint texture)
{
    fields::FieldSize size;
    ffglex::Scoped2DTextureBinding bind(texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &size.height);
    return size;
}

std::vector<float> readTexture(GLuint texture)
{
    // Queries the size first so that the whole of level 0 is read.
    const fields::FieldSize size = textureSize(texture);
    TextureFramebuffer framebuffer(texture);
    return zdtest::readPixelsFloat(framebuffer.name(), 0, 0, size.width, size.height);
}

Texel readTexel(GLuint texture, int x, int y)
{
    TextureFramebuffer framebuffer(texture);
    // Reads a single texel at (x, y), counted from the bottom left.
    const std::vector<float> v = zdtest::readPixelsFloat(framebuffer.name(), x, y, 1, 1);
    return {v[0], v[1], v[2], v[3]};
}

void fillTexture(GLuint texture, const Texel& value)
{
    TextureFramebuffer framebuffer(texture);
    // Clears draw buffer 0 of the temporary framebuffer, which covers all of level 0.
    glClearBufferfv(GL_COLOR, 0, value.data());
}

void FieldTest::SetUp()
{
    gputest::GpuTest::SetUp();
    // These flags must be set before start, which builds under them.
    config_.motionField = true;
    config_.motionControls = true;
    config_.genericInertia = true;
    in_.viewport[2] = in_.scaledWidth = kViewportWidth;
    in_.viewport[3] = in_.scaledHeight = kViewportHeight;
    // Host time starts at 1.0, and each frame adds timeStep_.
    in_.edgeSmooth = 0.0f;  // the stabilisation stage stays off unless a test wants it
    in_.hostTime = 1.0;
}

void FieldTest::TearDown()
{
    fields_.release();
    if (input_.Handle)
        glDeleteTextures(1, &input_.Handle);
    gputest::GpuTest::TearDown();
}

void FieldTest::start()
{
    ASSERT_TRUE(fields_.buildLeadingPrograms(config_));
    ASSERT_TRUE(fields_.buildTrailingPrograms(config_));
    ASSERT_TRUE(fields_.ensureTargets(fields::fieldSizeFor(kViewportWidth, kViewportHeight), config_));
}

void FieldTest::setInput(const std::vector<uint8_t>& rgba, int w, int h, int storageW, int storageH)
{
    if (input_.Handle)
        glDeleteTextures(1, &input_.Handle);
    // Storage defaults to the image size, so maxU and maxV are then 1. A 24-wide image in 32-wide
    // storage gives maxU = 0.75.
    storageW = storageW > 0 ? storageW : w;
    storageH = storageH > 0 ? storageH : h;
    input_ = {static_cast<FFUInt32>(w), static_cast<FFUInt32>(h), static_cast<FFUInt32>(storageW),
              static_cast<FFUInt32>(storageH), zdtest::makeTexture(rgba, w, h, storageW, storageH)};
    in_.input = &input_;
    in_.maxU = static_cast<float>(w) / storageW;
    in_.maxV = static_cast<float>(h) / storageH;
}

void FieldTest::frame()
{
    fields_.run(in_, config_, inertiaPre_, quad_);
    // Advancing after run means the next frame sees a later host time.
    in_.hostTime += timeStep_;
}

}  // namespace fieldtest
