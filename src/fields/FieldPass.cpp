/*
 * Sets up and tears down the GL bindings of one offscreen pass. The members bind the framebuffer,
 * the program and units 0 and 1 in declaration order, the body binds units from 2 up, and the
 * destructor unbinds those before the members unwind.
 */
#include "fields/FieldPass.h"

namespace fields {
namespace {

// Missing entries give texture 0, so units 0 and 1 are bound even when fewer textures are passed.
GLuint textureAt(std::initializer_list<GLuint> textures, size_t i) { return i < textures.size() ? textures.begin()[i] : 0; }

void selectUnit(size_t unit) { glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit)); }

}  // namespace

FieldPass::FieldPass(GLuint framebuffer, int width, int height, const ffglex::Shader& shader,
                     std::initializer_list<GLuint> textures)
    : framebuffer_(framebuffer),
      program_(shader.program()),
      unit0_(0),
      texture0_(textureAt(textures, 0)),
      unit1_(1),
      texture1_(textureAt(textures, 1)),
      textureCount_(static_cast<int>(textures.size()))
{
    glViewport(0, 0, width, height);
    for (size_t unit = 2; unit < textures.size(); ++unit) {
        selectUnit(unit);
        glBindTexture(GL_TEXTURE_2D, textureAt(textures, unit));
    }
    selectUnit(1);
}

FieldPass::~FieldPass()
{
    for (int unit = 2; unit < textureCount_; ++unit) {
        selectUnit(static_cast<size_t>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    selectUnit(1);
}

}  // namespace fields
