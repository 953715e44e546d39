#pragma once
// Turns an effect body into complete fragment program texts. Pure string work: never touches GL.
#include <string>

namespace fx {

// Compile-time switches of the main program (the four FX_ defines).
struct CompositionSwitches {
    bool genericInertia = true;  // also off whenever bodyUsesPhysics(body)
    bool make3D = false;
    bool motionReveal = false;
    bool brand = false;
};

// Where the body's code starts: after the declaration comment /*{ ... }*/ that opens an effect
// written as one file (data for the build and the host, see src/onefile), else 0. The text rules
// below ("void main()", "bodyVel", "inertia") apply from there.
size_t codeStart(const std::string& body);

// The body mentions "bodyVel" or "inertia" (plain, case-sensitive, comments included).
bool bodyUsesPhysics(const std::string& body);

// Routes smoothstep, normalize, sqrt, pow, atan, log2 and log calls to their hardened fx
// versions; edits and returns the text.
std::string& hardenCalls(std::string& text);
// The built-in behind a hardened name ("fxSqrt" gives "sqrt"); nullptr for any other name.
const char* builtinOfHardened(const std::string& name);

// Main text: defines, framework globals, hardened-maths block, rewritten prelude + body + wrapper.
// The SDK header and parameter uniforms go in front of it at GL initialise.
std::string composeMainText(const std::string& body, const CompositionSwitches& switches);
// The same with another prelude and wrapper text in place of the framework's (tests compare the
// program against an earlier form of it).
std::string composeMainText(const std::string& body, const CompositionSwitches& switches, const std::string& prelude,
                            const std::string& wrapper);
// Variant texts (only built when an effect enables them).
std::string composePrePassText(const std::string& body);
std::string composeStateText(const std::string& body);

}  // namespace fx
