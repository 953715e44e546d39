#pragma once
// Edits of program texts made before they are built.
#include <string>

namespace ffglex {

// The text with `lines` (each ending in a newline) right after its first line, the #version
// directive, where defines and declarations may go; at the end for a text of one line.
std::string withLinesAfterVersion(const std::string& text, const std::string& lines);

}  // namespace ffglex
