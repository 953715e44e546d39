/*
 * Checks what each scoped binding leaves in place when its scope ends. The framebuffer scope puts
 * back the earlier draw and read bindings separately. The program and texture-unit scopes end at
 * program 0 and unit 0, whatever was set before them. The 2D texture scope unbinds on whichever
 * unit is active when it ends, and it ignores the unit it started on.
 */
#include "GpuTestSupport.h"

using ffglex::RenderTarget;
using ffglex::Shader;

namespace gputest {
namespace {

// Reads one integer state value as GLuint, so it compares directly with object names.
GLuint boundInteger(GLenum query)
{
    GLint value = 0;
    glGetIntegerv(query, &value);
    return static_cast<GLuint>(value);
}

using GpuScopedBindingsTest = GpuTest;

TEST_F(GpuScopedBindingsTest, FramebufferBindingRestoresDrawAndReadSeparately)
{
    RenderTarget drawn, read, scoped;
    for (RenderTarget* t : {&drawn, &read, &scoped})
        ASSERT_TRUE(t->create(1, 1, GL_RGBA8));
    // Different draw and read framebuffers, so one restored binding cannot pass for both.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn.framebuffer());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read.framebuffer());
    {
        ffglex::ScopedFramebufferBinding bind(scoped.framebuffer());
        EXPECT_EQ(boundInteger(GL_DRAW_FRAMEBUFFER_BINDING), scoped.framebuffer());
        EXPECT_EQ(boundInteger(GL_READ_FRAMEBUFFER_BINDING), scoped.framebuffer());
    }
    EXPECT_EQ(boundInteger(GL_DRAW_FRAMEBUFFER_BINDING), drawn.framebuffer());
    EXPECT_EQ(boundInteger(GL_READ_FRAMEBUFFER_BINDING), read.framebuffer());
    // Puts back the default framebuffer before the targets are deleted.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (RenderTarget* t : {&drawn, &read, &scoped})
        t->release();
}

TEST_F(GpuScopedBindingsTest, ProgramAndUnitScopesEndAtTheHostDefaultsNotAtThePreviousState)
{
    Shader before, scoped;
    ASSERT_TRUE(before.build(vertexText(), constantFragment("vec4(1.0)")));
    ASSERT_TRUE(scoped.build(vertexText(), constantFragment("vec4(0.5)")));
    glUseProgram(before.program());
    {
        ffglex::ScopedProgramBinding bind(scoped.program());
        EXPECT_EQ(boundInteger(GL_CURRENT_PROGRAM), scoped.program());
    }
    // The scope ends at 0; it does not go back to the program bound before it.
    EXPECT_EQ(boundInteger(GL_CURRENT_PROGRAM), 0u);

    glActiveTexture(GL_TEXTURE3);
    {
        ffglex::ScopedTextureUnit unit(5);
        EXPECT_EQ(boundInteger(GL_ACTIVE_TEXTURE), static_cast<GLuint>(GL_TEXTURE5));
    }
    // The unit goes back to 0 even though unit 3 was active before the scope.
    EXPECT_EQ(boundInteger(GL_ACTIVE_TEXTURE), static_cast<GLuint>(GL_TEXTURE0));
    scoped.release();
    before.release();
}

TEST_F(GpuScopedBindingsTest, TextureBindingUnbindsOnTheUnitActiveAtItsEnd)
{
    RenderTarget target;
    ASSERT_TRUE(target.create(1, 1, GL_RGBA8));
    {
        ffglex::ScopedTextureUnit unit(2);
        ffglex::Scoped2DTextureBinding bind(target.texture());
        EXPECT_EQ(boundInteger(GL_TEXTURE_BINDING_2D), target.texture());
        // Unit 4 is made active inside the scope, so the texture scope ends on unit 4 and not on
        // unit 2.
        glActiveTexture(GL_TEXTURE4);
        glBindTexture(GL_TEXTURE_2D, target.texture());
    }
    // The binding ended while unit 4 was active: unit 4 is cleared, unit 2 keeps the texture.
    glActiveTexture(GL_TEXTURE4);
    EXPECT_EQ(boundInteger(GL_TEXTURE_BINDING_2D), 0u);
    glActiveTexture(GL_TEXTURE2);
    EXPECT_EQ(boundInteger(GL_TEXTURE_BINDING_2D), target.texture());
    // Clears unit 2 and makes unit 0 active again.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    target.release();
}

}  // namespace
}  // namespace gputest
