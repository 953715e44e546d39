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
const char* const kFragment = R"(#version 410 core
uniform sampler2D outputTexture;
uniform ivec2 origin;  // the output's bottom-left corner in the window
uniform int outputHeight;
out vec4 fragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy) - origin;
    vec4 c = texelFetch(outputTexture, p, 0);
    ivec4 s = ivec4(floor(c * 255.0 + 0.5));
    int row = outputHeight - 1 - p.y;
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

void OutputView::draw(GLuint texture, int width, int height, int windowHeight) const
{
    const int bottom = windowHeight - height;
    glViewport(0, bottom, width, height);
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "outputTexture"), 0);
    glUniform2i(glGetUniformLocation(program_, "origin"), 0, bottom);
    glUniform1i(glGetUniformLocation(program_, "outputHeight"), height);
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
