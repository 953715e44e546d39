#include "fx/BodyLines.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "fx/Composition.h"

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

// One line of a compiler log, split around the place it names (if any).
struct LogLine {
    enum class Where { Nowhere, Body, Framework };
    Where where = Where::Nowhere;
    std::string head;  // before the place ("ERROR: ", blanks)
    long line = 0;
    long column = -1;  // -1: none given
    std::string tail;  // after the place (": error: ...")
    std::string text;  // the whole line as the driver wrote it
};

// "0:12(5):" (Mesa), "0:12:" (AMD, Intel, glslang, after ERROR: or WARNING:) or "0(12)" (NVIDIA)
// at the start of a line, after blanks and a severity word.
LogLine parseLine(const std::string& text)
{
    LogLine parsed;
    parsed.text = text;
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    for (const char* severity : {"ERROR: ", "WARNING: "})
        if (startsWithAt(text, at, severity))
            at += std::char_traits<char>::length(severity);
    const size_t positionStart = at;
    long source = 0, line = 0, column = -1;
    if (!readNumber(text, at, source) || at >= text.size())
        return parsed;
    if (text[at] == ':') {
        ++at;
        if (!readNumber(text, at, line))
            return parsed;
        if (at < text.size() && text[at] == '(') {
            ++at;
            if (!readNumber(text, at, column) || at >= text.size() || text[at] != ')')
                return parsed;
            ++at;
        }
        if (at >= text.size() || text[at] != ':')
            return parsed;
    } else if (text[at] == '(') {
        ++at;
        if (!readNumber(text, at, line) || at >= text.size() || text[at] != ')')
            return parsed;
        ++at;
    } else {
        return parsed;
    }
    parsed.where = line >= kLineAfterBody ? LogLine::Where::Framework : LogLine::Where::Body;
    parsed.head = text.substr(0, positionStart);
    parsed.line = line;
    parsed.column = column;
    parsed.tail = text.substr(at);
    return parsed;
}

std::string placeOf(const LogLine& l, const std::string& fileName)
{
    if (l.where == LogLine::Where::Framework)
        return "(framework code after " + fileName + ")" + (l.column >= 0 ? ":" + std::to_string(l.column) : "");
    return fileName + ":" + std::to_string(l.line) + (l.column >= 0 ? ":" + std::to_string(l.column) : "");
}

std::string renamed(const LogLine& l, const std::string& fileName)
{
    return l.where == LogLine::Where::Nowhere ? l.text : l.head + placeOf(l, fileName) + l.tail;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The identifiers of a text, in order.
std::vector<std::string> namesIn(const std::string& text)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < text.size();) {
        if (!isNameChar(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && isNameChar(text[end]))
            ++end;
        if (!std::isdigit(static_cast<unsigned char>(text[at])))
            names.push_back(text.substr(at, end - at));
        at = end;
    }
    return names;
}

bool mentions(const std::string& text, const std::string& name)
{
    const std::vector<std::string> names = namesIn(text);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What composition renamed in the body, and the names the author wrote.
const std::pair<const char*, const char*> kComposedNames[] = {
    {"fxMainVek", "main"},
    {"fxUV", "i_uv"},
};

// Names the framework owns: fx and a capital. fxPre and fxState are the body's own.
bool isFrameworkName(const std::string& name)
{
    return name.size() > 2 && name[0] == 'f' && name[1] == 'x' && std::isupper(static_cast<unsigned char>(name[2])) &&
           name != "fxPre" && name != "fxState";
}

// Every whole identifier that composition made from the author's text goes back to what was written.
std::string withAuthorNames(const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (!isNameChar(text[at]) || (at > 0 && isNameChar(text[at - 1]))) {
            out += text[at++];
            continue;
        }
        size_t end = at;
        while (end < text.size() && isNameChar(text[end]))
            ++end;
        const std::string name = text.substr(at, end - at);
        const char* written = builtinOfHardened(name);
        for (const auto& [composed, original] : kComposedNames)
            if (name == composed)
                written = original;
        out += written ? written : name;
        at = end;
    }
    return out;
}

bool isWarning(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t warning = lower.find("warning");
    return warning != std::string::npos && warning < lower.find("error");
}

// The framework's warnings are no business of the author's: those in its own code, and those
// about its variables that the body's lines happen to read (fxUV, set by the wrapper's main).
bool isFrameworkWarning(const LogLine& l)
{
    if (!isWarning(l.text))
        return false;
    if (l.where == LogLine::Where::Framework)
        return true;
    const std::vector<std::string> names = namesIn(l.tail.empty() ? l.text : l.tail);
    return std::any_of(names.begin(), names.end(), isFrameworkName);
}

constexpr const char* kMainContract =
    "the body needs its own `void main()`, written exactly so (one space, empty parentheses), that sets fragColor";

// What the framework's code calls and the body must define, and how to say it.
const std::pair<const char*, const char*> kContract[] = {
    {"fxMainVek", kMainContract},
    {"main", kMainContract},
    {"fxPre", "the body needs `vec4 fxPre(vec2 p)`: this effect switches the pre-pass on"},
    {"fxState", "the body needs `vec4 fxState(vec2 p)`: this effect switches state memory on"},
};

// An error in the framework's code that comes from a body missing what it must define.
const char* contractBroken(const LogLine& l)
{
    if (l.where != LogLine::Where::Framework && !mentions(l.text, "fxMainVek"))
        return nullptr;
    for (const auto& [name, message] : kContract)
        if (mentions(l.tail, name))
            return message;
    return nullptr;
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
        out += renamed(parseLine(line), fileName) + "\n";
    return out;
}

std::string bodyBuildMessage(const ffglex::BuildFailure& failure, const std::string& fileName)
{
    using Step = ffglex::BuildFailure::Step;
    if (failure.step == Step::None)
        return "the driver made no program to compile it in\n";
    std::vector<LogLine> parsed;
    std::istringstream lines(failure.log);
    for (std::string line; std::getline(lines, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            parsed.push_back(parseLine(line));
    // Where the body misses what the framework calls, the framework's further errors follow from it.
    const bool contractLines = std::any_of(parsed.begin(), parsed.end(), contractBroken);
    std::vector<std::string> kept;
    for (const LogLine& l : parsed) {
        const char* contract = contractBroken(l);
        if (isFrameworkWarning(l) || (contractLines && !contract && l.where == LogLine::Where::Framework))
            continue;
        std::string text = contract ? fileName + ": " + contract : withAuthorNames(renamed(l, fileName));
        if (std::find(kept.begin(), kept.end(), text) == kept.end())
            kept.push_back(std::move(text));
    }
    std::string out = failure.step == Step::Link ? "the linker says: " : "";
    if (kept.empty())
        kept.push_back("(the driver gave no message)");
    for (const std::string& line : kept)
        out += line + "\n";
    return out;
}

}  // namespace fx
