#include "fx/BodyLines.h"

#include <cctype>
#include <sstream>

namespace fx {
namespace {

// Reads the digits at `at`; false when there are none. Longer numbers than a line can have count
// as past the body.
bool readNumber(const std::string& text, size_t& at, long& value)
{
    const size_t start = at;
    value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = at - start < 9 ? value * 10 + (text[at] - '0') : kLineAfterBody;
        ++at;
    }
    return at > start;
}

bool startsWithAt(const std::string& text, size_t at, const char* prefix)
{
    return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string place(const std::string& fileName, long line)
{
    if (line >= kLineAfterBody)
        return "(framework code after " + fileName + ")";
    return fileName + ":" + std::to_string(line);
}

// "0:12(5):" (Mesa), "0:12:" (AMD, Intel, glslang, after ERROR: or WARNING:) or "0(12)" (NVIDIA)
// at the start of a line, after blanks and a severity word.
std::string renamedLine(const std::string& text, const std::string& fileName)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    for (const char* severity : {"ERROR: ", "WARNING: "})
        if (startsWithAt(text, at, severity))
            at += std::char_traits<char>::length(severity);
    const size_t positionStart = at;
    long source = 0, line = 0, column = 0;
    if (!readNumber(text, at, source) || at >= text.size())
        return text;
    std::string position;
    if (text[at] == ':') {
        ++at;
        if (!readNumber(text, at, line))
            return text;
        position = place(fileName, line);
        if (at < text.size() && text[at] == '(') {
            ++at;
            if (!readNumber(text, at, column) || at >= text.size() || text[at] != ')')
                return text;
            ++at;
            position += ":" + std::to_string(column);
        }
        if (at >= text.size() || text[at] != ':')
            return text;
    } else if (text[at] == '(') {
        ++at;
        if (!readNumber(text, at, line) || at >= text.size() || text[at] != ')')
            return text;
        ++at;
        position = place(fileName, line);
    } else {
        return text;
    }
    return text.substr(0, positionStart) + position + text.substr(at);
}

}  // namespace

std::string withBodyLineNumbers(const std::string& body)
{
    return "#line 1\n" + body + "\n#line " + std::to_string(kLineAfterBody) + "\n";
}

std::string withBodyFileLines(const std::string& log, const std::string& fileName)
{
    std::istringstream lines(log);
    std::string out;
    for (std::string line; std::getline(lines, line);)
        out += renamedLine(line, fileName) + "\n";
    return out;
}

}  // namespace fx
