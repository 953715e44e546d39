#pragma once
// Whole files as text, for the build's check programs and the live window (the plugin itself reads
// files through src/platform).
#include <string>

namespace onefile {

bool readFile(const std::string& path, std::string& text);
bool writeFile(const std::string& path, const std::string& text);

}  // namespace onefile
