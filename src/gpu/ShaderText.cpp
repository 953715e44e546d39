/*
 * Copies a text and inserts the given lines after its first newline, or appends them when there is
 * none.
 */
#include "gpu/ShaderText.h"

namespace ffglex {

std::string withLinesAfterVersion(const std::string& text, const std::string& lines)
{
    const size_t lineEnd = text.find('\n');
    const size_t afterVersion = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    std::string result = text;
    result.insert(afterVersion, lines);
    return result;
}

}  // namespace ffglex
