#pragma once
// The GL state the FFGL contract fixes around a plugin call, as a host sees it: the host's separate
// draw and read framebuffers, its viewport and scissor, no program, unit 0 active, no texture on
// any unit, no vertex array or buffers bound, blending and depth untouched. Take one before a call
// and one after; differences() names what the plugin left changed.
#include <array>
#include <string>
#include <vector>

#include <GL/glew.h>

namespace host {

struct GLStateSnapshot {
    static constexpr int kTextureUnits = 16;

    std::vector<GLint> integers;
    std::vector<GLboolean> capabilities;
    std::array<GLint, 4> viewport{}, scissor{};
    std::array<GLboolean, 4> colourMask{};
    std::vector<GLint> textures;  // GL_TEXTURE_BINDING_2D per unit

    static GLStateSnapshot take();
};

// What `after` has that a plugin must not leave: everything that differs from `before`, and any
// texture still bound on a unit.
std::vector<std::string> differences(const GLStateSnapshot& before, const GLStateSnapshot& after);

}  // namespace host
