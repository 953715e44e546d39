// Call rewriting of the maths hardening: built-in calls become calls of the guarded fx versions.
#include "fx/Composition.h"

#include <cstddef>

namespace fx {
namespace {

struct Reroute {
    const char* builtin;
    const char* hardened;
};

// Applied in this order. Every replacement starts with "fx" and a capital, so no later pass can
// match inside an earlier replacement (log never touches fxLog2). inversesqrt has no guarded
// form; the left-boundary rule keeps the sqrt pass out of it.
const Reroute kReroutes[] = {
    {"smoothstep", "fxSmoothstep"},
    {"normalize", "fxNormalize"},
    {"sqrt", "fxSqrt"},
    {"pow", "fxPow"},
    {"atan", "fxAtan"},
    {"log2", "fxLog2"},
    {"log", "fxLog"},
};

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Not part of a longer identifier and not a member selection such as v.pow.
bool startsName(const std::string& text, size_t at)
{
    if (at == 0)
        return true;
    const char before = text[at - 1];
    return !isAsciiAlnum(before) && before != '.' && before != '_';
}

// Followed by '(' after spaces or tabs only; a line break in between keeps the call as written.
bool followedByCall(const std::string& text, size_t after)
{
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t'))
        ++after;
    return after < text.size() && text[after] == '(';
}

void reroute(std::string& text, const std::string& name, const std::string& replacement)
{
    size_t at = text.find(name);
    while (at != std::string::npos) {
        if (startsName(text, at) && followedByCall(text, at + name.size())) {
            text.replace(at, name.size(), replacement);
            at = text.find(name, at + replacement.size());
        } else {
            at = text.find(name, at + 1);
        }
    }
}

}  // namespace

const char* builtinOfHardened(const std::string& name)
{
    for (const Reroute& r : kReroutes)
        if (name == r.hardened)
            return r.builtin;
    return nullptr;
}

std::string& hardenCalls(std::string& text)
{
    for (const Reroute& r : kReroutes)
        reroute(text, r.builtin, r.hardened);
    return text;
}

}  // namespace fx
