#pragma once
// A JSON text inside a larger file, read with nlohmann-json, with the file line of every value and
// of every object key kept by JSON pointer ("/INPUTS/2/MAX"), so that a problem found later in a
// value can name the line it is on.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace onefile {

struct PositionedJson {
    nlohmann::json value;
    std::map<std::string, int> valueLines;  // pointer -> line of the value (of its opening bracket)
    std::map<std::string, int> keyLines;    // pointer of an object member -> line of its key
    // Set when the text is not valid JSON (or repeats a key): where and why, in words.
    bool ok = true;
    int errorLine = 0;
    std::string errorMessage;

    // The value's line, else its key's line, else the line of the nearest enclosing value.
    int lineOf(const std::string& pointer) const;
    int keyLineOf(const std::string& pointer) const;
};

// Reads text[begin, end) as one JSON value; lines count from the start of `text` (line 1).
PositionedJson readPositionedJson(const std::string& text, size_t begin, size_t end);

// A member's pointer: the parent's pointer, '/', the key with '~' and '/' escaped.
std::string memberPointer(const std::string& parent, const std::string& key);
std::string elementPointer(const std::string& parent, size_t index);

// 1-based line of a byte offset in `text`.
int lineAt(const std::string& text, size_t offset);

}  // namespace onefile
