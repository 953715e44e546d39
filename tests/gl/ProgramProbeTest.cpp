// Looking into a drawn program: the read-counting copy counts the reads a pixel makes on its own
// path, and uniform values carry over from one program to another.
#include <gtest/gtest.h>

#include <string>

#include "GpuTestSupport.h"
#include "fx/ProgramProbe.h"
#include "glsl/Embedded.h"
#include "gpu/Shader.h"

namespace {

// Reads on both sides of a branch on a uniform, a nested read, a fetch, and words that only look
// like reads (a comment, textureSize, a longer name).
const char* const kProgram = R"(#version 410 core
out vec4 fragColor;
in vec2 i_uv;
uniform sampler2D tex;
uniform float branch;
vec4 textureLike(vec4 v) { return v; }
void main()
{
    vec4 a = vec4(0.0);
    if (branch > 0.5) {
        a += texture(tex, i_uv);
        a += texture (tex, texture(tex, i_uv).xy);
    } else {
        a += textureLod(tex, i_uv, 0.0); // a texture( in a comment
    }
    /* texelFetch(tex, ivec2(0), 0) */
    a += texelFetch(tex, ivec2(textureSize(tex, 0) - 1), 0) + textureLike(a);
    fragColor = a;
}
)";

class ProgramProbe : public gputest::GpuTest {};

TEST_F(ProgramProbe, TheCountingCopyCountsTheReadsOfThePathTaken)
{
    ffglex::Shader counting;
    ASSERT_TRUE(counting.build(glsl::effect_vs, fx::readCountingText(kProgram)));
    for (const auto& [branch, reads] : {std::pair<float, float>{1.0f, 4.0f}, {0.0f, 2.0f}}) {
        const auto setBranch = [branch = branch](ffglex::Shader& s) { s.setFloat("branch", branch); };
        EXPECT_EQ(drawPixel(counting, setBranch)[0], reads) << "branch " << branch;
    }
    counting.release();
}

TEST_F(ProgramProbe, UniformValuesCarryOverByName)
{
    const std::string declarations = R"(#version 410 core
out vec4 fragColor;
uniform float f;
uniform vec3 v;
uniform int n;
uniform vec4 rows[3];
uniform sampler2D tex;
)";
    const std::string use = "void main() { fragColor = vec4(f) + vec4(v, 0.0) + float(n) + rows[0] + rows[2] + "
                            "texture(tex, vec2(0.5)); }\n";
    ffglex::Shader from, to;
    ASSERT_TRUE(from.build(glsl::common_vs, declarations + use));
    ASSERT_TRUE(to.build(glsl::common_vs, declarations + "uniform float onlyHere;\n" + use));
    glUseProgram(from.program());
    from.setFloat("f", 0.25f);
    from.setVec3("v", 1.0f, 2.0f, 3.0f);
    from.setInt("n", 7);
    from.setVec4("rows[2]", 4.0f, 5.0f, 6.0f, 7.0f);
    from.setInt("tex", 3);
    glUseProgram(0);

    fx::copyUniforms(from.program(), to.program());
    GLfloat f = 0, v[3] = {}, row[4] = {};
    GLint n = 0, unit = 0;
    glGetUniformfv(to.program(), to.location("f"), &f);
    glGetUniformfv(to.program(), to.location("v"), v);
    glGetUniformiv(to.program(), to.location("n"), &n);
    glGetUniformfv(to.program(), to.location("rows[2]"), row);
    glGetUniformiv(to.program(), to.location("tex"), &unit);
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(row[3], 7.0f) << "array elements one by one";
    EXPECT_EQ(unit, 3);
    from.release();
    to.release();
}

}  // namespace
