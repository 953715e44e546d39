#pragma once
// The build's check of an effect's programs: the composed texts of an FXBase effect (main, and the
// state and pre-pass programs when it uses them), exactly as the plugin builds them at GL
// initialise, compiled by glslangValidator on the build machine. Problems come back with the lines
// of the body's file, in the form compilers use ("file:12: error: ...").
#include <string>
#include <vector>

#include "onefile/TextFile.h"

class FXBase;

namespace onefile {

struct ProgramText {
    std::string what;  // "main program", "state program", "pre-pass program"
    std::string text;  // complete: SDK header, parameter uniforms, composed text
};

std::vector<ProgramText> composedPrograms(const FXBase& effect);

struct CheckSettings {
    std::string glslang;   // the validator's path
    std::string workDir;   // where the texts are written for it
    std::string bodyPath;  // how messages name the body's file
};

// True when every program compiles; otherwise `report` holds the messages.
bool checkPrograms(const FXBase& effect, const CheckSettings& settings, std::string& report);

}  // namespace onefile
