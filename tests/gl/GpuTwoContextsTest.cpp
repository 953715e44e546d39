/*
 * Checks that ProgramCache and TargetPool keep their entries apart for each GL context. Identical
 * shader text or pool size on a second, unshared context gets its own program and its own target,
 * and releasing on one context leaves the other's objects alone. With ContextRegistry given a
 * handle source that returns one fixed value for both contexts, the second context still gets none
 * of the first's entries. Each object is released on the context that made it. TearDown goes back
 * to the test context before destroying the second one and before the base fixture compares
 * counts.
 */
#include <memory>

#include "gl/GLContext.h"
#include "GpuTestSupport.h"
#include "gpu/ContextIdentity.h"
#include "platform/Platform.h"

using ffglex::PoolSlot;
using ffglex::Shader;
namespace TargetPool = ffglex::TargetPool;

namespace gputest {
namespace {

// A second context made without sharing, so its GL names are independent of the test context's.
class GpuTwoContextsTest : public GpuTest {
protected:
    // The calls after this one expect GL work to run on the new context, and the slot's recorded
    // handle equals second_->handle().
    bool enterSecondContext()
    {
        std::string error;
        second_ = host::GLContext::create(&error);
        if (!second_)
            ADD_FAILURE() << "second GL context: " << error;
        return second_ != nullptr;
    }
    // Makes the test context current again.
    void backToTestContext() { zdtest::ensureGLContext(); }

    void TearDown() override
    {
        // The switch comes first, so the context is not destroyed while current, and so the base
        // TearDown counts on the test context.
        backToTestContext();
        second_.reset();
        GpuTest::TearDown();
    }

    std::unique_ptr<host::GLContext> second_;
};

TEST_F(GpuTwoContextsTest, SameTextsOnTwoContextsGiveSeparatePrograms)
{
    const std::string text = constantFragment("vec4(1.0)");
    Shader first, second;
    ASSERT_TRUE(first.build(vertexText(), text));
    ASSERT_TRUE(enterSecondContext());
    ASSERT_TRUE(second.build(vertexText(), text));
    // Two cache entries: equal texts on different contexts are not shared.
    EXPECT_EQ(newEntries(), 2u);
    EXPECT_EQ(ffglex::ProgramCache::referenceCount(second.program()), 1);
    const GLuint secondProgram = second.program();
    EXPECT_TRUE(glIsProgram(secondProgram));

    // Released while the second context is current; its program goes, and the first context's
    // program must stay valid with its count still 1.
    second.release();
    EXPECT_FALSE(glIsProgram(secondProgram));
    backToTestContext();
    EXPECT_TRUE(glIsProgram(first.program())) << "releasing on the other context touched this one";
    EXPECT_EQ(ffglex::ProgramCache::referenceCount(first.program()), 1);
    first.release();
}

TEST_F(GpuTwoContextsTest, SameSizeOnTwoContextsGivesTwoPooledTargets)
{
    PoolSlot first = nullptr, second = nullptr;
    ASSERT_TRUE(TargetPool::acquire(first, 8, 4));
    ASSERT_TRUE(enterSecondContext());
    ASSERT_TRUE(TargetPool::acquire(second, 8, 4));
    EXPECT_NE(first, second);
    EXPECT_EQ(newPooled(), 2u);
    EXPECT_EQ(first->refCount, 1);
    EXPECT_EQ(second->refCount, 1);
    EXPECT_EQ(second->context.handle, second_->handle());
    EXPECT_EQ(first->context.handle, zdtest::glContextHandle());

    // Each slot is released on the context it was made on.
    TargetPool::release(second);
    backToTestContext();
    TargetPool::release(first);
}

// A host destroys a context and its next one comes back with the same handle value. Here two live
// contexts stand in for them behind one fixed handle: the second must get none of the first's
// programs or pooled targets, and the first's entries never match again.
void* reusedHandle() { return platform::currentGLContext() ? reinterpret_cast<void*>(0x5eed) : nullptr; }

TEST_F(GpuTwoContextsTest, AContextBehindAReusedHandleValueGetsNothingOfTheOldOnes)
{
    // From here both contexts report the same fixed handle; it is cleared at the end so later
    // tests do not see it.
    ffglex::ContextRegistry::setHandleSource(reusedHandle);
    const std::string text = constantFragment("vec4(0.25)");
    Shader old;
    PoolSlot oldSlot = nullptr;
    ASSERT_TRUE(old.build(vertexText(), text));
    ASSERT_TRUE(TargetPool::acquire(oldSlot, 8, 4));

    ASSERT_TRUE(enterSecondContext());
    Shader fresh;
    PoolSlot freshSlot = nullptr;
    ASSERT_TRUE(fresh.build(vertexText(), text));
    ASSERT_TRUE(TargetPool::acquire(freshSlot, 8, 4));
    // Two entries show that the second context built its own program even though both contexts
    // report one handle.
    EXPECT_EQ(newEntries(), 2u) << "the old context's program was handed out";
    EXPECT_EQ(newPooled(), 2u) << "the old context's target was handed out";
    EXPECT_NE(freshSlot, oldSlot);
    EXPECT_EQ(ffglex::ProgramCache::referenceCount(fresh.program()), 1);
    {
        // The quad and target are made on the second context, so the draw shows that fresh's
        // program name is valid there.
        ffglex::ScreenQuad quad;
        ffglex::RenderTarget pixel;
        ASSERT_TRUE(quad.initialise() && pixel.create(1, 1, GL_RGBA32F));
        ffglex::ScopedFramebufferBinding bind(pixel.framebuffer());
        glViewport(0, 0, 1, 1);
        ffglex::ScopedProgramBinding program(fresh.program());
        quad.draw();
        EXPECT_FLOAT_EQ(readTarget(pixel)[0], 0.25f) << "the program drawn is this context's";
        quad.release();
        pixel.release();
    }
    // No GL error, so no name from the first context was used here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    fresh.release();
    TargetPool::release(freshSlot);

    // The old program and slot are released on the context that made them.
    backToTestContext();
    old.release();
    TargetPool::release(oldSlot);
    ffglex::ContextRegistry::setHandleSource(nullptr);
}

}  // namespace
}  // namespace gputest
