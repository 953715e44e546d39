#include <memory>

#include "GLContext.h"
#include "GpuTestSupport.h"

using ffglex::PoolSlot;
using ffglex::Shader;
namespace TargetPool = ffglex::TargetPool;

namespace gputest {
namespace {

// A second context made without sharing, so its GL names are independent of the test context's.
class GpuTwoContextsTest : public GpuTest {
protected:
    bool enterSecondContext()
    {
        std::string error;
        second_ = host::GLContext::create(&error);
        if (!second_)
            ADD_FAILURE() << "second GL context: " << error;
        return second_ != nullptr;
    }
    void backToTestContext() { zdtest::ensureGLContext(); }

    void TearDown() override
    {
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
    EXPECT_EQ(newEntries(), 2u);
    EXPECT_EQ(ffglex::ProgramCache::referenceCount(second.program()), 1);
    const GLuint secondProgram = second.program();
    EXPECT_TRUE(glIsProgram(secondProgram));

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
    EXPECT_EQ(second->context, second_->handle());
    EXPECT_EQ(first->context, zdtest::glContextHandle());

    TargetPool::release(second);
    backToTestContext();
    TargetPool::release(first);
}

}  // namespace
}  // namespace gputest
