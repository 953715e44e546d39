// Composition of an effect body into complete fragment program texts: string work only.
#include "fx/Composition.h"

#include "glsl/Embedded.h"

namespace fx {
namespace {

const char* const kMainName = "void main()";
// Both results are stored (the state from frame to frame): signed, within half-float range, and a
// NaN or infinite channel stored as 0 so that one bad value does not live on.
const char* const kVariantMainLine[] = {
    "\nvoid main() { fragColor = fxStorable( fxPre( i_uv / maxUV ) ); }\n",
    "\nvoid main() { fragColor = fxStorable( fxState( i_uv / maxUV ) ); }\n",
};
const char* const kStorable =
    "\nvec4 fxStorable(vec4 v)\n{\n"
    "    bvec4 bad = equal(floatBitsToUint(v) & 0x7f800000u, uvec4(0x7f800000u));\n"
    "    return clamp(mix(v, vec4(0.0), bad), vec4(-65000.0), vec4(65000.0));\n}\n";

// Globals every composed program shares; the main program also reads the inertia inputs.
const char* const kSharedGlobals = "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n";
const char* const kMainOnlyGlobals = "uniform sampler2D inertiaField;\nuniform float fxInertiaPre;\n";

void replaceFirst(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from, codeStart(text));
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

// No word-boundary test on purpose: effect authors rely on the plain text rule.
void replaceEvery(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string defineLine(const char* name, bool on) { return std::string("#define ") + name + (on ? " 1\n" : " 0\n"); }

// Prelude, body and closing main, rewritten to the hardened calls, behind the hardened block.
std::string hardenedProgram(const std::string& body, const std::string& closingMain,
                            const std::string& prelude = glsl::prelude)
{
    std::string tail = prelude + body + closingMain;
    return glsl::hardened_maths + hardenCalls(tail);
}

enum class Variant { PrePass = 0, State = 1 };

std::string composeVariant(const std::string& body, Variant variant)
{
    std::string edited = body;
    replaceFirst(edited, kMainName, "void fxUnusedMainVek()");
    const char* define = variant == Variant::PrePass ? "FX_PRE" : "FX_STATE";
    return defineLine(define, true) + kSharedGlobals
           + hardenedProgram(edited, (std::string(kStorable) + kVariantMainLine[static_cast<int>(variant)]).c_str());
}

}  // namespace

size_t codeStart(const std::string& body)
{
    size_t at = body.find_first_not_of(" \t\r\n");
    while (at != std::string::npos && body.compare(at, 5, "#line") == 0)  // the body's line numbering
        at = body.find_first_not_of(" \t\r\n", body.find('\n', at));
    if (at == std::string::npos || body.compare(at, 2, "/*") != 0)
        return 0;
    const size_t json = body.find_first_not_of(" \t\r\n", at + 2);
    const size_t close = body.find("*/", at + 2);
    return json != std::string::npos && body[json] == '{' && close != std::string::npos ? close + 2 : 0;
}

bool bodyUsesPhysics(const std::string& body)
{
    const size_t code = codeStart(body);
    return body.find("bodyVel", code) != std::string::npos || body.find("inertia", code) != std::string::npos;
}

std::string composeMainText(const std::string& body, const CompositionSwitches& switches)
{
    return composeMainText(body, switches, glsl::prelude, glsl::wrapper_main);
}

std::string composeMainText(const std::string& body, const CompositionSwitches& switches, const std::string& prelude,
                            const std::string& wrapper)
{
    std::string edited = body;
    replaceFirst(edited, kMainName, "void fxMainVek()");
    replaceEvery(edited, "i_uv", "fxUV");

    // A body that handles the body's motion itself never gets the generic drift on top.
    const bool genericInertia = switches.genericInertia && !bodyUsesPhysics(body);
    const std::string head = defineLine("FX_GENERIC_INERTIA", genericInertia)
                             + defineLine("FX_MAKE_3D", switches.make3D)
                             + defineLine("FX_MOTION_REVEAL", switches.motionReveal)
                             + defineLine("FX_BRAND", switches.brand) + kSharedGlobals + kMainOnlyGlobals;
    return head + hardenedProgram(edited, wrapper, prelude);
}

std::string composePrePassText(const std::string& body) { return composeVariant(body, Variant::PrePass); }
std::string composeStateText(const std::string& body) { return composeVariant(body, Variant::State); }

}  // namespace fx
