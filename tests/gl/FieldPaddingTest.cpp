// The analysis fields read the image part of an input texture only: with the image in a larger
// storage padded with opaque white, the mask, motion and reveal fields are those of the same
// image in an exact texture, as a body moves along the image's top right corner.
#include "FieldTestSupport.h"

#include <algorithm>
#include <cmath>

namespace fieldtest {
namespace {

constexpr int kWidth = 24, kHeight = 16;
constexpr int kStorageWidth = 32, kStorageHeight = 32;

// Linear filtering, as hosts hand inputs over; the padding beyond the image (if the storage is
// larger) is opaque white.
GLuint paddedTexture(const std::vector<uint8_t>& rgba, int storageW, int storageH, int imageW = kWidth,
                     int imageH = kHeight)
{
    std::vector<uint8_t> storage(static_cast<size_t>(storageW) * storageH * 4, 255);
    for (int y = 0; y < imageH; ++y)
        std::copy_n(&rgba[static_cast<size_t>(y) * imageW * 4], imageW * 4, &storage[static_cast<size_t>(y) * storageW * 4]);
    GLuint texture = zdtest::makeTexture(storage, storageW, storageH);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

int textureWidth(GLuint texture)
{
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    return width;
}

// The largest difference between two textures over their first width x height texels (from the
// bottom left): the image's part of each.
float largestDifference(GLuint a, GLuint b, int width, int height)
{
    const std::vector<float> ta = readTexture(a), tb = readTexture(b);
    const int wa = textureWidth(a), wb = textureWidth(b);
    float worst = 0.0f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            worst = std::max(worst, std::abs(ta[static_cast<size_t>(y) * wa * 4 + x] - tb[static_cast<size_t>(y) * wb * 4 + x]));
    return worst;
}

class FieldPaddingTest : public FieldTest {
protected:
    // One frame of the fixture's stage and of `other`, each on its own input, whose textures
    // are then deleted.
    void frameSideBySide(fields::AnalysisFields& other, const fields::FrameInputs& otherIn)
    {
        fields_.run(in_, config_, inertiaPre_, quad_);
        other.run(otherIn, config_, inertiaPre_, quad_);
        in_.hostTime += timeStep_;
        glDeleteTextures(1, &in_.input->Handle);
        glDeleteTextures(1, &otherIn.input->Handle);
    }
};

TEST_F(FieldPaddingTest, FieldsOfAPaddedInputAreThoseOfTheExactImage)
{
    struct Case {
        const char* what;
        float scope, motionMode;
    };
    // Full frame without motion: the passes read the host's texture; Person with motion: they
    // read the stabilised copy and the motion history follows it.
    const Case cases[] = {{"host texture", 0.0f, 0.0f}, {"stabilised copy", 1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fields::AnalysisFields padded;
        ASSERT_TRUE(padded.buildLeadingPrograms(config_) && padded.buildTrailingPrograms(config_));
        ASSERT_TRUE(padded.ensureTargets(fields::fieldSizeFor(kViewportWidth, kViewportHeight), config_));
        start();
        in_.scope = c.scope;
        in_.edgeSmooth = c.scope;
        in_.motionMode = c.motionMode;
        in_.motion = 1.0f;
        for (int frame = 0; frame < 6; ++frame) {
            const auto image = discImage(kWidth, kHeight, {{14.0f + 2.0f * frame, 12.0f, 5.0f}});
            FFGLTextureStruct exactRecord{kWidth, kHeight, kWidth, kHeight, paddedTexture(image, kWidth, kHeight)};
            in_.input = &exactRecord;
            in_.maxU = in_.maxV = 1.0f;
            fields::FrameInputs paddedIn = in_;
            FFGLTextureStruct paddedRecord{kWidth, kHeight, kStorageWidth, kStorageHeight,
                                           paddedTexture(image, kStorageWidth, kStorageHeight)};
            paddedIn.input = &paddedRecord;
            paddedIn.maxU = static_cast<float>(kWidth) / kStorageWidth;
            paddedIn.maxV = static_cast<float>(kHeight) / kStorageHeight;
            frameSideBySide(padded, paddedIn);
        }
        const int fieldW = 480, fieldH = fields::fieldSizeFor(kViewportWidth, kViewportHeight).height;
        EXPECT_LT(largestDifference(fields_.maskField(), padded.maskField(), fieldW, fieldH), 2e-3f) << "mask field";
        EXPECT_LT(largestDifference(fields_.motionField(), padded.motionField(), fieldW, fieldH), 2e-3f) << "motion field";
        if (c.motionMode > 0.5f) {
            ASSERT_NE(padded.revealField(), 0u);
            EXPECT_LT(largestDifference(fields_.revealField(), padded.revealField(), kWidth, kHeight), 2e-3f)
                << "motion history";
            EXPECT_LT(largestDifference(fields_.effectiveInput(), padded.effectiveInput(), kWidth, kHeight), 2e-3f)
                << "stabilised copy";
        }
        padded.release();
        fields_.release();
        in_.input = nullptr;
    }
}

// A host may keep its storage and narrow the image inside it. The texels the image gives up still
// hold its earlier picture; the motion history must not count them as changed along the new
// edge: the stage then holds what a stage that had the narrow image from the start holds.
TEST_F(FieldPaddingTest, AnImageThatNarrowsInItsStorageMarksNoChangeBeyondItsNewEdge)
{
    constexpr int kWideW = kStorageWidth, kNarrowW = kWidth;
    // Dark up to the narrow image's edge, white beyond it: leaving the white behind is no change.
    auto picture = [](int w, int frame) {
        std::vector<uint8_t> rgba = discImage(w, kHeight, {{6.0f + 2.0f * frame, 8.0f, 4.0f}});
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                if (x >= kNarrowW)
                    std::fill_n(p, 4, 255);
                p[3] = 255;
            }
        return rgba;
    };
    fields::AnalysisFields narrowFromStart;
    ASSERT_TRUE(narrowFromStart.buildLeadingPrograms(config_) && narrowFromStart.buildTrailingPrograms(config_));
    ASSERT_TRUE(narrowFromStart.ensureTargets(fields::fieldSizeFor(kViewportWidth, kViewportHeight), config_));
    start();
    in_.scope = 0.0f;
    in_.motionMode = 1.0f;
    in_.motion = 1.0f;
    for (int frame = 0; frame < 6; ++frame) {
        const bool narrowed = frame >= 3;
        const int imageW = narrowed ? kNarrowW : kWideW;
        FFGLTextureStruct narrowing{static_cast<GLuint>(imageW), kHeight, kStorageWidth, kHeight,
                                    paddedTexture(picture(imageW, frame), kStorageWidth, kHeight, imageW, kHeight)};
        FFGLTextureStruct narrow{kNarrowW, kHeight, kStorageWidth, kHeight,
                                 paddedTexture(picture(kNarrowW, frame), kStorageWidth, kHeight, kNarrowW, kHeight)};
        in_.input = &narrowing;
        in_.maxU = static_cast<float>(imageW) / kStorageWidth;
        in_.maxV = 1.0f;
        fields::FrameInputs narrowIn = in_;
        narrowIn.input = &narrow;
        narrowIn.maxU = static_cast<float>(kNarrowW) / kStorageWidth;
        frameSideBySide(narrowFromStart, narrowIn);
        if (narrowed) {
            SCOPED_TRACE(frame);
            EXPECT_LT(largestDifference(fields_.revealField(), narrowFromStart.revealField(), kNarrowW, kHeight), 2e-3f);
            EXPECT_LT(largestDifference(fields_.effectiveInput(), narrowFromStart.effectiveInput(), kNarrowW, kHeight), 2e-3f);
        }
    }
    narrowFromStart.release();
    in_.input = nullptr;
}

}  // namespace
}  // namespace fieldtest
