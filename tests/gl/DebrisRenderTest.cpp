// The debris atlas and render passes on real GL: the tile-culled render against a literal loop over
// all 96 pieces, the composite without pieces, the layers in front of and behind the effect, the
// floor shadows, and newborn pieces cutting their picture from the effect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "DebrisTestSupport.h"
#include "debris/DebrisSimulation.h"
#include "fields/FieldPass.h"
#include "glsl/Embedded.h"

using namespace debristest;

namespace {

constexpr int kFragment = 0, kSolid = 1, kGasFire = 5, kDigital = 9;
constexpr int kHostW = 160, kHostH = 90;

// Every piece over every pixel, straight from its state, with no reach test at all: the yardstick
// of the block's render (tests/gl/debris_render_reference.glsl).
std::string referenceText()
{
    std::ifstream file(ZD_SOURCE_DIR "/tests/gl/debris_render_reference.glsl");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Rgba8 {
    uint8_t r, g, b, a;
};

class DebrisRender : public DebrisTest {
protected:
    void SetUp() override
    {
        DebrisTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(big_.create(kHostW, kHostH, GL_RGBA8));
        ASSERT_TRUE(reference_.create(kHostW, kHostH, GL_RGBA8));
    }
    void TearDown() override
    {
        literal_.release();
        big_.release();
        reference_.release();
        DebrisTest::TearDown();
    }

    // The effect target's picture, from a function of the texel (x, y); premultiplied as given.
    void paintEffect(const std::function<Rgba8(int x, int y)>& at)
    {
        std::vector<uint8_t> px;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgba8 c = at(x, y);
                px.insert(px.end(), {c.r, c.g, c.b, c.a});
            }
        ffglex::Scoped2DTextureBinding bind(block_.effectTarget()->texture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    // Piece i's tile of the current atlas, from a function of the texel (x, y) within it.
    void paintTile(int i, const std::function<Rgba8(int x, int y)>& at)
    {
        std::vector<uint8_t> px;
        for (int y = 0; y < debris::kTileTexels; ++y)
            for (int x = 0; x < debris::kTileTexels; ++x) {
                const Rgba8 c = at(x, y);
                px.insert(px.end(), {c.r, c.g, c.b, c.a});
            }
        ffglex::Scoped2DTextureBinding bind(block_.targets().currentAtlas().texture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, (i % debris::kAtlasColumns) * debris::kTileTexels,
                        (i / debris::kAtlasColumns) * debris::kTileTexels, debris::kTileTexels, debris::kTileTexels,
                        GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    void fillAtlas(float r, float g, float b, float a)
    {
        const GLfloat colour[4] = {r, g, b, a};
        for (int slot = 0; slot < 2; ++slot) {
            ffglex::ScopedFramebufferBinding bind(slot ? block_.targets().nextAtlas().framebuffer()
                                                       : block_.targets().currentAtlas().framebuffer());
            glClearBufferfv(GL_COLOR, 0, colour);
        }
    }

    // The block's tile lists and render into `target` at `viewport`.
    void renderCulled(ffglex::RenderTarget& target, const int viewport[4])
    {
        std::copy_n(viewport, 4, in_.viewport);
        target.clear();
        ffglex::ScopedFramebufferBinding bind(target.framebuffer());
        const bool listed = block_.listTiles(debris::sanitised(in_), quad_);
        ASSERT_TRUE(listed);
        block_.render(debris::sanitised(in_), listed, quad_);
    }
    void renderLiteral(ffglex::RenderTarget& target, const int viewport[4])
    {
        if (!literal_.isCompiled()) {
            const std::string reference = referenceText();
            ASSERT_FALSE(reference.empty());
            ASSERT_TRUE(literal_.build(gputest::vertexText(), debris::debrisProgramText({reference.c_str()})));
        }
        target.clear();
        const auto& t = block_.targets();
        fields::FieldPass pass(target.framebuffer(), target.width(), target.height(), literal_,
                               {block_.effectTarget()->texture(), t.currentAtlas().texture(),
                                t.currentState(0).texture(), t.currentState(1).texture(), t.currentState(2).texture(),
                                t.currentState(3).texture()});
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        const char* samplers[] = {"fxTex", "atlasTex", "s0Tex", "s1Tex", "s2Tex", "s3Tex"};
        for (int unit = 0; unit < 6; ++unit)
            literal_.setInt(samplers[unit], unit);
        literal_.setVec4("viewRect", float(viewport[0]), float(viewport[1]), float(viewport[2]), float(viewport[3]));
        debris::setPieceLookUniforms(literal_, *in_.material, debris::sanitised(in_).dt, block_.aspect(),
                                     block_.clock());
        quad_.draw();
    }
    static std::vector<uint8_t> bytes(const ffglex::RenderTarget& t)
    {
        return zdtest::readPixelsBytes(t.framebuffer(), 0, 0, t.width(), t.height());
    }

    ffglex::RenderTarget big_, reference_;
    ffglex::Shader literal_;
};

// An opaque figure in the middle of the effect, transparent at the sides, with colour detail.
Rgba8 figure(int x, int y)
{
    const bool inside = x > 20 && x < 44 && y > 4;
    const uint8_t a = inside ? 255 : (x == 20 || x == 44 ? 128 : 0);
    return {static_cast<uint8_t>(a * (x * 4 % 256) / 255), static_cast<uint8_t>(a * (y * 7 % 256) / 255),
            static_cast<uint8_t>(a / 2), a};
}

int worstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int* pixel)
{
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        if (d > worst) {
            worst = d;
            *pixel = static_cast<int>(i / 4);
        }
    }
    return worst;
}

int invalidPixels(const std::vector<uint8_t>& px)
{
    int count = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        count += std::max({px[i], px[i + 1], px[i + 2]}) > px[i + 3];
    return count;
}

// Pieces of `preset` somewhere telling: over the picture, at its sides and on the floor, near the
// camera and far away, in front of the effect and behind it, young and melting, from the smallest
// to the largest a birth makes, tilted and turned, at rest or flying at `speed` uv/s in every
// direction.
Pieces scatteredPieces(int preset, float speed)
{
    const debris::MaterialPreset& m = debris::preset(preset);
    Pieces p(debris::kPieces);
    for (int i = 0; i < debris::kPieces; ++i) {
        Piece& q = p[static_cast<size_t>(i)];
        const float h = h21(float(i), 17.0f), k = h21(float(i), 29.0f), j = h21(float(i), 41.0f);
        q.px = i % 4 == 0 ? (i % 8 == 0 ? 0.01f : 0.99f) : 0.05f + 0.9f * h;
        q.py = i % 5 == 0 ? 0.02f + 0.05f * k : 0.05f + 0.9f * k;
        q.vx = speed * std::cos(6.2832f * j);
        q.vy = speed * std::sin(6.2832f * j);
        q.life = 0.02f + 0.98f * h21(float(i), 3.0f);
        q.grav = 1.0f;
        q.ang = 6.0f * h;
        q.size = m.mSizeMin * 0.4f + (m.mSizeMax * 2.0f - m.mSizeMin * 0.4f) * k * k;
        q.sd = 97.0f * k;
        q.lifeS = 1.0f;
        const float depths[6] = {-1.1f, -0.5f * h, -0.06f, 0.0f, 2.0f * k, 3.0f};
        q.z = depths[i % 6];
        q.tilt = 3.0f * k;
    }
    return p;
}

// Texts whose material variants do not compile: every material then draws with the general program.
std::string withoutVariants(const std::string& render)
{
    const size_t afterVersion = render.find('\n') + 1;
    return render.substr(0, afterVersion) + "#ifdef FX_DEBRIS_SHAPE\nno variant here\n#endif\n" + render.substr(afterVersion);
}

}  // namespace

// No piece is cut, by the tile lists or by its own reach: the block's render equals, within one
// 8-bit step, every piece drawn over every pixel straight from its state, for every material, at
// rest and as fast as a violent move throws pieces, in front of the effect and behind it, at the
// frame intervals hosts give (1/120 s to 1/15 s); with each material's own program and with the
// general one.
TEST_F(DebrisRender, TheRenderDrawsEveryPieceWhole)
{
    const int whole[4] = {0, 0, kHostW, kHostH};
    const int inset[4] = {7, 5, 141, 77};
    struct Scene {
        float speed, dt;
    };
    const Scene ownScenes[] = {{0.0f, 1.0f / 60}, {1.5f, 1.0f / 15}, {8.0f, 1.0f / 120}};
    const Scene generalScenes[] = {{3.0f, 1.0f / 30}};
    const std::string ownTexts = block_.texts.render;
    for (const bool general : {false, true}) {
        SCOPED_TRACE(general ? "the general program" : "each material's own program");
        testing::internal::CaptureStdout();
        block_.release();
        block_.texts.render = general ? withoutVariants(ownTexts) : ownTexts;
        start(0);
        testing::internal::GetCapturedStdout();
        for (int preset = 0; preset < debris::kPresetCount; ++preset) {
            SCOPED_TRACE(preset);
            setMaterial(preset);
            writePieces(block_.targets(), Pieces(debris::kPieces));
            paintEffect(figure);
            paintBody({0.45f, 0.5f, 0.2f, 1.5f, 0.6f});
            steps(25);  // newborn pieces cut their tiles from the effect
            const debris::RenderVariant variant = debris::renderVariant(debris::preset(preset));
            EXPECT_EQ(&block_.renderPrograms().programFor(debris::preset(preset)) == &block_.renderPrograms().general(),
                      general);
            EXPECT_EQ(block_.renderPrograms().variantProgram(variant)->isCompiled(), !general);
            int scene = 0;
            for (const Scene& s : general ? std::vector<Scene>(std::begin(generalScenes), std::end(generalScenes))
                                          : std::vector<Scene>(std::begin(ownScenes), std::end(ownScenes))) {
                SCOPED_TRACE(testing::Message() << s.speed << " uv/s, dt " << s.dt);
                writePieces(block_.targets(), scatteredPieces(preset, s.speed));
                in_.dt = s.dt;
                for (const int* viewport : {whole, inset}) {
                    if (viewport == inset && scene > 0)
                        continue;
                    renderCulled(big_, viewport);
                    renderLiteral(reference_, viewport);
                    const std::vector<uint8_t> culled = bytes(big_), literal = bytes(reference_);
                    int at = -1;
                    EXPECT_LE(worstDifference(culled, literal, &at), 1) << "pixel " << at % kHostW << "," << at / kHostW;
                    EXPECT_EQ(invalidPixels(culled), 0);
                }
                ++scene;
            }
        }
    }
    in_.dt = 1.0f / 60;
}

TEST_F(DebrisRender, WithoutLivePiecesTheOutputIsTheEffectClamped)
{
    start(kDigital);
    paintEffect([](int x, int y) {
        // Some texels hold more colour than alpha, as a careless effect might leave them.
        const uint8_t a = static_cast<uint8_t>((x * 13 + y * 7) % 256);
        return Rgba8{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 7), 200, a};
    });
    const int same[4] = {0, 0, kWidth, kHeight};
    ffglex::RenderTarget out;
    ASSERT_TRUE(out.create(kWidth, kHeight, GL_RGBA8));
    renderCulled(out, same);
    const std::vector<uint8_t> px = bytes(out);
    out.release();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * kWidth + x) * 4];
            const uint8_t a = static_cast<uint8_t>((x * 13 + y * 7) % 256);
            const uint8_t expected[4] = {std::min<uint8_t>(static_cast<uint8_t>(x * 4), a),
                                         std::min<uint8_t>(static_cast<uint8_t>(y * 7), a), std::min<uint8_t>(200, a), a};
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(p[c], expected[c]) << x << "," << y << " channel " << c;
        }
}

TEST_F(DebrisRender, PiecesAtTheBodysDepthHideBehindItAndPiecesFlyingAtTheCameraCoverIt)
{
    start(kSolid);
    // Opaque on the left half, transparent on the right.
    paintEffect([](int x, int) { return x < kWidth / 2 ? Rgba8{40, 80, 120, 255} : Rgba8{0, 0, 0, 0}; });
    fillAtlas(0.9f, 0.6f, 0.2f, 1.0f);
    const int whole[4] = {0, 0, kHostW, kHostH};
    struct Case {
        const char* what;
        float x, z;
        bool visible;
    } const cases[] = {
        {"at z = 0 over the opaque effect: hidden", 0.25f, 0.0f, false},
        {"at z = 0 over transparency: shown", 0.75f, 0.0f, true},
        {"at z = -0.04 over the opaque effect: still behind", 0.25f, -0.04f, false},
        {"at z = -0.3 over the opaque effect: in front", 0.25f, -0.3f, true},
    };
    renderCulled(big_, whole);
    const std::vector<uint8_t> empty = bytes(big_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pieces p(debris::kPieces);
        p[7].px = c.x;
        p[7].py = 0.5f;
        p[7].life = 0.8f;
        p[7].lifeS = 1.0f;
        p[7].size = 0.05f;
        p[7].z = c.z;
        writePieces(block_.targets(), p);
        renderCulled(big_, whole);
        const std::vector<uint8_t> px = bytes(big_);
        int changed = 0;
        for (size_t i = 0; i < px.size(); ++i)
            changed += px[i] != empty[i];
        EXPECT_EQ(changed > 0, c.visible) << changed;
    }
}

TEST_F(DebrisRender, FloorShadowsFallOnlyOnTheBottomBandAndOnlyBehindTheEffect)
{
    start(kFragment);
    fillAtlas(0, 0, 0, 0);  // the pieces themselves draw nothing: only their shadows show
    const int whole[4] = {0, 0, kHostW, kHostH};
    struct Case {
        const char* what;
        float y;
        uint8_t effectAlpha;
        bool shadow;
    } const cases[] = {
        {"a piece near the floor over transparency", 0.05f, 0, true},
        {"a piece higher than 0.23", 0.26f, 0, false},
        {"a piece near the floor behind an opaque effect", 0.05f, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paintEffect([&](int, int) { return Rgba8{0, 0, c.effectAlpha, c.effectAlpha}; });
        Pieces p(debris::kPieces);
        p[40].px = 0.5f;
        p[40].py = c.y;
        p[40].life = 1.0f;
        p[40].lifeS = 1.0f;
        p[40].size = 0.3f;  // large: its shadow would reach well above the band
        writePieces(block_.targets(), p);
        renderCulled(big_, whole);
        const std::vector<uint8_t> px = bytes(big_);
        int shadowed = 0, elsewhere = 0;
        for (int y = 0; y < kHostH; ++y)
            for (int x = 0; x < kHostW; ++x) {
                const uint8_t* q = &px[(static_cast<size_t>(y) * kHostW + x) * 4];
                const bool changed = q[3] != c.effectAlpha || q[0] != 0 || q[1] != 0;
                if (!changed)
                    continue;
                ((y + 0.5f) / kHostH < 0.08f ? shadowed : elsewhere) += 1;
                EXPECT_EQ(q[0] + q[1], 0) << "a shadow is black";
            }
        EXPECT_EQ(shadowed > 0, c.shadow) << shadowed;
        EXPECT_EQ(elsewhere, 0) << "nothing outside the bottom 8 %";
    }
}

TEST_F(DebrisRender, ANewbornPieceTakesItsSquareOfTheEffectAndOthersKeepTheirTiles)
{
    start(kDigital, 0.35f);
    paintEffect([](int x, int y) { return Rgba8{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 7), 90, 255}; });
    fillAtlas(0.2f, 0.4f, 0.6f, 1.0f);  // what every tile held before
    paint(movingOutlineEverywhere);
    step();
    const Pieces now = pieces();
    const std::vector<float> atlas = gputest::readTarget(block_.targets().currentAtlas());
    auto texel = [&](int x, int y) { return &atlas[(static_cast<size_t>(y) * debris::kAtlasWidth + x) * 4]; };
    int born = 0, kept = 0;
    for (int i = 0; i < debris::kPieces; ++i) {
        const int tx = (i % 12) * 32, ty = (i / 12) * 32;
        const float* centre = texel(tx + 16, ty + 16);
        const Piece& q = now[static_cast<size_t>(i)];
        if (q.spawned == 1.0f) {
            ++born;
            // Near the tile's centre the copy reads the effect at the birth point: red = 4 x texel column.
            const float expectedRed = std::clamp(q.px * kWidth - 0.5f, 0.0f, kWidth - 1.0f) * 4.0f / 255.0f;
            EXPECT_NEAR(centre[0], expectedRed, 8.0f / 255.0f) << "piece " << i;
            EXPECT_NEAR(centre[2], 90.0f / 255.0f, 1.0f / 255.0f);
        } else {
            ++kept;
            EXPECT_NEAR(centre[0], 0.2f, 1.0f / 255.0f) << "piece " << i;
            EXPECT_NEAR(centre[2], 0.6f, 1.0f / 255.0f) << "piece " << i;
        }
    }
    EXPECT_GT(born, 5);
    EXPECT_GT(kept, 5);
}


// The largest difference of any channel between neighbouring pixels, across or down.
int largestJump(const std::vector<uint8_t>& px, int width, int height)
{
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                const int here = px[(static_cast<size_t>(y) * width + x) * 4 + c];
                if (x + 1 < width)
                    worst = std::max(worst, std::abs(here - px[(static_cast<size_t>(y) * width + x + 1) * 4 + c]));
                if (y + 1 < height)
                    worst = std::max(worst, std::abs(here - px[(static_cast<size_t>(y + 1) * width + x) * 4 + c]));
            }
    return worst;
}

// A cloud shows the square it captured, magnified many times. Where that square was transparent (a
// birth point lies on the body's outline, so half of the square often is) the cloud fades into grey
// as softly as its lobes fade: neighbouring pixels of a lone cloud differ hardly more than in a
// cloud that captured one even colour.
TEST_F(DebrisRender, ACloudStaysSoftWhereItsCaptureWasTransparent)
{
    constexpr int kW = 480, kH = 270, kPiece = 40;
    start(kGasFire);
    paintEffect([](int, int) { return Rgba8{0, 0, 0, 0}; });
    Pieces p(debris::kPieces);
    p[kPiece].px = p[kPiece].py = 0.5f;
    p[kPiece].life = p[kPiece].lifeS = 1.0f;
    p[kPiece].size = 0.09f;  // the largest a birth makes
    p[kPiece].z = -1.1f;     // as near as a piece comes: about 55 pixels of half-extent here
    writePieces(block_.targets(), p);
    ffglex::RenderTarget view;
    ASSERT_TRUE(view.create(kW, kH, GL_RGBA8));
    const int viewport[4] = {0, 0, kW, kH};
    const Rgba8 ember{230, 60, 20, 255}, none{0, 0, 0, 0};
    const struct {
        const char* what;
        std::function<Rgba8(int x, int y)> capture;
    } captures[] = {
        {"one even colour", [&](int, int) { return ember; }},
        {"the left half transparent", [&](int x, int) { return x < 16 ? none : ember; }},
        {"a transparent corner", [&](int x, int y) { return x + y < 30 ? none : ember; }},
        {"half transparent, half grey", [&](int x, int) { return x < 16 ? none : Rgba8{128, 128, 128, 255}; }},
    };
    int even = -1;
    for (const auto& c : captures) {
        SCOPED_TRACE(c.what);
        paintTile(kPiece, c.capture);
        renderCulled(view, viewport);
        const int jump = largestJump(bytes(view), kW, kH);
        if (even < 0)
            even = jump;
        EXPECT_LE(jump, even + 3);
    }
    view.release();
}

// After the first debris frame no frame waits for a render program: that frame requests every
// material's own program and draws each into the host's kind of framebuffer once (where a driver
// builds a program's code at its first draw); turning Material through all ten then builds and
// draws in nothing. A framebuffer of another kind has every program drawn in again at once.
TEST_F(DebrisRender, TheFirstFrameDrawsInEveryProgramSoThatAMaterialChangeWaitsForNone)
{
    start(kDigital);
    paintBody({0.45f, 0.5f, 0.2f, 1.5f, 0.6f});
    const debris::RenderPrograms& programs = block_.renderPrograms();
    stepAndRender();
    const int variants = programs.drawnIn();
    EXPECT_EQ(variants, 9) << "one per shape of the ten materials; the general program is not needed";
    EXPECT_EQ(programs.coldCount(), 0);
    const int glPrograms = ffglex::liveGLObjects().programs;
    const size_t cached = ffglex::ProgramCache::entryCount();
    for (int preset = 0; preset < debris::kPresetCount; ++preset) {
        SCOPED_TRACE(preset);
        setMaterial(preset);
        stepAndRender();
        EXPECT_EQ(programs.drawnIn(), variants);
        EXPECT_NE(&block_.renderPrograms().programFor(debris::preset(preset)), &programs.general());
    }
    EXPECT_EQ(ffglex::liveGLObjects().programs, glPrograms);
    EXPECT_EQ(ffglex::ProgramCache::entryCount(), cached);

    ffglex::RenderTarget floatHost;
    ASSERT_TRUE(floatHost.create(kWidth, kHeight, GL_RGBA16F));
    {
        ffglex::ScopedFramebufferBinding bind(floatHost.framebuffer());
        block_.simulateAndDraw(in_, quad_);
    }
    EXPECT_EQ(programs.drawnIn(), 2 * variants) << "drawn in again for a float framebuffer";
    floatHost.release();
}

// Drawing a program in writes one pixel that the frame then covers: the frame that draws every
// program in shows exactly what the same frame shows once they are all drawn in.
TEST_F(DebrisRender, DrawingProgramsInChangesNoPixel)
{
    start(kGasFire);
    paintEffect(figure);
    fillAtlas(0.9f, 0.6f, 0.2f, 1.0f);
    Pieces p = scatteredPieces(kGasFire, 1.0f);
    p[0].px = 0.02f;  // listed in the tile of the pixel the programs are drawn in at
    p[0].py = 0.04f;
    p[0].z = 0.0f;
    writePieces(block_.targets(), p);
    const int whole[4] = {0, 0, kHostW, kHostH};
    renderCulled(big_, whole);
    ASSERT_EQ(block_.renderPrograms().drawnIn(), 9);
    const std::vector<uint8_t> first = bytes(big_);
    renderCulled(big_, whole);
    EXPECT_EQ(block_.renderPrograms().drawnIn(), 9);
    EXPECT_EQ(bytes(big_), first);
}

// Where the driver compiles in parallel, a material's own program may still be building: the
// general program draws the material meanwhile.
TEST_F(DebrisRender, TheGeneralProgramDrawsAMaterialUntilItsOwnProgramIsReady)
{
    debris::RenderPrograms programs;
    ASSERT_TRUE(programs.build(block_.texts.renderVertex, block_.texts.render));
    const debris::MaterialPreset& gasFire = debris::preset(kGasFire);
    EXPECT_EQ(&programs.programFor(gasFire), &programs.general()) << "requested, not yet settled";
    EXPECT_EQ(programs.nextCold(), &programs.general());
    programs.poll();
    EXPECT_EQ(&programs.programFor(gasFire), programs.variantProgram(debris::renderVariant(gasFire)));
    programs.release();
}

// While one material's own program has failed, the first debris frame draws the general program in
// with the others, so that the first frame of that material waits for no program.
TEST_F(DebrisRender, TheFirstFrameDrawsInTheGeneralProgramWhileAMaterialsOwnFailed)
{
    block_.texts.render = debristest::failingRenderWhen(block_.texts.render, debristest::kGasFireShape);
    testing::internal::CaptureStdout();
    start(kDigital);
    testing::internal::GetCapturedStdout();
    paintBody({0.45f, 0.5f, 0.2f, 1.5f, 0.6f});
    const debris::RenderPrograms& programs = block_.renderPrograms();
    stepAndRender();
    EXPECT_TRUE(programs.isWarm(programs.general()));
    EXPECT_EQ(programs.drawnIn(), 9) << "eight shapes of their own and the general program";
    setMaterial(kGasFire);
    stepAndRender();
    EXPECT_EQ(&block_.renderPrograms().programFor(debris::preset(kGasFire)), &programs.general());
    EXPECT_EQ(programs.drawnIn(), 9) << "Gas Fire's first frame drew nothing in";
}

// A material's own render program that does not compile leaves the material to the general
// program, without a word to the host; only a general program that does not compile turns debris
// off, once, whatever the material.
TEST_F(DebrisRender, OnlyTheGeneralRenderProgramFailingTurnsDebrisOff)
{
    const std::string render = block_.texts.render;
    const auto failingWhen = [&](const char* condition) { return debristest::failingRenderWhen(render, condition); };
    const debristest::HostLogCapture log;
    testing::internal::CaptureStdout();
    block_.texts.render = failingWhen(debristest::kGasFireShape);
    start(kGasFire);
    EXPECT_FALSE(block_.compileFailed());
    EXPECT_EQ(&block_.renderPrograms().programFor(debris::preset(kGasFire)), &block_.renderPrograms().general());
    EXPECT_NE(&block_.renderPrograms().programFor(debris::preset(kDigital)), &block_.renderPrograms().general());
    stepAndRender();
    EXPECT_TRUE(log.lines().empty());

    block_.release();
    block_.texts.render = failingWhen("!defined(FX_DEBRIS_SHAPE)");
    setMaterial(kDigital);
    EXPECT_FALSE(block_.enable(in_, kWidth, kHeight));
    setMaterial(kGasFire);
    EXPECT_FALSE(block_.enable(in_, kWidth, kHeight)) << "latched";
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(block_.compileFailed());
    EXPECT_EQ(log.lines().size(), 1u);
}
