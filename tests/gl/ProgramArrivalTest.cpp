// How the programs arrive: initialise builds what the first frame draws, and everything else is
// built in the frames that follow, one program's step a frame where the driver works serially
// (llvmpipe: it compiles inside the call and builds a program's code at its first draw), in the
// order the current settings need them, while the composed program draws meanwhile.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "debris/RenderPrograms.h"
#include "PipelineTestSupport.h"
#include "effects/DUZA_ZedoDovo.h"
#include "gpu/BuildQueue.h"

using namespace zdtest;

namespace {

class BuildQueueTest : public gputest::GpuTest {
protected:
    // A job whose draw-in draws its program into the test pixel and counts it.
    void add(ffglex::Shader& program, const char* colour)
    {
        queue_.add(program, gputest::vertexText(), gputest::constantFragment(colour), [this](ffglex::Shader& p) {
            ++drawIns_[&p];
            drawPixel(p);
            return true;
        });
    }

    // Steps frames until the queue is empty; false if it takes more than `most`.
    bool drain(int most)
    {
        for (int frame = 0; frame < most && !queue_.empty(); ++frame) {
            queue_.step();
            if (!queue_.parallel())
                EXPECT_LE(queue_.stepsThisFrame(), 1) << "frame " << frame;
        }
        return queue_.empty();
    }

    ffglex::BuildQueue queue_;
    std::map<const ffglex::Shader*, int> drawIns_;
};

// Each job takes a compile step and a draw-in step; the preferred one goes first, and a program
// counts as built only once it has been drawn in.
TEST_F(BuildQueueTest, BuildsOneStepAFrameInTheOrderAskedAndDrawsEachInOnce)
{
    ffglex::Shader red, green, blue;
    add(red, "vec4(1.0, 0.0, 0.0, 1.0)");
    add(green, "vec4(0.0, 1.0, 0.0, 1.0)");
    add(blue, "vec4(0.0, 0.0, 1.0, 1.0)");
    queue_.prefer(blue);
    EXPECT_EQ(red.state(), ffglex::BuildState::Empty) << "nothing is built before the first step";

    queue_.step();
    if (!queue_.parallel()) {
        EXPECT_EQ(blue.state(), ffglex::BuildState::Ready);
        EXPECT_EQ(red.state(), ffglex::BuildState::Empty);
        EXPECT_TRUE(queue_.holds(blue)) << "linked, not drawn in yet";
        EXPECT_FALSE(queue_.claimStep()) << "the frame's step is taken";
    }
    ASSERT_TRUE(drain(12));
    const std::vector<const ffglex::Shader*> order = {&blue, &red, &green};
    if (!queue_.parallel())
        EXPECT_EQ(queue_.finished(), order);
    for (const ffglex::Shader* p : order) {
        EXPECT_EQ(p->state(), ffglex::BuildState::Ready);
        EXPECT_EQ(drawIns_[p], 1);
    }
    queue_.step();
    EXPECT_TRUE(queue_.claimStep()) << "a frame with nothing to build lends its step once";
    EXPECT_FALSE(queue_.claimStep());
    for (ffglex::Shader* p : {&red, &green, &blue})
        p->release();
}

// A program that fails is done with (no draw-in) and the ones behind it are still built; a draw-in
// that cannot happen yet lets the next job go first.
TEST_F(BuildQueueTest, AFailedProgramOrADrawInThatMustWaitHoldsUpNoOtherJob)
{
    ffglex::Shader broken, waiting, plain;
    queue_.add(broken, gputest::vertexText(), gputest::fragment("", "not glsl"), [this](ffglex::Shader& p) {
        ++drawIns_[&p];
        return true;
    });
    bool canDraw = false;
    queue_.add(waiting, gputest::vertexText(), gputest::constantFragment("vec4(1.0)"), [&](ffglex::Shader& p) {
        if (canDraw)
            drawPixel(p);
        return canDraw;
    });
    add(plain, "vec4(0.5)");
    for (int frame = 0; frame < 8; ++frame)
        queue_.step();
    EXPECT_EQ(broken.state(), ffglex::BuildState::Failed);
    EXPECT_EQ(drawIns_[&broken], 0);
    EXPECT_FALSE(queue_.holds(broken));
    EXPECT_FALSE(queue_.holds(plain));
    EXPECT_TRUE(queue_.holds(waiting));
    EXPECT_EQ(waiting.state(), ffglex::BuildState::Ready);
    canDraw = true;
    queue_.step();
    EXPECT_TRUE(queue_.empty());
    for (ffglex::Shader* p : {&broken, &waiting, &plain})
        p->release();
}

// ZedoDovo in a host's frames: initialise builds none of the specialised forms; the first frame
// draws the composed program and builds nothing more; then the form of the current settings comes
// first, a changed setting's form next, and no frame does more than one program's step.
class ProgramArrival : public testing::Test {
protected:
    static constexpr int kW = 64, kH = 36;

    void SetUp() override
    {
        ZD_REQUIRE_GL();
        effect_ = std::make_unique<DUZA_ZedoDovo>();
        const FFGLViewportStruct viewport{0, 0, kW, kH};
        ASSERT_EQ(effect_->InitGL(&viewport), ffgl::FF_SUCCESS);
        ASSERT_TRUE(output_.create(kW, kH));
        ASSERT_TRUE(input_.create(rampImage(kW, kH), kW, kH));
        composed_ = effect_->MainPassText();
    }
    void TearDown() override
    {
        if (!effect_)
            return;
        effect_->DeInitGL();
        output_.release();
        input_.release();
    }

    void set(const char* name, float value)
    {
        for (unsigned i = 0; i < effect_->GetNumParams(); ++i)
            if (effect_->GetParamRecord(i)->name == name)
                ASSERT_EQ(effect_->SetFloatParameter(i, value), ffgl::FF_SUCCESS);
    }
    void frame()
    {
        effect_->SetTime(frames_++ / 60.0);
        ASSERT_EQ(processInto(*effect_, input_, output_), ffgl::FF_SUCCESS);
        if (!effect_->Builds().parallel())
            EXPECT_LE(effect_->Builds().stepsThisFrame(), 1) << "frame " << frames_;
    }
    bool drawsSpecialised() const { return effect_->MainPassText() != composed_; }
    bool hasStudio3D() const { return effect_->MainPassText().find("#define FX_MAKE_3D 1") != std::string::npos; }

    std::unique_ptr<DUZA_ZedoDovo> effect_;
    HostTarget output_;
    HostInput input_;
    std::string composed_;
    int frames_ = 0;
};

TEST_F(ProgramArrival, InitialiseBuildsOnlyTheFirstFramesProgramsAndTheRestFollowInTheOrderNeeded)
{
    const size_t forms = effect_->Builds().size();
    EXPECT_EQ(forms, 16u) << "every specialised form is still to be built";
    EXPECT_FALSE(effect_->ProgramsSettled());
    frame();
    EXPECT_FALSE(drawsSpecialised());
    EXPECT_EQ(effect_->Builds().size(), forms) << "the first frame builds nothing more";
    if (effect_->Builds().parallel())
        GTEST_SKIP() << "the driver compiles in parallel: the order is the driver's";

    frame();  // the form of the defaults is compiled
    EXPECT_FALSE(drawsSpecialised()) << "not drawn in yet: the composed program draws";
    frame();  // drawn in before the main pass, which then draws it
    EXPECT_EQ(effect_->Builds().size(), forms - 1);
    EXPECT_TRUE(drawsSpecialised());
    EXPECT_FALSE(hasStudio3D());

    set("Studio_3D", 1.0f);
    frame();
    EXPECT_FALSE(drawsSpecialised()) << "its form is not ready: the composed program draws";
    frame();
    EXPECT_TRUE(drawsSpecialised());
    EXPECT_TRUE(hasStudio3D());
    EXPECT_EQ(effect_->Builds().size(), forms - 2);

    while (!effect_->ProgramsSettled() && frames_ < 2 * static_cast<int>(forms) + 8)
        frame();
    EXPECT_TRUE(effect_->ProgramsSettled());
    EXPECT_EQ(effect_->Builds().finished().size(), forms);

    // Debris: its programs are queued on the first frame that wants it, the current material's
    // render program first; the effect draws alone until every one it draws with is built.
    set("Material", 7.0f);  // Gas Fire
    set("Debris", 1.0f);
    frame();
    EXPECT_FALSE(effect_->ProgramsSettled());
    frame();  // compiled
    frame();  // drawn in
    ASSERT_GT(effect_->Builds().finished().size(), forms);
    const debris::RenderPrograms& render = effect_->Debris().renderPrograms();
    EXPECT_EQ(effect_->Builds().finished()[forms], render.variantProgram(debris::renderVariant(debris::preset(5))));
    EXPECT_EQ(effect_->Debris().clock().frames(), 0u);
    while (effect_->Debris().clock().frames() == 0 && frames_ < 120)
        frame();
    EXPECT_GT(effect_->Debris().clock().frames(), 0u) << "debris never ran";
}

}  // namespace
