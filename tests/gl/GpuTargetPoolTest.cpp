/*
 * Tests TargetPool, which hands out shared PoolSlot entries keyed by size, format and lane, each
 * with a reference count. Acquiring into a slot that already holds a reference gives that
 * reference up first, so re-acquiring the same key does not count twice. A failed acquire leaves
 * the slot null. Release nulls the pointer, and the last release removes the target from the pool
 * and deletes its GL objects. newPooled counts the targets added to the pool since the fixture's
 * SetUp.
 */
#include "GpuTestSupport.h"

using ffglex::PoolSlot;
namespace TargetPool = ffglex::TargetPool;

namespace gputest {
namespace {

class GpuTargetPoolTest : public GpuTest {
protected:
    // Fills the pooled target with a colour and reads it back: proof that it still works.
    std::vector<float> fillAndRead(PoolSlot slot)
    {
        ffglex::Shader fill;
        // An empty result makes the caller's comparison fail.
        if (!fill.build(vertexText(), constantFragment("vec4(0.0, 1.0, 0.0, 1.0)")))
            return {};
        draw(slot->target, fill);
        fill.release();
        // One pixel from the slot's framebuffer; after the green fill it reads {0, 1, 0, 1}.
        return zdtest::readPixelsFloat(slot->target.framebuffer(), 0, 0, 1, 1);
    }
};

TEST_F(GpuTargetPoolTest, AcquiringTheSameSizeAgainChangesNothing)
{
    PoolSlot slot = nullptr;
    ASSERT_TRUE(TargetPool::acquire(slot, 8, 4));
    PoolSlot first = slot;
    const ffglex::GLObjectCounts made = ffglex::liveGLObjects();

    // The slot already holds this key, so the count stays at 1 and no GL object is made.
    ASSERT_TRUE(TargetPool::acquire(slot, 8, 4));
    EXPECT_EQ(slot, first);
    EXPECT_EQ(slot->refCount, 1);
    EXPECT_EQ(newPooled(), 1u);
    EXPECT_TRUE(sameCounts(ffglex::liveGLObjects(), made));
    EXPECT_EQ(slot->target.internalFormat(), static_cast<GLenum>(GL_RGBA8));
    EXPECT_EQ(slot->target.width(), 8);
    EXPECT_EQ(slot->target.height(), 4);

    TargetPool::release(slot);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(GpuTargetPoolTest, TwoSlotsShareOneTargetUntilBothRelease)
{
    PoolSlot a = nullptr, b = nullptr;
    ASSERT_TRUE(TargetPool::acquire(a, 8, 4));
    ASSERT_TRUE(TargetPool::acquire(b, 8, 4));
    // Both holders get the same slot pointer, and its count is 2.
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->refCount, 2);
    EXPECT_EQ(newPooled(), 1u);
    const GLuint framebuffer = b->target.framebuffer();
    const GLuint texture = b->target.texture();

    TargetPool::release(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b->refCount, 1);
    // After one release the shared target still exists and can still be drawn into.
    EXPECT_EQ(fillAndRead(b), (std::vector<float>{0.f, 1.f, 0.f, 1.f}));

    TargetPool::release(b);
    // The last release removes the target from the pool and deletes its framebuffer and texture.
    EXPECT_EQ(newPooled(), 0u);
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(GpuTargetPoolTest, ResizingASlotGivesUpItsOldTarget)
{
    const struct {
        const char* name;
        bool oldTargetShared;
    } cases[] = {{"last user", false}, {"shared", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PoolSlot moving = nullptr, staying = nullptr;
        ASSERT_TRUE(TargetPool::acquire(moving, 8, 4));
        if (c.oldTargetShared)
            ASSERT_TRUE(TargetPool::acquire(staying, 8, 4));
        PoolSlot old = moving;
        const GLuint oldFramebuffer = moving->target.framebuffer();

        // The resize gives up the old reference. For the last user the old target is deleted, so 1
        // target stays pooled and its framebuffer is gone. When shared, the old target stays for
        // `staying` with a count of 1, so 2 are pooled.
        ASSERT_TRUE(TargetPool::acquire(moving, 4, 4));
        EXPECT_EQ(moving->target.width(), 4);
        EXPECT_EQ(moving->refCount, 1);
        EXPECT_EQ(newPooled(), c.oldTargetShared ? 2u : 1u);
        EXPECT_EQ(glIsFramebuffer(oldFramebuffer) == GL_TRUE, c.oldTargetShared);
        if (c.oldTargetShared)
            EXPECT_EQ(old->refCount, 1);
        TargetPool::release(moving);
        TargetPool::release(staying);
    }
}

TEST_F(GpuTargetPoolTest, AFailedAcquireLeavesTheSlotEmptyWithoutItsOldReference)
{
    PoolSlot failing = nullptr, other = nullptr;
    ASSERT_TRUE(TargetPool::acquire(failing, 8, 4));
    ASSERT_TRUE(TargetPool::acquire(other, 8, 4));

    // A 0x0 acquire fails; the slot ends up null, and the shared count drops from 2 to 1.
    EXPECT_FALSE(TargetPool::acquire(failing, 0, 0));
    EXPECT_EQ(failing, nullptr);
    EXPECT_EQ(other->refCount, 1);
    EXPECT_EQ(newPooled(), 1u);
    TargetPool::release(other);
}

// Uses of one size that hold their targets at the same time differ in format or lane, and get
// targets of their own; a use in the same lane and format shares.
TEST_F(GpuTargetPoolTest, TargetsOfOneSizeAreSharedOnlyWithinOneFormatAndLane)
{
    using ffglex::PoolLane;
    // All four keys have the same size but differ in format or lane, so each gets a target of its
    // own.
    const ffglex::PoolKey keys[] = {
        {8, 4, GL_RGBA8, PoolLane::MainTarget},
        {8, 4, GL_R8, PoolLane::ChangeMarks},
        {8, 4, GL_RGBA16F, PoolLane::FieldA},
        {8, 4, GL_RGBA16F, PoolLane::FieldB},
    };
    PoolSlot slots[4] = {};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(TargetPool::acquire(slots[i], keys[i]));
        EXPECT_EQ(slots[i]->target.internalFormat(), keys[i].internalFormat);
    }
    EXPECT_EQ(newPooled(), 4u);
    // R8 has 1 byte per texel, and 8x4 texels give 32 bytes.
    EXPECT_EQ(slots[1]->target.byteSize(), 8 * 4);

    ffglex::ScratchTarget sameUse;
    // Same key as slot 2, so ScratchTarget shares that target and raises its count.
    ASSERT_TRUE(sameUse.acquire(keys[2]));
    EXPECT_EQ(&sameUse.target(), &slots[2]->target);
    EXPECT_EQ(slots[2]->refCount, 2);
    EXPECT_EQ(newPooled(), 4u);

    sameUse.release();
    EXPECT_FALSE(sameUse.exists());
    // After release, target() still gives an empty target, with texture 0.
    EXPECT_EQ(sameUse.target().texture(), 0u);
    EXPECT_EQ(slots[2]->refCount, 1);
    for (PoolSlot& slot : slots)
        TargetPool::release(slot);
    EXPECT_EQ(newPooled(), 0u);
}

}  // namespace
}  // namespace gputest
