#pragma once
// Compiler messages about an effect body, as its author reads them. The body is composed into its
// programs behind the SDK header, the parameter uniforms, the hardened maths and the prelude;
// marked with #line, its lines count as they do in its own file, and the framework text after it
// counts from kLineAfterBody, so a message about the body can name the line of the body's file.
#include <string>

#include "gpu/Shader.h"

namespace fx {

constexpr int kLineAfterBody = 100000;

// The body between two #line directives: its first line is line 1, the text after it starts at
// kLineAfterBody. Text before the body keeps its own numbers; it cannot fail because of the body.
std::string withBodyLineNumbers(const std::string& body);

// A compiler log with its line references in the body named by the body's file: "0:12(5): error"
// (Mesa), "0(12) : error" (NVIDIA) and "ERROR: 0:12:" (AMD, Intel, glslang) become
// "fileName:12:5: error", "fileName:12: error" and "ERROR: fileName:12:"; references from
// kLineAfterBody on name the framework's code after the body. Other lines stay as they are.
std::string withBodyFileLines(const std::string& log, const std::string& fileName);

// A failed build of a program composed from the body, told in the author's terms: lines of the
// body's file, the names the author wrote (i_uv, main, sqrt; not what composition made of them),
// what the body must define where the framework's code misses it, no warnings about the
// framework's own variables, and a linker's messages as the linker gave them.
std::string bodyBuildMessage(const ffglex::BuildFailure& failure, const std::string& fileName);

}  // namespace fx
