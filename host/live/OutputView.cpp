#include "live/OutputView.h"

#include "gl/HostGL.h"

namespace live {
namespace {

const char* const kVertex = R"(#version 410 core
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Integer maths as host::compositeOver does it: under = (checker x (255 - a) + 127) / 255,
// colour = min(255, premultiplied + under). Rows count from the top, as in the files.
// Shown smaller than it is, a window pixel averages up to 4 x 4 filtered reads over the output
// pixels it covers; the checkerboard keeps its size in window pixels.
const char* const kFragment = R"(#version 410 core
uniform sampler2D outputTexture;
uniform ivec2 origin;  // the place's bottom-left corner in the window
uniform ivec2 shown;   // the place's size
uniform ivec2 outputSize;
out vec4 fragColor;
vec4 covered(ivec2 p)
{
    vec2 ratio = vec2(outputSize) / vec2(shown);
    int k = int(min(4.0, ceil(max(ratio.x, ratio.y))));
    vec4 sum = vec4(0.0);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            vec2 at = (vec2(p) + (vec2(i, j) + 0.5) / float(k)) * ratio;
            sum += textureLod(outputTexture, at / vec2(outputSize), 0.0);
        }
    return sum / float(k * k);
}
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy) - origin;
    vec4 c = shown == outputSize ? texelFetch(outputTexture, p, 0) : covered(p);
    ivec4 s = ivec4(floor(c * 255.0 + 0.5));
    int row = shown.y - 1 - p.y;
    int checker = (((p.x / 16) + (row / 16)) & 1) == 1 ? 153 : 102;
    int under = (checker * (255 - s.a) + 127) / 255;
    fragColor = vec4(vec3(min(s.rgb + under, ivec3(255))) / 255.0, 1.0);
}
)";

}  // namespace

bool OutputView::create()
{
    program_ = host::linkProgram(kVertex, kFragment);
    glGenVertexArrays(1, &vertexArray_);
    return program_ != 0 && vertexArray_ != 0;
}

void OutputView::draw(GLuint texture, int width, int height, const Rect& place, int windowHeight) const
{
    const int bottom = windowHeight - place.y - place.height;
    glViewport(place.x, bottom, place.width, place.height);
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "outputTexture"), 0);
    glUniform2i(glGetUniformLocation(program_, "origin"), place.x, bottom);
    glUniform2i(glGetUniformLocation(program_, "shown"), place.width, place.height);
    glUniform2i(glGetUniformLocation(program_, "outputSize"), width, height);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void OutputView::release()
{
    if (program_)
        glDeleteProgram(program_);
    if (vertexArray_)
        glDeleteVertexArrays(1, &vertexArray_);
    program_ = vertexArray_ = 0;
}

}  // namespace live
