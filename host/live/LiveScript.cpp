/*
 * Turns a live-window script into ScriptCommands, one for each line that is neither blank nor a
 * comment. parseScript() numbers the lines and hands each trimmed line to parseLine(). parseLine()
 * reads the first word as the verb, ignoring case, and the rest as its argument. It checks names
 * against the given parameters, and sizes, counts, file names and keys against fixed limits.
 * Parsing stops at the first bad line.
 */
#include "live/LiveScript.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "os/FileSystem.h"
#include "plugin/ParamSettings.h"

namespace live {
namespace {

// The keys a key command may name. The error text in parseLine() lists them too and must be kept
// in step.
constexpr const char* kKeys[] = {"space", "right", "s", "r", "f", "q", "escape"};
constexpr int kMostFrames = 100000;
constexpr int kLargestSide = 16384;

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool parseCount(const std::string& text, int* count)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number from 1 to 100000, so "0", "12x" and "" all fail.
    if (text.empty() || *end != '\0' || n < 1 || n > kMostFrames)
        return false;
    *count = static_cast<int>(n);
    return true;
}

bool parseSize(const std::string& text, int* width, int* height)
{
    int w = 0, h = 0;
    char tail = 0;
    // Exactly two fields must convert, so any trailing character fails: "320x180" gives 2 and
    // passes, while "320x180p" gives 3 and fails.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > kLargestSide ||
        h > kLargestSide)
        return false;
    *width = w;
    *height = h;
    return true;
}

const host::ParamInfo* textParam(const std::string& name, const std::vector<host::ParamInfo>& params)
{
    for (const host::ParamInfo& p : params)
        if (p.isText() && (p.name == name || lower(p.name) == lower(name)))
            return &p;
    return nullptr;
}

// One line's command; false with a message (without the line number) when it is not one.
bool parseLine(const std::string& line, const std::vector<host::ParamInfo>& params, ScriptCommand* out,
               std::string* error)
{
    std::istringstream words(line);
    std::string verb, argument;
    words >> verb;
    // Whatever follows the verb on the line, once trimmed, is the argument.
    std::getline(words, argument);
    argument = trimmed(argument);
    verb = lower(verb);
    if (verb == "set") {
        const size_t space = argument.find_first_of(" \t");
        const std::string name = argument.substr(0, space);
        // Everything after the name is the value, inner spaces included.
        const std::string value = space == std::string::npos ? "" : trimmed(argument.substr(space));
        if (name.empty() || value.empty()) {
            *error = "set needs a parameter name and a value";
            return false;
        }
        // A text parameter takes the value as written. Every other parameter is checked by
        // parseParamSetting in name=value form.
        if (const host::ParamInfo* text = textParam(name, params)) {
            out->kind = ScriptCommand::Kind::SetText;
            out->param = text->index;
            out->text = value;
            return true;
        }
        host::ParamSetting setting;
        if (!host::parseParamSetting(name + "=" + value, params, &setting, error))
            return false;
        out->kind = ScriptCommand::Kind::Set;
        out->param = setting.index;
        out->value = setting.value;
        return true;
    }
    if (verb == "frames") {
        out->kind = ScriptCommand::Kind::Frames;
        if (parseCount(argument, &out->count))
            return true;
        *error = "frames needs a whole number from 1 to " + std::to_string(kMostFrames);
        return false;
    }
    if (verb == "output" || verb == "window") {
        // text is set even when the extension turns out to be wrong.
        out->kind = verb == "output" ? ScriptCommand::Kind::Output : ScriptCommand::Kind::Window;
        out->text = argument;
        const std::string extension = host::extensionLower(argument);
        // Only the file name's extension is checked.
        if (extension == "png" || extension == "pam")
            return true;
        *error = verb + " needs a file name ending in .png (or .pam)";
        return false;
    }
    if (verb == "size") {
        out->kind = ScriptCommand::Kind::Size;
        if (parseSize(argument, &out->width, &out->height))
            return true;
        *error = "size needs WxH, e.g. 320x180";
        return false;
    }
    if (verb == "key") {
        out->kind = ScriptCommand::Kind::Key;
        // Key names are lowercased, so "Space" also matches.
        out->text = lower(argument);
        if (isScriptKey(out->text))
            return true;
        *error = "unknown key '" + argument + "'; keys: space, right, s, r, f, q, escape";
        return false;
    }
    if (verb == "hover") {
        out->kind = ScriptCommand::Kind::Hover;
        // findParamNamed fills error when no parameter matches.
        const host::ParamInfo* param = host::findParamNamed(argument, params, error);
        if (param)
            out->param = param->index;
        return param != nullptr;
    }
    // quit followed by anything else is not a command.
    if (verb == "quit" && argument.empty()) {
        out->kind = ScriptCommand::Kind::Quit;
        return true;
    }
    *error = "unknown command '" + trimmed(line) + "'; commands: set, frames, output, window, size, key, hover, quit";
    return false;
}

}  // namespace

bool isScriptKey(const std::string& name)
{
    for (const char* key : kKeys)
        if (name == key)
            return true;
    return false;
}

bool parseScript(const std::string& text, const std::vector<host::ParamInfo>& params,
                 std::vector<ScriptCommand>* commands, std::string* error)
{
    std::istringstream lines(text);
    int number = 0;
    // Blank and comment lines still count toward the line numbers in messages.
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        ScriptCommand command;
        command.line = number;
        std::string message;
        if (!parseLine(content, params, &command, &message)) {
            // Commands from the lines before the bad one stay in commands.
            if (error) *error = "line " + std::to_string(number) + ": " + message;
            return false;
        }
        commands->push_back(command);
    }
    return true;
}

}  // namespace live
