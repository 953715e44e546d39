/*
 * Takes and compares GL state snapshots. take() queries each entry of kIntegers and kCapabilities
 * in table order, then the viewport, scissor box, colour write mask and the 2D texture bound on
 * each of the first 16 units. differences() walks the same tables by index, so a table's order is
 * the only link between a stored value and the name it is reported under. Both snapshots must come
 * from take(), since differences() indexes their vectors by the table sizes without checking.
 */
#include "gl/GLStateSnapshot.h"

namespace host {
namespace {

struct IntegerState {
    const char* name;
    GLenum pname;
};

// Order matters: entry i is stored at integers[i] and reported with this name.
const IntegerState kIntegers[] = {
    {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING},
    {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING},
    {"program", GL_CURRENT_PROGRAM},
    {"active texture", GL_ACTIVE_TEXTURE},
    {"vertex array", GL_VERTEX_ARRAY_BINDING},
    {"array buffer", GL_ARRAY_BUFFER_BINDING},
    {"uniform buffer", GL_UNIFORM_BUFFER_BINDING},
    {"pixel pack buffer", GL_PIXEL_PACK_BUFFER_BINDING},
    {"pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING},
    {"blend src rgb", GL_BLEND_SRC_RGB},
    {"blend src alpha", GL_BLEND_SRC_ALPHA},
    {"blend dst rgb", GL_BLEND_DST_RGB},
    {"blend dst alpha", GL_BLEND_DST_ALPHA},
    {"blend equation rgb", GL_BLEND_EQUATION_RGB},
    {"blend equation alpha", GL_BLEND_EQUATION_ALPHA},
    {"depth func", GL_DEPTH_FUNC},
    {"depth mask", GL_DEPTH_WRITEMASK},
    {"front face", GL_FRONT_FACE},
};

struct Capability {
    const char* name;
    GLenum cap;
};

// Order matters: entry i is stored at capabilities[i].
const Capability kCapabilities[] = {
    {"blend", GL_BLEND}, {"depth test", GL_DEPTH_TEST}, {"cull face", GL_CULL_FACE},
    {"scissor test", GL_SCISSOR_TEST}, {"stencil test", GL_STENCIL_TEST},
};

// Joins the values with commas, e.g. a viewport {0, 0, 1280, 720} becomes "0,0,1280,720".
template <typename T, size_t N>
std::string listOf(const std::array<T, N>& values)
{
    std::string text;
    for (size_t i = 0; i < N; ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text;
}

}  // namespace

GLStateSnapshot GLStateSnapshot::take()
{
    GLStateSnapshot s;
    for (const IntegerState& i : kIntegers) {
        GLint v = 0;
        glGetIntegerv(i.pname, &v);
        s.integers.push_back(v);
    }
    for (const Capability& c : kCapabilities)
        s.capabilities.push_back(glIsEnabled(c.cap));
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    glGetIntegerv(GL_SCISSOR_BOX, s.scissor.data());
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colourMask.data());
    // The unit loop switches the active unit, so the current one is saved here and restored after
    // the loop, leaving that state as found.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        GLint texture = 0;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        s.textures.push_back(texture);
    }
    // GL_ACTIVE_TEXTURE reports the enum (GL_TEXTURE0 + n), so it can be passed back as it is.
    glActiveTexture(static_cast<GLenum>(active));
    return s;
}

std::vector<std::string> differences(const GLStateSnapshot& before, const GLStateSnapshot& after)
{
    std::vector<std::string> found;
    for (size_t i = 0; i < std::size(kIntegers); ++i)
        if (after.integers[i] != before.integers[i])
            found.push_back(std::string(kIntegers[i].name) + " " + std::to_string(before.integers[i]) + " -> " +
                            std::to_string(after.integers[i]));
    for (size_t i = 0; i < std::size(kCapabilities); ++i)
        if (after.capabilities[i] != before.capabilities[i])
            found.push_back(std::string(kCapabilities[i].name) + (after.capabilities[i] ? " enabled" : " disabled"));
    if (after.viewport != before.viewport)
        found.push_back("viewport " + listOf(before.viewport) + " -> " + listOf(after.viewport));
    if (after.scissor != before.scissor)
        found.push_back("scissor box " + listOf(before.scissor) + " -> " + listOf(after.scissor));
    if (after.colourMask != before.colourMask)
        found.push_back("colour mask " + listOf(before.colourMask) + " -> " + listOf(after.colourMask));
    // Only `after` is checked here: a texture left bound on a unit is reported even when `before`
    // had the same binding, e.g. "texture unit 0 holds texture 7".
    for (int unit = 0; unit < GLStateSnapshot::kTextureUnits; ++unit)
        if (after.textures[static_cast<size_t>(unit)] != 0)
            found.push_back("texture unit " + std::to_string(unit) + " holds texture " +
                            std::to_string(after.textures[static_cast<size_t>(unit)]));
    return found;
}

}  // namespace host
