#pragma once
// What the build's two check programs share: their options and the last steps (programs checked,
// stamp written). plugin-check checks a C++ plugin through its own registration record;
// fxbase-check checks an effect file's declaration, then its programs.
#include <map>
#include <string>
#include <vector>

#include "ffgl/CFFGLPlugin.h"

namespace onefile {

struct CheckOptions {
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> values;  // --name value, repeatable
    std::string one(const std::string& name) const;
    const std::vector<std::string>& all(const std::string& name) const;
};

// Every option takes one value (a CMake list counts as its items); false (with a message on standard error) for a bad command line.
bool parseCheckOptions(int argc, char** argv, CheckOptions& options);

// Makes an instance through the library's registration record, checks its programs and writes the
// stamp; the exit code of the check program.
int checkRegisteredEffect(const CheckOptions& options, const std::string& bodyPath);

}  // namespace onefile
