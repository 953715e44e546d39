#pragma once
// Line numbers of an effect body in compiler messages. The body is composed into its programs
// behind the SDK header, the parameter uniforms, the hardened maths and the prelude; marked with
// #line, its lines count as they do in its own file, and the framework text after it counts from
// kLineAfterBody, so a message about the body can name the line of the body's file.
#include <string>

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

}  // namespace fx
