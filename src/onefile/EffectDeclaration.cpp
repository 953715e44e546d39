/*
 * Reads the JSON declaration at the head of an effect file into an EffectDeclaration and reports
 * each problem with its file and line. parseEffectFile finds the opening comment, parses its text
 * with positions kept, and hands the result to Reader. Reader walks the known keys in a fixed
 * order, checks kinds and ranges, and appends errors instead of stopping at the first; the errors
 * are then sorted by line. The lists of framework parameter names, reserved program names and
 * preset names that the checks use are also exposed to other code.
 */
#include "onefile/EffectDeclaration.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>

#include "onefile/PositionedJson.h"

namespace onefile {
namespace {

using nlohmann::json;

constexpr size_t kMaxNameLength = 16;       // the registration record's name field
constexpr size_t kMaxParamNameLength = 63;  // hosts read longer names only when they end in time
// The messages below write these limits out as numbers (8, 64, 4096, 16384), so changing a limit
// here means changing its message text too.
constexpr float kMaxTemporalScale = 8.0f;
constexpr int kMaxStatePasses = 64;
constexpr double kMinPixelBudget = 4096.0;
constexpr int kMaxFixedSide = 16384;

// These are the keys knownKeys accepts at each level; each list's order is also the order in which
// the error message names them.
const char* const kTopKeys[] = {"NAME",      "ID",            "DESCRIPTION", "ABOUT",   "INPUTS", "STUDIO_3D",
                                "AUTO_MATERIAL", "MASK",      "HISTORY",     "STATE",   "PRE"};
const char* const kRangeKeys[] = {"NAME", "TYPE", "MIN", "MAX", "DEFAULT", "UNIT", "HELP"};
const char* const kOptionKeys[] = {"NAME", "TYPE", "LABELS", "VALUES", "DEFAULT", "UNIT", "HELP"};
const char* const kHistoryKeys[] = {"ECHOES", "SCALE", "INTERVAL"};
const char* const kStateKeys[] = {"SCALE", "PASSES"};
const char* const kPreKeys[] = {"SCALE", "BUDGET", "SIZE"};

// Names every composed program declares already: the SDK's header and the framework's uniforms.
const char* const kReservedNames[] = {
    "resolution", "time",      "deltaTime", "frame",      "bpm",        "phase",     "i_uv",       "inputTexture",
    "fragColor",  "maxUV",     "maskField", "fieldTexel", "beatClock",  "motionField", "physField", "stateTex",
    "stateTexel", "stateDt",   "stateIter", "echoTex0",   "echoTex1",   "echoTex2",  "echoTex3",   "echoAge",
    "echoCount",  "preTex",    "preTexel",  "revealField", "inertiaField", "brandTex", "brandRow",  "brandLines",
    "brandLogo",  "brandLogoInfo", "brandLogoPos", "main"};

// A name's index here is the MaskPreset value: readMask casts the matched index, and
// maskPresetName indexes back by the value, so the order must follow the enum.
const char* const kMaskNames[] = {"Person by Alpha", "Person by Luma Key", "Full Frame"};

std::string lower(std::string s)
{
    // The cast to unsigned char keeps bytes above 127 out of tolower's undefined range.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

std::string number(double v)
{
    char buffer[32];
    // %g gives at most six significant digits: 0.5 prints as 0.5, and 1234567 as 1.23457e+06.
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

std::string listOf(const std::vector<std::string>& items)
{
    std::string out;
    // Items are quoted and comma-separated: {a, b} gives "a", "b", and an empty list gives an
    // empty text.
    for (const std::string& item : items)
        out += (out.empty() ? "" : ", ") + inQuotes(item);
    return out;
}

template <size_t N>
std::vector<std::string> namesOf(const char* const (&items)[N])
{
    return std::vector<std::string>(items, items + N);
}

std::string kindOf(const json& v)
{
    switch (v.type()) {
    case json::value_t::string:
        return "a text";
    case json::value_t::boolean:
        return "true or false";
    case json::value_t::array:
        return "a list";
    case json::value_t::object:
        return "an object";
    case json::value_t::null:
        return "null";
    // Every numeric kind, whether signed, unsigned or floating, lands here, as does any kind not
    // named above.
    default:
        return "a number";
    }
}

bool isIdentifier(const std::string& s)
{
    // Only letters, digits and underscores pass the character tests; an empty name or one with a
    // leading digit fails.
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Finite, integral and below 1e9 in size, which keeps the later cast to int in range: 3.0 passes,
// while 3.5 and 2e9 fail.
bool isWhole(double v) { return std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e9; }

// Walks the declaration's JSON, reads what it means and notes every problem with its line.
class Reader {
public:
    // The Reader keeps only references, so the document, file name and error list must outlive it;
    // parseEffectFile uses it within one expression.
    Reader(const PositionedJson& doc, const std::string& file, std::vector<DeclarationError>& errors)
        : doc_(doc), file_(file), errors_(errors)
    {
    }

    void read(EffectDeclaration& d)
    {
        const json& top = doc_.value;
        // A top level that is no object gives this one error, and nothing else is read.
        if (!top.is_object()) {
            fail("", "the declaration must be a JSON object { ... }, not " + kindOf(top));
            return;
        }
        // Unknown keys are reported first, then each known key is read in this order;
        // parseEffectFile sorts the errors by line afterwards.
        knownKeys(top, "", namesOf(kTopKeys), "the declaration");
        readName(top, d);
        readId(top, d);
        text(top, "", "DESCRIPTION", d.description, false);
        text(top, "", "ABOUT", d.about, false);
        readInputs(top, d);
        flag(top, "", "STUDIO_3D", d.studio3D);
        readAutoMaterial(top, d);
        readMask(top, d);
        readHistory(top, d);
        readState(top, d);
        readPre(top, d);
    }

private:
    void fail(const std::string& pointer, const std::string& message)
    {
        // The line is that of the value the JSON pointer names.
        errors_.push_back({file_, doc_.lineOf(pointer), message});
    }
    void failAtKey(const std::string& pointer, const std::string& message)
    {
        // Uses the line of the key itself when it is known (non-zero), else that of its value, so
        // an unknown key is marked where it is written.
        const int line = doc_.keyLineOf(pointer);
        errors_.push_back({file_, line ? line : doc_.lineOf(pointer), message});
    }

    // Every key must be one the declaration knows; a near miss (letter case) is named.
    void knownKeys(const json& object, const std::string& pointer, const std::vector<std::string>& known,
                   const std::string& where, const std::function<std::string(const std::string&)>& hint = {})
    {
        // For each key not listed, the message names a case-insensitive match first, then the
        // hint's text when it gives one, else the full list of keys; "name" at the top level gets:
        // did you mean "NAME"?
        for (const auto& item : object.items()) {
            const std::string& key = item.key();
            if (std::find(known.begin(), known.end(), key) != known.end())
                continue;
            std::string message = "unknown key " + inQuotes(key) + " in " + where;
            const auto nearly = std::find_if(known.begin(), known.end(), [&](const std::string& k) { return lower(k) == lower(key); });
            if (nearly != known.end())
                message += "; did you mean " + inQuotes(*nearly) + "? (keys are upper case)";
            else if (hint && !hint(key).empty())
                message += "; " + hint(key);
            else
                message += "; the keys there are " + listOf(known);
            failAtKey(memberPointer(pointer, key), message);
        }
    }

    const json* member(const json& object, const std::string& pointer, const char* key, const std::string& kindWanted,
                       bool (json::*isKind)() const noexcept, bool required, const std::string& missing = {})
    {
        // When the key is absent, there is an error only if it is required, at the enclosing
        // object's line, using `missing` when given. When it is present with the wrong kind, there
        // is always an error, even for an optional key, at the value's line. In both cases the
        // result is null.
        const auto it = object.find(key);
        if (it == object.end()) {
            if (required)
                fail(pointer, missing.empty() ? "missing " + inQuotes(key) : missing);
            return nullptr;
        }
        if (!((*it).*isKind)()) {
            fail(memberPointer(pointer, key), inQuotes(key) + " must be " + kindWanted + ", not " + kindOf(*it));
            return nullptr;
        }
        return &*it;
    }

    bool text(const json& object, const std::string& pointer, const char* key, std::string& out, bool required,
              const std::string& missing = {})
    {
        const json* v = member(object, pointer, key, "a text in double quotes", &json::is_string, required, missing);
        // `out` is left as it was unless the key holds a text, so callers set its default
        // beforehand, as readParam does with TYPE.
        if (v)
            out = v->get<std::string>();
        return v != nullptr;
    }

    bool flag(const json& object, const std::string& pointer, const char* key, bool& out)
    {
        const json* v = member(object, pointer, key, "true or false", &json::is_boolean, false);
        if (v)
            out = v->get<bool>();
        return v != nullptr;
    }

    bool numberValue(const json& object, const std::string& pointer, const char* key, double& out, bool required = false)
    {
        const json* v = member(object, pointer, key, "a number", &json::is_number, required);
        if (!v)
            return false;
        out = v->get<double>();
        // The bound stays inside float's range, which matters because these values are cast to
        // float later.
        if (!std::isfinite(out) || std::fabs(out) > 3.0e38) {
            fail(memberPointer(pointer, key), inQuotes(key) + " is too large a number");
            return false;
        }
        return true;
    }

    bool wholeNumber(const json& object, const std::string& pointer, const char* key, int& out, bool required = false)
    {
        double v = 0.0;
        if (!numberValue(object, pointer, key, v, required))
            return false;
        // A value of 2.5 is reported as "must be a whole number, not 2.5"; `out` keeps its value
        // on any failure.
        if (!isWhole(v)) {
            fail(memberPointer(pointer, key), inQuotes(key) + " must be a whole number, not " + number(v));
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }

    void readName(const json& top, EffectDeclaration& d)
    {
        if (!text(top, "", "NAME", d.name, true, "the declaration has no \"NAME\": the effect's name as hosts list it"))
            return;
        const std::string p = memberPointer("", "NAME");
        // The length is counted in bytes of the parsed text.
        if (d.name.empty())
            fail(p, "\"NAME\" is empty: give the effect a name hosts can list");
        else if (d.name.size() > kMaxNameLength)
            fail(p, "\"NAME\" " + inQuotes(d.name) + " has " + std::to_string(d.name.size()) +
                        " characters; hosts show at most 16");
    }

    void readId(const json& top, EffectDeclaration& d)
    {
        const std::string missing = "the declaration has no \"ID\": every plugin needs its own four-character ID, "
                                    "e.g. \"KQ38\"";
        if (!text(top, "", "ID", d.id, true, missing))
            return;
        const std::string p = memberPointer("", "ID");
        // The ID's line is kept even when the ID is rejected, because fxbase-check names it when
        // another plugin of the build holds the same ID.
        d.idLine = doc_.lineOf(p);
        // Each byte must lie strictly between space and 127, so spaces, control bytes, DEL and
        // bytes outside ASCII all fail, whether char is signed or not.
        const bool printable = std::all_of(d.id.begin(), d.id.end(), [](char c) { return c > ' ' && c < 127; });
        if (d.id.size() != 4 || !printable)
            fail(p, "\"ID\" " + inQuotes(d.id) + " must be exactly four printable characters (letters, digits or "
                    "punctuation, no spaces), e.g. \"KQ38\"");
    }

    void readInputs(const json& top, EffectDeclaration& d)
    {
        const json* inputs = member(top, "", "INPUTS", "a list [ ... ] of parameters", &json::is_array, false);
        if (!inputs)
            return;
        const std::string p = memberPointer("", "INPUTS");
        // Each entry is read into a fresh ParamDeclaration. Only one that reads without error goes
        // on to checkParamName, and only that function appends to d.params.
        for (size_t i = 0; i < inputs->size(); ++i) {
            ParamDeclaration param;
            if (readParam((*inputs)[i], elementPointer(p, i), param))
                checkParamName(param, elementPointer(p, i), d);
        }
    }

    bool readParam(const json& in, const std::string& p, ParamDeclaration& param)
    {
        param.line = doc_.lineOf(p);
        if (!in.is_object()) {
            fail(p, "each entry of \"INPUTS\" must be an object { \"NAME\": ..., \"TYPE\": ... }, not " + kindOf(in));
            return false;
        }
        if (!text(in, p, "NAME", param.name, true, "a parameter without \"NAME\""))
            return false;
        const std::string where = "parameter " + inQuotes(param.name);
        // An absent TYPE means a range; a TYPE of the wrong kind is reported, and this default
        // still applies.
        std::string type = "float";
        text(in, p, "TYPE", type, false);
        bool ok = true;
        if (type == "float") {
            knownKeys(in, p, namesOf(kRangeKeys), where, paramKeyHint);
            ok = readRange(in, p, param);
        } else if (type == "long") {
            knownKeys(in, p, namesOf(kOptionKeys), where, paramKeyHint);
            ok = readOptions(in, p, param);
        } else {
            // An unknown TYPE stops here, before its keys or notes are checked.
            fail(memberPointer(p, "TYPE"), where + ": \"TYPE\" " + inQuotes(type) +
                                               " is not one this framework knows; use \"float\" (a slider from MIN to "
                                               "MAX) or \"long\" (a list of LABELS)");
            return false;
        }
        // UNIT and HELP are checked even after a failed range or option list, so their errors show
        // in the same run; a note containing a line break fails the parameter.
        for (const char* key : {"UNIT", "HELP"}) {
            std::string& note = key[0] == 'U' ? param.unit : param.help;
            if (text(in, p, key, note, false) && note.find_first_of("\r\n") != std::string::npos) {
                fail(memberPointer(p, key), where + ": \"" + key + "\" must be one line");
                ok = false;
            }
        }
        return ok;
    }

    // Consulted only for keys that match no known key even when case is ignored; an empty result
    // falls back to the list of keys.
    static std::string paramKeyHint(const std::string& key)
    {
        if (key == "LABEL")
            return "the control's name comes from \"NAME\", with underscores shown as spaces";
        if (key == "IDENTITY")
            return "the framework has no identity value; \"DEFAULT\" is where the control starts";
        return {};
    }

    bool readRange(const json& in, const std::string& p, ParamDeclaration& param)
    {
        param.kind = ParamDeclaration::Kind::Range;
        const std::string where = "parameter " + inQuotes(param.name);
        // When keys are absent, MIN is 0, MAX is 1, and DEFAULT equals MIN.
        double lo = 0.0, hi = 1.0, value = 0.0;
        bool ok = true;
        const bool hasMin = numberValue(in, p, "MIN", lo);
        // A key that is present but unreadable fails the range; all three keys are read before
        // returning, so each bad one is reported.
        ok = (hasMin || !in.contains("MIN")) && ok;
        ok = (numberValue(in, p, "MAX", hi) || !in.contains("MAX")) && ok;
        const bool hasDefault = numberValue(in, p, "DEFAULT", value);
        ok = (hasDefault || !in.contains("DEFAULT")) && ok;
        if (!ok)
            return false;
        if (!hasDefault)
            value = lo;
        // The error goes to MIN when MIN was given, else to MAX. {"MIN": 2} alone keeps MAX at 1
        // and is reported at MIN; {"MAX": 0} alone is reported at MAX.
        if (!(lo < hi)) {
            fail(memberPointer(p, hasMin ? "MIN" : "MAX"), where + ": \"MIN\" " + number(lo) + " is not below \"MAX\" " +
                                                               number(hi) + "; the slider runs from MIN up to MAX");
            return false;
        }
        if (value < lo || value > hi) {
            fail(memberPointer(p, "DEFAULT"), where + ": \"DEFAULT\" " + number(value) + " is outside its range " +
                                                  number(lo) + " .. " + number(hi));
            return false;
        }
        param.minimum = static_cast<float>(lo);
        param.maximum = static_cast<float>(hi);
        param.defaultValue = static_cast<float>(value);
        return true;
    }

    bool readOptions(const json& in, const std::string& p, ParamDeclaration& param)
    {
        param.kind = ParamDeclaration::Kind::Option;
        // An option list stores 0 and 1 as its bounds; its default, when given, is a label's
        // index.
        param.minimum = 0.0f;
        param.maximum = 1.0f;
        const std::string where = "parameter " + inQuotes(param.name);
        const json* labels = member(in, p, "LABELS", "a list of texts", &json::is_array, true,
                                    where + " is a \"long\" (a list of options) without \"LABELS\": give the "
                                            "options' names, e.g. [\"Soft\", \"Hard\"]");
        if (!labels)
            return false;
        const std::string lp = memberPointer(p, "LABELS");
        // Reading ends at the first label that is not a non-empty text or that repeats an earlier
        // one.
        for (size_t i = 0; i < labels->size(); ++i) {
            const json& label = (*labels)[i];
            if (!label.is_string() || label.get<std::string>().empty()) {
                fail(elementPointer(lp, i), where + ": every label must be a text that is not empty");
                return false;
            }
            const std::string s = label.get<std::string>();
            if (std::find(param.options.begin(), param.options.end(), s) != param.options.end()) {
                fail(elementPointer(lp, i), where + ": the label " + inQuotes(s) + " appears twice");
                return false;
            }
            param.options.push_back(s);
        }
        if (param.options.size() < 2) {
            fail(lp, where + ": a list of options needs at least two \"LABELS\"");
            return false;
        }
        if (const json* values = member(in, p, "VALUES", "a list of numbers", &json::is_array, false)) {
            // VALUES, when given, must be exactly 0, 1, 2, ..., one per label: for two labels [0,
            // 1] passes, while [1, 2] and [0] fail.
            bool inOrder = values->size() == param.options.size();
            for (size_t i = 0; inOrder && i < values->size(); ++i)
                inOrder = (*values)[i].is_number() && (*values)[i].get<double>() == static_cast<double>(i);
            if (!inOrder) {
                fail(memberPointer(p, "VALUES"), where + ": \"VALUES\" must be 0, 1, 2, ... one per label, in order "
                                                         "(hosts number options that way); leave it out");
                return false;
            }
        }
        const auto def = in.find("DEFAULT");
        // Without DEFAULT, the parameter keeps ParamDeclaration's own default value.
        if (def == in.end())
            return true;
        const std::string dp = memberPointer(p, "DEFAULT");
        // A text names a label: with LABELS ["Soft", "Hard"], DEFAULT "Hard" gives 1. A number
        // must be a whole index from 0 to one below the label count.
        if (def->is_string()) {
            const auto at = std::find(param.options.begin(), param.options.end(), def->get<std::string>());
            if (at == param.options.end()) {
                fail(dp, where + ": \"DEFAULT\" " + inQuotes(def->get<std::string>()) + " is not one of its labels " +
                             listOf(param.options));
                return false;
            }
            param.defaultValue = static_cast<float>(at - param.options.begin());
            return true;
        }
        if (!def->is_number()) {
            fail(dp, where + ": \"DEFAULT\" must be one of its labels or its number (0 for the first), not " +
                         kindOf(*def));
            return false;
        }
        const double index = def->get<double>();
        if (!isWhole(index) || index < 0 || index >= static_cast<double>(param.options.size())) {
            fail(dp, where + ": \"DEFAULT\" " + number(index) + " is not an option: use a label or a number from 0 to " +
                         std::to_string(param.options.size() - 1));
            return false;
        }
        param.defaultValue = static_cast<float>(index);
        return true;
    }

    void checkParamName(ParamDeclaration& param, const std::string& p, EffectDeclaration& d)
    {
        const std::string np = memberPointer(p, "NAME");
        const std::string& n = param.name;
        // The checks run in this order, and the first that fails gives the only error: shape,
        // framework control names, reserved program names, then duplicates. The gl_ prefix and
        // double underscores are refused because GLSL reserves them.
        if (!isIdentifier(n) || n.size() > kMaxParamNameLength || n.rfind("gl_", 0) == 0 || n.find("__") != std::string::npos) {
            fail(np, "parameter name " + inQuotes(n) + " must be a GLSL name: letters, digits and underscores, not "
                     "starting with a digit or gl_, at most 63 characters (it is also the uniform's name)");
            return;
        }
        const auto& framework = frameworkParameterNames();
        // The comparison is exact, so letter case matters: "Motion" is taken, but "motion" is not.
        if (std::find(framework.begin(), framework.end(), n) != framework.end()) {
            fail(np, "parameter name " + inQuotes(n) + " is taken by the framework: every FXBase effect has a " + inQuotes(n) +
                     " control of its own; choose another name");
            return;
        }
        if (isReservedName(n)) {
            fail(np, "parameter name " + inQuotes(n) + " is already used in the effect's program (the framework's " +
                     "uniforms and functions, and names starting with fx or FX_); choose another name");
            return;
        }
        // Only names that passed every check are in d.params, so a name that repeats a rejected
        // one is not reported as a duplicate.
        if (const ParamDeclaration* first = d.param(n)) {
            fail(np, "two parameters are named " + inQuotes(n) + " (the first at line " + std::to_string(first->line) + ")");
            return;
        }
        // Pushing can move the vector's elements, so pointers from d.param() do not stay valid
        // past this step.
        d.params.push_back(param);
    }

    template <size_t N>
    bool pick(const json& top, const char* key, const char* const (&names)[N], int& index, const std::string& meaning)
    {
        // Returns false with `index` untouched when the key is absent or not a text; the match
        // ignores case, so "full frame" picks index 2.
        std::string value;
        if (!text(top, "", key, value, false))
            return false;
        for (size_t i = 0; i < N; ++i)
            if (lower(names[i]) == lower(value)) {
                index = static_cast<int>(i);
                return true;
            }
        fail(memberPointer("", key), inQuotes(key) + " " + inQuotes(value) + " is not " + meaning + "; choose one of " +
                                         listOf(namesOf(names)));
        return false;
    }

    void readAutoMaterial(const json& top, EffectDeclaration& d)
    {
        // Uses the same case-insensitive match as pick(), over materialPresetNames().
        // d.autoMaterial becomes the matched position in that list, and stays as it was when the
        // key is absent or wrong.
        const std::vector<std::string>& names = materialPresetNames();
        std::string value;
        if (!text(top, "", "AUTO_MATERIAL", value, false))
            return;
        for (size_t i = 0; i < names.size(); ++i)
            if (lower(names[i]) == lower(value)) {
                d.autoMaterial = static_cast<int>(i);
                return;
            }
        fail(memberPointer("", "AUTO_MATERIAL"), "\"AUTO_MATERIAL\" " + inQuotes(value) +
                                                     " is not a debris material; choose one of " + listOf(names));
    }

    void readMask(const json& top, EffectDeclaration& d)
    {
        int index = 0;
        if (pick(top, "MASK", kMaskNames, index, "a mask preset (where the effect shows by default)"))
            d.mask = static_cast<MaskPreset>(index);
    }

    const json* section(const json& top, const char* key, const std::vector<std::string>& known, const std::string& where)
    {
        // Returns the section only when it is an object, after its unknown keys are reported; an
        // absent section leaves that pass off.
        const json* s = member(top, "", key, "an object { ... }", &json::is_object, false);
        if (s)
            knownKeys(*s, memberPointer("", key), known, where);
        return s;
    }

    bool scale(const json& s, const std::string& p, float& out, const std::string& where)
    {
        double v = 0.0;
        // An absent SCALE succeeds and leaves `out` at the settings' default; one that is present
        // but not a number fails.
        if (!numberValue(s, p, "SCALE", v))
            return !s.contains("SCALE");
        // The range is above 0 and up to 8: 0 and 8.5 fail, and 8 passes.
        if (!(v > 0.0) || v > kMaxTemporalScale) {
            fail(memberPointer(p, "SCALE"), where + ": \"SCALE\" " + number(v) +
                                                " must be above 0 and at most 8 (a fraction of the output's size)");
            return false;
        }
        out = static_cast<float>(v);
        return true;
    }

    void readHistory(const json& top, EffectDeclaration& d)
    {
        const std::string p = memberPointer("", "HISTORY");
        const json* s = section(top, "HISTORY", namesOf(kHistoryKeys), "\"HISTORY\" (echoes of past input frames)");
        if (!s)
            return;
        const std::string where = "\"HISTORY\"";
        int echoes = 0;
        if (!wholeNumber(*s, p, "ECHOES", echoes, true))
            return;
        // The message writes the limit as four, so it must follow fx::kMaxEchoes.
        if (echoes < 1 || echoes > fx::kMaxEchoes) {
            fail(memberPointer(p, "ECHOES"), where + ": \"ECHOES\" " + std::to_string(echoes) +
                                                 " must be 1 to 4 (the framework keeps at most four past frames)");
            return;
        }
        fx::HistorySettings h;
        if (!scale(*s, p, h.scale, where))
            return;
        // INTERVAL starts from the settings' own capture interval, so leaving it out keeps that
        // value.
        double interval = h.captureInterval;
        if (numberValue(*s, p, "INTERVAL", interval) && interval < 0.0) {
            fail(memberPointer(p, "INTERVAL"), where + ": \"INTERVAL\" must be 0 seconds or more");
            return;
        }
        h.captureInterval = static_cast<float>(interval);
        // d.temporal is written only here at the end, so every early return above leaves the
        // history as it was.
        d.temporal.echoCount = echoes;
        d.temporal.history = h;
    }

    void readState(const json& top, EffectDeclaration& d)
    {
        const std::string p = memberPointer("", "STATE");
        const json* s = section(top, "STATE", namesOf(kStateKeys), "\"STATE\" (memory between frames)");
        if (!s)
            return;
        fx::StateSettings st;
        if (!scale(*s, p, st.scale, "\"STATE\""))
            return;
        // PASSES is optional; when it is absent, the settings' own iteration count stays.
        if (wholeNumber(*s, p, "PASSES", st.iterations) && (st.iterations < 1 || st.iterations > kMaxStatePasses)) {
            fail(memberPointer(p, "PASSES"), "\"STATE\": \"PASSES\" " + std::to_string(st.iterations) +
                                                 " must be 1 to 64 (fxState passes per frame)");
            return;
        }
        // Each return above leaves the state pass off; only reaching this line switches it on.
        d.temporal.state = true;
        d.temporal.stateSettings = st;
    }

    void readPre(const json& top, EffectDeclaration& d)
    {
        const std::string p = memberPointer("", "PRE");
        const json* s = section(top, "PRE", namesOf(kPreKeys), "\"PRE\" (the reduced-size pre-pass)");
        if (!s)
            return;
        fx::PreSettings pre;
        if (!scale(*s, p, pre.scale, "\"PRE\""))
            return;
        // A BUDGET of 4096 passes and 4095 fails; an absent BUDGET keeps the settings' default.
        if (numberValue(*s, p, "BUDGET", pre.pixelBudget) && pre.pixelBudget < kMinPixelBudget) {
            fail(memberPointer(p, "BUDGET"), "\"PRE\": \"BUDGET\" " + number(pre.pixelBudget) +
                                                 " must be at least 4096 pixels");
            return;
        }
        if (const json* size = member(*s, p, "SIZE", "a list [width, height]", &json::is_array, false)) {
            const bool pair = size->size() == 2 && (*size)[0].is_number() && (*size)[1].is_number();
            const double w = pair ? (*size)[0].get<double>() : 0.0, h = pair ? (*size)[1].get<double>() : 0.0;
            // SIZE must be exactly two whole numbers from 1 to 16384: [640, 360] passes, while [0,
            // 360], [640.5, 360] and [640] fail.
            if (!pair || !isWhole(w) || !isWhole(h) || w < 1 || h < 1 || w > kMaxFixedSide || h > kMaxFixedSide) {
                fail(memberPointer(p, "SIZE"), "\"PRE\": \"SIZE\" must be [width, height], whole numbers from 1 to 16384");
                return;
            }
            pre.fixedWidth = static_cast<int>(w);
            pre.fixedHeight = static_cast<int>(h);
        }
        d.temporal.pre = true;
        d.temporal.preSettings = pre;
    }

    const PositionedJson& doc_;
    const std::string& file_;
    std::vector<DeclarationError>& errors_;
};

bool sameTemporal(const fx::TemporalSettings& a, const fx::TemporalSettings& b)
{
    // Compares the temporal settings field by field with exact float equality; any field added to
    // those settings needs a term here, or declarations that differ in it compare equal.
    return a.pre == b.pre && a.preSettings.scale == b.preSettings.scale &&
           a.preSettings.pixelBudget == b.preSettings.pixelBudget && a.preSettings.fixedWidth == b.preSettings.fixedWidth &&
           a.preSettings.fixedHeight == b.preSettings.fixedHeight && a.state == b.state &&
           a.stateSettings.scale == b.stateSettings.scale && a.stateSettings.iterations == b.stateSettings.iterations &&
           a.echoCount == b.echoCount && a.history.scale == b.history.scale &&
           a.history.captureInterval == b.history.captureInterval;
}

// Where the declaration's JSON lies: after leading blanks the file opens a comment, and the JSON
// is everything up to the comment's end. False, with the problem, when there is none.
bool findDeclaration(const std::string& text, size_t& jsonBegin, size_t& jsonEnd, std::string& problem, size_t& problemAt)
{
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte-order mark some editors write
    // Blanks before the comment are allowed; problemAt is left at the first other byte, so the
    // error's line is where the code starts.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    problemAt = at;
    if (text.compare(at, 2, "/*") != 0) {
        problem = "the file must open with its declaration: a comment /*{ ... }*/ holding a JSON object with at "
                  "least \"NAME\" and \"ID\", before any code";
        return false;
    }
    jsonBegin = at + 2;
    const size_t close = text.find("*/", jsonBegin);
    if (close == std::string::npos) {
        problem = "the declaration's comment /* is never closed with */";
        return false;
    }
    jsonEnd = close;
    return true;
}

}  // namespace

bool ParamDeclaration::operator==(const ParamDeclaration& o) const
{
    // The source line is not compared, so the same parameter at another line compares equal.
    return name == o.name && kind == o.kind && minimum == o.minimum && maximum == o.maximum &&
           defaultValue == o.defaultValue && options == o.options && unit == o.unit && help == o.help;
}

bool EffectDeclaration::operator==(const EffectDeclaration& o) const
{
    // idLine is left out, like each parameter's line; the temporal settings are compared through
    // sameTemporal.
    return name == o.name && id == o.id && description == o.description && about == o.about && params == o.params &&
           studio3D == o.studio3D && autoMaterial == o.autoMaterial && mask == o.mask && sameTemporal(temporal, o.temporal);
}

const ParamDeclaration* EffectDeclaration::param(const std::string& paramName) const
{
    // Returns the first parameter with exactly this name, or null; the pointer lasts only until
    // params changes.
    for (const ParamDeclaration& p : params)
        if (p.name == paramName)
            return &p;
    return nullptr;
}

std::string DeclarationError::text() const { return file + ":" + std::to_string(line) + ": error: " + message; }

std::string ParsedEffectFile::errorText() const
{
    // Gives one line per error, each ending in a newline, and an empty text when there are none.
    std::string out;
    for (const DeclarationError& e : errors)
        out += e.text() + "\n";
    return out;
}

ParsedEffectFile parseEffectFile(const std::string& text, const std::string& fileName)
{
    ParsedEffectFile result;
    size_t jsonBegin = 0, jsonEnd = 0, problemAt = 0;
    std::string problem;
    // A missing or unclosed comment, or JSON that does not parse, gives a single error and leaves
    // the declaration as default-made; only the Reader collects several errors.
    if (!findDeclaration(text, jsonBegin, jsonEnd, problem, problemAt)) {
        result.errors.push_back({fileName, lineAt(text, problemAt), problem});
        return result;
    }
    const PositionedJson doc = readPositionedJson(text, jsonBegin, jsonEnd);
    if (!doc.ok) {
        result.errors.push_back({fileName, doc.errorLine, doc.errorMessage});
        return result;
    }
    Reader(doc, fileName, result.errors).read(result.declaration);
    // stable_sort keeps the reading order among errors on the same line.
    std::stable_sort(result.errors.begin(), result.errors.end(),
                     [](const DeclarationError& a, const DeclarationError& b) { return a.line < b.line; });
    return result;
}

const std::vector<std::string>& frameworkParameterNames()
{
    // These are the exact, case-sensitive names that checkParamName refuses; the list is made
    // once, on first use.
    static const std::vector<std::string> names = {"Motion_Mode", "Motion",      "Motion_Sens", "Motion_Decay",
                                                   "Studio_3D",   "Debris",      "Collide",     "Ground",
                                                   "Material",    "Edge_Smooth", "Inertia",     "Scope",
                                                   "Mask_Source", "Luma_Key",    "Render_Scale"};
    return names;
}

bool isReservedName(const std::string& name)
{
    // Any name starting with fx, bare fx included, or with FX_ is reserved: fxGlow and FX_MODE
    // are, Fx_glow is not. Every other name must match a listed name exactly.
    if (name.rfind("fx", 0) == 0 || name.rfind("FX_", 0) == 0)
        return true;
    return std::find_if(std::begin(kReservedNames), std::end(kReservedNames),
                        [&](const char* r) { return name == r; }) != std::end(kReservedNames);
}

const std::vector<std::string>& materialPresetNames()
{
    // A name's position in this list is the autoMaterial value readAutoMaterial stores.
    static const std::vector<std::string> names = {"Fragment", "Solid", "Leaf Paper", "Water",     "Viscous",
                                                   "Gas Fire", "Light", "Sparks",     "Sand Dust", "Digital"};
    return names;
}

// The inverse of readMask's lookup: MaskPreset value 2 gives "Full Frame".
const char* maskPresetName(MaskPreset preset) { return kMaskNames[static_cast<int>(preset)]; }

}  // namespace onefile
