/*
 * Parses a slice of a text as JSON through nlohmann's SAX interface and records the line of each
 * value and each object key, keyed by its JSON Pointer. ReadingIterator feeds the parser and
 * raises a shared count of characters read. Builder reads that count on each event to place the
 * value in the tree it builds and to find the value's line. Only the first error, a repeated key
 * or a parse error, is kept with its line. lineOf falls back to the nearest enclosing pointer that
 * has a line.
 */
#include "onefile/PositionedJson.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

namespace onefile {
namespace {

using nlohmann::json;

// An iterator over the JSON text that notes how far the parser has read, so that each event of the
// parser knows where in the file it stands.
class ReadingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    ReadingIterator(const char* at, const char* begin, size_t* read) : at_(at), begin_(begin), read_(read) {}
    reference operator*() const { return *at_; }
    ReadingIterator& operator++()
    {
        // The count only grows: a copy of the iterator that advances from an earlier position
        // leaves it unchanged.
        ++at_;
        *read_ = std::max(*read_, static_cast<size_t>(at_ - begin_));
        return *this;
    }
    ReadingIterator operator++(int)
    {
        ReadingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const ReadingIterator& o) const { return at_ == o.at_; }
    bool operator!=(const ReadingIterator& o) const { return at_ != o.at_; }

private:
    const char* at_;
    const char* begin_;
    size_t* read_;
};

// Builds the value from the parser's events and notes the line of each.
class Builder {
public:
    // `read` is held by reference, so each event sees how far the iterator has got.
    Builder(const std::string& text, size_t begin, const size_t& read, PositionedJson& out)
        : text_(text), begin_(begin), read_(read), out_(out)
    {
    }

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(json::number_integer_t v) { return put(v); }
    bool number_unsigned(json::number_unsigned_t v) { return put(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return put(v); }
    bool string(json::string_t& v) { return put(v); }
    bool binary(json::binary_t& v) { return put(json::binary(v)); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& k)
    {
        Frame& f = stack_.back();
        const std::string pointer = memberPointer(f.pointer, k);
        // Returning false stops the parse instead of letting a later value replace an earlier one.
        // The earlier key's line is already in keyLines.
        if (f.value->contains(k)) {
            fail(currentLine(), "\"" + k + "\" appears twice in the same object (first at line " +
                                    std::to_string(out_.keyLineOf(pointer)) + ")");
            return false;
        }
        f.key = k;
        out_.keyLines[pointer] = currentLine();
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& e)
    {
        // `position` counts characters read from the slice's start, so the last one read sits at
        // begin_ + position - 1. The min keeps the offset inside the text.
        const size_t at = begin_ + (position > 0 ? position - 1 : 0);
        fail(lineAt(text_, std::min(at, text_.size())), "the declaration is not valid JSON: " + reason(e.what(), lastToken));
        return false;
    }

private:
    struct Frame {
        json* value;
        std::string pointer;
        std::string key;
    };

    // The line of the token just read: the last character read, less any blanks read past it.
    int currentLine() const
    {
        // The parser may read past a token into the newline and indentation that follow. Stepping
        // back over blanks brings the line back to the token's own.
        size_t at = begin_ + (read_ > 0 ? read_ - 1 : 0);
        while (at > begin_ && std::isspace(static_cast<unsigned char>(text_[at])))
            --at;
        return lineAt(text_, at);
    }

    json* place(json v, std::string& pointer)
    {
        // The first value becomes the root, whose pointer is empty.
        if (stack_.empty()) {
            out_.value = std::move(v);
            pointer.clear();
            return &out_.value;
        }
        Frame& f = stack_.back();
        // In an object the value goes under the key from the last key event. In an array the
        // pointer takes the size before the push, so the third element gets "/2".
        if (f.value->is_object()) {
            pointer = memberPointer(f.pointer, f.key);
            json& slot = (*f.value)[f.key];
            slot = std::move(v);
            return &slot;
        }
        pointer = elementPointer(f.pointer, f.value->size());
        f.value->push_back(std::move(v));
        return &f.value->back();
    }

    bool put(json v)
    {
        std::string pointer;
        place(std::move(v), pointer);
        out_.valueLines[pointer] = currentLine();
        return true;
    }

    bool open(json container)
    {
        std::string pointer;
        json* made = place(std::move(container), pointer);
        out_.valueLines[pointer] = currentLine();
        // A container's line is where its opening bracket is read. Values that follow nest in it
        // until close pops the frame.
        stack_.push_back({made, pointer, {}});
        return true;
    }

    bool close()
    {
        stack_.pop_back();
        return true;
    }

    void fail(int line, const std::string& message)
    {
        // Only the first error is kept, so a later report cannot replace it.
        if (!out_.ok)
            return;
        out_.ok = false;
        out_.errorLine = line;
        out_.errorMessage = message;
    }

    // nlohmann's explanation without its code and position (the caller names the line), with a
    // hint for the mistakes people make most in hand-written JSON.
    std::string reason(const std::string& what, const std::string& lastToken) const
    {
        std::string r = what;
        // Cuts the message up to the ": " after "column ", or else up to the end of the bracketed
        // exception code.
        const size_t column = r.find("column ");
        const size_t colon = column == std::string::npos ? r.find("] ") : r.find(": ", column);
        if (colon != std::string::npos)
            r = r.substr(colon + 2);
        const size_t at = begin_ + (read_ > 0 ? read_ - 1 : 0);
        size_t before = at;
        // `before` stops just past the last non-blank character, so text_[before - 1] is where a
        // trailing comma would be.
        while (before > begin_ && std::isspace(static_cast<unsigned char>(text_[before - 1])))
            --before;
        const char last = lastToken.empty() ? '\0' : lastToken.back();
        if ((last == '}' || last == ']') && before > begin_ && text_[before - 1] == ',')
            r += " (JSON allows no comma before a closing } or ])";
        else if (lastToken.find('\'') != std::string::npos)
            r += " (JSON texts take double quotes)";
        else if (r.find("unexpected end of input") != std::string::npos)
            r += " (a } or ] missing before the comment's closing */?)";
        else if (r.find("expected '}'") != std::string::npos || r.find("expected ']'") != std::string::npos)
            r += " (a comma missing between two entries?)";
        return r;
    }

    const std::string& text_;
    size_t begin_;
    const size_t& read_;
    PositionedJson& out_;
    std::vector<Frame> stack_;
};

}  // namespace

int lineAt(const std::string& text, size_t offset)
{
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::string memberPointer(const std::string& parent, const std::string& key)
{
    std::string escaped;
    for (char c : key)
        escaped += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
    return parent + "/" + escaped;
}

std::string elementPointer(const std::string& parent, size_t index) { return parent + "/" + std::to_string(index); }

int PositionedJson::keyLineOf(const std::string& pointer) const
{
    const auto k = keyLines.find(pointer);
    return k == keyLines.end() ? 0 : k->second;
}

int PositionedJson::lineOf(const std::string& pointer) const
{
    // For "/params/2/name" it tries that pointer, then "/params/2", then "/params", and then "".
    // The empty pointer ends the walk before substr could run on it.
    for (std::string p = pointer;; p = p.substr(0, p.rfind('/'))) {
        if (const auto v = valueLines.find(p); v != valueLines.end())
            return v->second;
        if (const int k = keyLineOf(p))
            return k;
        if (p.empty())
            return 0;
    }
}

PositionedJson readPositionedJson(const std::string& text, size_t begin, size_t end)
{
    PositionedJson out;
    size_t read = 0;
    Builder builder(text, begin, read, out);
    const char* base = text.data() + begin;
    // With strict set, anything but blanks after the one value is an error.
    const bool parsed = json::sax_parse(ReadingIterator(base, base, &read), ReadingIterator(text.data() + end, base, &read),
                                        &builder, json::input_format_t::json, true);
    // A failure that the builder did not record still gets a message, placed on the line where the
    // slice starts.
    if (!parsed && out.ok) {
        out.ok = false;
        out.errorLine = lineAt(text, begin);
        out.errorMessage = "the declaration is not valid JSON";
    }
    return out;
}

}  // namespace onefile
