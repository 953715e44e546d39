// Text composition of effect programs and the call rewriting of the maths hardening.
#include <gtest/gtest.h>

#include <string>

#include "fx/Composition.h"
#include "glsl/Embedded.h"

namespace {

// The four switches are generic inertia, 3D, motion reveal and brand, in that order, as the define
// order and the {false, false, true, true} case below show.
const fx::CompositionSwitches kZedoDovoSwitches{true, true, true, false};

// The part of a composed main text that follows the hardened-maths block.
std::string tailOf(const std::string& composed)
{
    // tailOf finds the first copy of the hardened block and returns an empty string when there is
    // none, so callers can assert on emptiness.
    const std::string block = glsl::hardened_maths;
    const size_t at = composed.find(block);
    return at == std::string::npos ? std::string() : composed.substr(at + block.size());
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct RewriteCase {
    const char* what;
    const char* input;
    const char* expected;
};

// Expected rules: a name from the set {smoothstep, normalize, sqrt, pow, atan, log2, log} is
// rewritten only when spaces or tabs, but not a newline, lie between it and "(". The character
// before it must not be ".", "_", a letter or a digit, and the name must not run on into a longer
// identifier. So fxPow is left alone because the "x" before "Pow" is a letter, and inversesqrt is
// left alone because of the "e" before "sqrt".
const RewriteCase kRewrites[] = {
    {"plain call", "x = pow(a, b);", "x = fxPow(a, b);"},
    {"call at the very start", "sqrt(x)", "fxSqrt(x)"},
    {"spaces before the parenthesis", "smoothstep  (0.0, 1.0, x)", "fxSmoothstep  (0.0, 1.0, x)"},
    {"tabs before the parenthesis", "normalize\t\t(v)", "fxNormalize\t\t(v)"},
    {"nested calls", "sqrt(sqrt(x))", "fxSqrt(fxSqrt(x))"},
    {"every built-in of the set", "smoothstep(a,b,x)+normalize(v)+sqrt(x)+pow(x,y)+atan(y,x)+log2(x)+log(x)",
     "fxSmoothstep(a,b,x)+fxNormalize(v)+fxSqrt(x)+fxPow(x,y)+fxAtan(y,x)+fxLog2(x)+fxLog(x)"},
    {"member selection", "s.pow(x)", "s.pow(x)"},
    {"identifier ending in a name", "my_pow(x) + mypow(x) + 2pow(x)", "my_pow(x) + mypow(x) + 2pow(x)"},
    {"identifier starting with a name", "sqrt2(x) + pow_(x)", "sqrt2(x) + pow_(x)"},
    {"newline before the parenthesis", "smoothstep\n(0.0, 1.0, x)", "smoothstep\n(0.0, 1.0, x)"},
    {"bare mention", "// pow of two\nfloat pow2 = 1.0;", "// pow of two\nfloat pow2 = 1.0;"},
    {"name at the end of the text", "x = pow", "x = pow"},
    {"only blanks up to the end", "x = pow \t", "x = pow \t"},
    {"inversesqrt stays", "inversesqrt(x)", "inversesqrt(x)"},
    {"authored hardened call stays", "fxPow(x, y) + fxLog2(x) + fxSmoothstep(a, b, x)",
     "fxPow(x, y) + fxLog2(x) + fxSmoothstep(a, b, x)"},
    {"log pass leaves log2 results alone", "log2(x) + log(y)", "fxLog2(x) + fxLog(y)"},
    {"other built-ins stay", "exp(x) + sin(x) + length(v)", "exp(x) + sin(x) + length(v)"},
    {"name after an operator", "(-pow(x,y))*atan(q)", "(-fxPow(x,y))*fxAtan(q)"},
};

TEST(Hardening, RewritesCallsByTheBoundaryRules)
{
    for (const RewriteCase& c : kRewrites) {
        std::string text = c.input;
        // hardenCalls is expected both to return the result and to leave the same text in the
        // string it was given.
        EXPECT_EQ(fx::hardenCalls(text), c.expected) << c.what;
        EXPECT_EQ(text, c.expected) << c.what << " (edited in place)";
    }
}

// A program-shaped text where the boundary rules meet one another: calls in comments, at line
// starts, after operators and blanks; names inside identifiers, after '.', '_' or a digit, before
// a line break or at the end. The exact result, and hardening it again changes nothing.
TEST(Hardening, RewritesAWholeTextExactlyAndLeavesItsResultAlone)
{
    // Comments get no special handling and are rewritten too. In "pow pow(y)" only the second pow
    // has a parenthesis after it, and "sqrt\n(x)" stays because of the line break.
    const std::string input = "// pow(a) in a comment is rewritten too\n"
                              "pow(x) + powpow(x) + pow pow(y);\n"
                              "vec3 n = normalize (v) + s.normalize(v) + my_normalize(v) + normalize;\n"
                              "float r = inversesqrt(x) * sqrt\t(x) + sqrt\n(x) + sqrt2(x) - (sqrt(x));\n"
                              "float l = log(log2(x)) + fxLog(x) + log2x(y) + log2 (y);\n"
                              "float a = atan(y, x) + _atan(y) + 9atan(y) + smoothstep(a, b, x);\n"
                              "float e = smoothstep";
    const std::string expected = "// fxPow(a) in a comment is rewritten too\n"
                                 "fxPow(x) + powpow(x) + pow fxPow(y);\n"
                                 "vec3 n = fxNormalize (v) + s.normalize(v) + my_normalize(v) + normalize;\n"
                                 "float r = inversesqrt(x) * fxSqrt\t(x) + sqrt\n(x) + sqrt2(x) - (fxSqrt(x));\n"
                                 "float l = fxLog(fxLog2(x)) + fxLog(x) + log2x(y) + fxLog2 (y);\n"
                                 "float a = fxAtan(y, x) + _atan(y) + 9atan(y) + fxSmoothstep(a, b, x);\n"
                                 "float e = smoothstep";
    std::string text = input;
    EXPECT_EQ(fx::hardenCalls(text), expected);
    std::string again = expected;
    // Running the rewrite on its own output must change nothing, because the only rewritten names
    // now carry an fx prefix.
    EXPECT_EQ(fx::hardenCalls(again), expected);
}

struct PhysicsCase {
    const char* body;
    bool usesPhysics;
};

// The match is a case-sensitive substring: "inertia" found inside a comment or inside
// myinertiaScale counts, while "Inertia" and "bodyvel" do not.
TEST(Composition, BodyUsesPhysicsBySubstring)
{
    const PhysicsCase cases[] = {
        {"void main() { vec2 v = bodyVel(uv); }", true},
        {"// follows the inertia of the body\nvoid main() {}", true},
        {"float myinertiaScale;", true},
        {"uniform float Inertia; // capital I", false},
        {"vec2 bodyvel;", false},
        {"", false},
    };
    for (const PhysicsCase& c : cases)
        EXPECT_EQ(fx::bodyUsesPhysics(c.body), c.usesPhysics) << c.body;
}

TEST(Composition, ZedoDovoStartsWithItsFourDefines)
{
    const std::string text = fx::composeMainText(glsl::zedodovo_body, kZedoDovoSwitches);
    // rfind(x, 0) == 0 tests whether the text starts with x, so these four defines must be its
    // very first lines.
    EXPECT_EQ(text.rfind("#define FX_GENERIC_INERTIA 1\n"
                         "#define FX_MAKE_3D 1\n"
                         "#define FX_MOTION_REVEAL 1\n"
                         "#define FX_BRAND 0\n",
                         0),
              0u);
}

TEST(Composition, DefinesFollowTheSwitches)
{
    const std::string body = "void main() { fragColor = vec4(1.0); }";
    // With {false, false, true, true} the defines read 0, 0, 1, 1, which fixes which switch drives
    // which define.
    const std::string text = fx::composeMainText(body, fx::CompositionSwitches{false, false, true, true});
    EXPECT_EQ(text.rfind("#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n"
                         "#define FX_MOTION_REVEAL 1\n#define FX_BRAND 1\n",
                         0),
              0u);
}

// The layout is globals, then the hardened block directly after them, then a tail starting at the
// common banner. The idempotence check on the tail shows every set call in prelude, body and
// wrapper already carries an fx prefix. The hardened block is kept out of that check because it
// calls the real built-ins.
TEST(Composition, GlobalsThenVerbatimHardenedBlockThenRewrittenTail)
{
    const std::string text = fx::composeMainText(glsl::zedodovo_body, kZedoDovoSwitches);
    const std::string globals = "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n"
                                "uniform sampler2D inertiaField;\nuniform float fxInertiaPre;\n";
    const size_t globalsAt = text.find(globals);
    ASSERT_NE(globalsAt, std::string::npos);
    EXPECT_EQ(text.find(glsl::hardened_maths), globalsAt + globals.size());

    const std::string tail = tailOf(text);
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.rfind("\n// ---------------------------------------------------------------- VekFX common", 0), 0u);
    std::string again = tail;
    EXPECT_EQ(fx::hardenCalls(again), tail) << "some call in prelude, body or wrapper was not rerouted";
    EXPECT_TRUE(contains(tail, "fxSmoothstep(0.0015, 0.005, dl)")) << "the wrapper is hardened too";
}

TEST(Composition, HardenedBlockCallsTheRealBuiltIns)
{
    const std::string block = glsl::hardened_maths;
    ASSERT_EQ(block.front(), '\n');
    // The block is expected to clamp the arguments of pow, sqrt, log and log2 with max before
    // calling them, and to call the two-argument atan.
    for (const char* call : {"pow(max(", "sqrt(max(", "log(max(", "log2(max(", "atan(y, x)"})
        EXPECT_TRUE(contains(block, call)) << call;
}

struct BodyEditCase {
    const char* what;
    const char* body;
    const char* expectedInText;
};

TEST(Composition, EditsTheBodyByPlainText)
{
    // Body edits are plain text. Only the first "void main()" is renamed, even when it sits in a
    // comment, so the real main in the first case stays main. "main( )" does not match and is
    // kept. Every i_uv becomes fxUV, even inside multi_uv.
    const BodyEditCase cases[] = {
        {"only the first main is renamed", "// void main() is ours\nvoid main() { fragColor = vec4(0.0); }",
         "// void fxMainVek() is ours\nvoid main() { fragColor = vec4(0.0); }"},
        {"main with a space inside the parentheses is kept", "void main( ) { fragColor = vec4(0.0); }",
         "void main( ) { fragColor = vec4(0.0); }"},
        {"i_uv becomes fxUV without word boundaries", "void main() { vec2 multi_uv = i_uv; }",
         "void fxMainVek() { vec2 multfxUV = fxUV; }"},
    };
    for (const BodyEditCase& c : cases) {
        const std::string text = fx::composeMainText(c.body, kZedoDovoSwitches);
        EXPECT_TRUE(contains(text, c.expectedInText)) << c.what;
    }
}

// The i_uv replacement applies to the body only; the prelude still reads i_uv.
TEST(Composition, PreludeAndWrapperKeepTheirOwnUv)
{
    const std::string text = fx::composeMainText("void main() { fragColor = vec4(i_uv, 0.0, 1.0); }", kZedoDovoSwitches);
    EXPECT_TRUE(contains(text, "vec2 uv0 = i_uv / maxUV;"));
    EXPECT_TRUE(contains(text, "void fxMainVek() { fragColor = vec4(fxUV, 0.0, 1.0); }"));
}

// A lowercase "inertia" in a mere comment makes the body count as using physics, so the generic
// inertia define becomes 0 even with its switch on; "Inertia" does not match, so the define stays
// 1.
TEST(Composition, InertiaInACommentSwitchesGenericInertiaOff)
{
    const fx::CompositionSwitches on{true, true, true, false};
    const std::string lower = fx::composeMainText("// no inertia here\nvoid main() {}", on);
    const std::string upper = fx::composeMainText("// Inertia is the framework's\nvoid main() {}", on);
    EXPECT_EQ(lower.rfind("#define FX_GENERIC_INERTIA 0\n", 0), 0u);
    EXPECT_EQ(upper.rfind("#define FX_GENERIC_INERTIA 1\n", 0), 0u);
}

struct VariantCase {
    const char* what;
    std::string (*compose)(const std::string&);
    const char* define;
    const char* mainLine;
};

// Both variants start with their own define, leave out inertiaField and the generic inertia
// define, keep the hardened block and harden the body. They rename the body's main to
// fxUnusedMainVek and end with a fixed main that passes fxPre or fxState through fxStorable.
TEST(Composition, PrePassAndStateVariants)
{
    const VariantCase cases[] = {
        {"pre-pass", fx::composePrePassText, "#define FX_PRE 1\n",
         "\nvoid main() { fragColor = fxStorable( fxPre( i_uv / maxUV ) ); }\n"},
        {"state", fx::composeStateText, "#define FX_STATE 1\n",
         "\nvoid main() { fragColor = fxStorable( fxState( i_uv / maxUV ) ); }\n"},
    };
    const std::string body = "vec4 fxPre(vec2 p) { return vec4(pow(p.x, 2.0)); }\n"
                             "void main() { fragColor = srcPM(i_uv / maxUV); }";
    for (const VariantCase& c : cases) {
        const std::string text = c.compose(body);
        EXPECT_EQ(text.rfind(std::string(c.define) + "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n", 0), 0u)
            << c.what;
        EXPECT_FALSE(contains(text, "inertiaField")) << c.what;
        EXPECT_FALSE(contains(text, "FX_GENERIC_INERTIA")) << c.what;
        EXPECT_TRUE(contains(text, glsl::hardened_maths)) << c.what;
        EXPECT_TRUE(contains(text, "void fxUnusedMainVek() { fragColor = srcPM(i_uv / maxUV); }")) << c.what;
        EXPECT_TRUE(contains(text, "return vec4(fxPow(p.x, 2.0));")) << c.what;
        EXPECT_EQ(text.substr(text.size() - std::string(c.mainLine).size()), c.mainLine) << c.what;
    }
}

TEST(Composition, ZedoDovoBodyHasItsHelperBlockAndMain)
{
    // The embedded body must keep its helper block before main and contain neither physics name,
    // which is why the default composition keeps generic inertia at 1.
    const std::string body = glsl::zedodovo_body;
    const size_t open = body.find("// ---------------------------------------------------------------- DUZA helpers\n");
    const size_t close = body.find("// ---------------------------------------------------------------- end DUZA helpers\n");
    const size_t main = body.find("void main()");
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    EXPECT_LT(open, close);
    EXPECT_LT(close, main);
    EXPECT_FALSE(fx::bodyUsesPhysics(body));
}

// Helpers before the end-common banner are common to all effects; those after it come later in the
// prelude. Both the prelude and the wrapper start with a newline so that joined texts begin on a
// new line.
TEST(Composition, PreludeBannersAndLayout)
{
    const std::string prelude = glsl::prelude;
    ASSERT_EQ(prelude.rfind("\n// ---------------------------------------------------------------- VekFX common\n", 0), 0u);
    const size_t end = prelude.find("\n// ---------------------------------------------------------------- end common\n");
    ASSERT_NE(end, std::string::npos);
    for (const char* before : {"vec4 safePM(", "vec3 vol3D(", "vec4 over("})
        EXPECT_LT(prelude.find(before), end) << before;
    for (const char* after : {"vec2 bodyVelP(", "vec4 rimTube3(", "vec4 make3DPM(", "void hudOver(", "vec4 brandScreen("})
        EXPECT_GT(prelude.find(after), end) << after;
    EXPECT_EQ(std::string(glsl::wrapper_main).front(), '\n');
}

}  // namespace
