#pragma once
// Shared by the analysis-field GL tests: a fixture that drives fields::AnalysisFields frame by
// frame on a small input with a 64 x 36 host viewport (a 480 x 270 field), and helpers to make
// inputs and to read, fill and measure the textures it publishes.
#include <array>
#include <cstdint>
#include <vector>

#include "GpuTestSupport.h"
#include "fields/AnalysisFields.h"

namespace fieldtest {

constexpr int kViewportWidth = 64;
constexpr int kViewportHeight = 36;

struct Colour8 {
    uint8_t r, g, b, a;
};
std::vector<uint8_t> uniformImage(int w, int h, Colour8 colour);
// An opaque grey picture of the given level.
std::vector<uint8_t> greyImage(int w, int h, int level);
// White discs with anti-aliased coverage (premultiplied) on transparent black; centres and radii
// in pixels.
struct Disc {
    float cx, cy, radius;
};
std::vector<uint8_t> discImage(int w, int h, const std::vector<Disc>& discs);

float smoothstep(float e0, float e1, float x);

using Texel = std::array<float, 4>;
fields::FieldSize textureSize(GLuint texture);
// Reads a whole texture as floats (bottom row first) through a temporary framebuffer.
std::vector<float> readTexture(GLuint texture);
Texel readTexel(GLuint texture, int x, int y);
// Fills a texture with one value through a temporary framebuffer.
void fillTexture(GLuint texture, const Texel& value);

class FieldTest : public gputest::GpuTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the programs and the field targets for the test viewport.
    void start();
    // Replaces the input picture (storage may be larger than the image).
    void setInput(const std::vector<uint8_t>& rgba, int w, int h, int storageW = 0, int storageH = 0);
    // Runs the stage once; the host time then advances by timeStep.
    void frame();
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }

    fields::AnalysisFields fields_;
    fields::StageConfig config_;
    fields::FrameInputs in_;
    bool inertiaPre_ = false;
    double timeStep_ = 1.0 / 60.0;
    FFGLTextureStruct input_{};
};

}  // namespace fieldtest
