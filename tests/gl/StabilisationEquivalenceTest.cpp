// The stabilised input and the motion history's trail hold, texel for texel, what the earlier pair
// of passes wrote (tests/gl/reference/), now that the stabilisation pass marks the changed pixels
// once each (into an R8 target), draws its copy in place where the context allows it, and the
// history keeps only its trail (R8): on the moving built-in clip, frame after frame, keyed and full
// frame, at two sensitivities.
#include <fstream>
#include <sstream>
#include <string>

#include "FieldTestSupport.h"
#include "media/GeneratedClip.h"
#include "fields/FieldPass.h"
#include "fields/FieldRules.h"
#include "glsl/Embedded.h"
#include "gpu/ContextFeatures.h"

namespace fieldtest {
namespace {

constexpr int kWidth = 96, kHeight = 54;
constexpr int kFrames = 14;

// One channel of a texture read as RGBA floats.
std::vector<float> channel(const std::vector<float>& rgba, int c)
{
    std::vector<float> values;
    for (size_t i = static_cast<size_t>(c); i < rgba.size(); i += 4)
        values.push_back(rgba[i]);
    return values;
}

std::string referenceText(const char* file)
{
    std::ifstream in(std::string(ZD_SOURCE_DIR "/tests/gl/reference/") + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The clip's frame, rows bottom first as GL takes them (the orientation does not matter here).
std::vector<uint8_t> clipFrame(int i)
{
    return host::GeneratedClip::render(kWidth, kHeight, 0.8 + i / 30.0).pixels;
}

// The earlier stabilisation and history passes, run side by side with the stage.
class ReferencePasses {
public:
    bool create()
    {
        if (!stabilise_.build(glsl::common_vs, referenceText("field_stabilise.glsl")) ||
            !history_.build(glsl::common_vs, referenceText("field_history.glsl")))
            return false;
        for (ffglex::RenderTarget* t : {&stab_[0], &stab_[1], &hist_[0], &hist_[1]}) {
            if (!t->create(kWidth, kHeight, GL_RGBA8))
                return false;
            t->clear();
        }
        return true;
    }

    void run(GLuint input, float amin, float decay, float motionSens, bool warm, const ffglex::ScreenQuad& quad)
    {
        {
            fields::FieldPass pass(stab_[1 - index_], stabilise_, {input, stab_[index_].texture()});
            stabilise_.setInt("inputTexture", 0);
            stabilise_.setInt("prevTex", 1);
            stabilise_.setFloat("amin", amin);
            stabilise_.setFloat("warm", warm ? 1.0f : 0.0f);
            quad.draw();
        }
        {
            fields::FieldPass pass(hist_[1 - index_], history_,
                                   {stab_[1 - index_].texture(), stab_[index_].texture(), hist_[index_].texture()});
            history_.setInt("curTex", 0);
            history_.setInt("prevTex", 1);
            history_.setInt("histTex", 2);
            history_.setVec2("texel", 1.0f / kWidth, 1.0f / kHeight);
            history_.setFloat("thr", fields::historyThreshold(motionSens));
            history_.setFloat("decay", decay);
            history_.setFloat("warm", warm ? 1.0f : 0.0f);
            quad.draw();
        }
        index_ = 1 - index_;
    }

    GLuint stabilised() const { return stab_[index_].texture(); }
    GLuint history() const { return hist_[index_].texture(); }

    void release()
    {
        stabilise_.release();
        history_.release();
        for (ffglex::RenderTarget* t : {&stab_[0], &stab_[1], &hist_[0], &hist_[1]})
            t->release();
    }

private:
    ffglex::Shader stabilise_, history_;
    ffglex::RenderTarget stab_[2], hist_[2];
    int index_ = 0;
};

struct Case {
    const char* what;
    float scope;
    float motionSens;
    bool inPlace;  // false: as on a context where a pass may not read the texture it draws into
};

class StabilisationEquivalence : public FieldTest {};

TEST_F(StabilisationEquivalence, StabilisedInputAndHistoryMatchTheEarlierPassesTexelForTexel)
{
    const Case cases[] = {{"keyed person", 1.0f, 0.6f, true},
                          {"full frame", 0.0f, 0.6f, true},
                          {"keyed, sensitive", 1.0f, 0.95f, true},
                          {"keyed person, a pair of copies", 1.0f, 0.6f, false}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fields_.release();
        ffglex::denyReadingTheTexelWrittenForTests(!c.inPlace);
        start();
        ReferencePasses reference;
        ASSERT_TRUE(reference.create());
        in_.scope = c.scope;
        in_.edgeSmooth = 0.8f;
        in_.motionMode = 1.0f;
        in_.motion = 1.0f;
        in_.motionSens = c.motionSens;
        timeStep_ = 1.0 / 30.0;
        for (int i = 0; i < kFrames; ++i) {
            setInput(clipFrame(i), kWidth, kHeight);
            const float dt = fields_.frameInterval();
            // The stage's own warm-up: two frames after its targets are made.
            reference.run(input_.Handle, fields::edgeBlendMinimum(in_.edgeSmooth, dt),
                          fields::motionDecayFactor(in_.motionDecay, dt), in_.motionSens, i >= 2, quad_);
            frame();
            ASSERT_EQ(readTexture(fields_.effectiveInput()), readTexture(reference.stabilised())) << "frame " << i;
            ASSERT_EQ(channel(readTexture(fields_.revealField()), 0), channel(readTexture(reference.history()), 0))
                << "frame " << i;
        }
        reference.release();
    }
    ffglex::denyReadingTheTexelWrittenForTests(false);
}

}  // namespace
}  // namespace fieldtest
