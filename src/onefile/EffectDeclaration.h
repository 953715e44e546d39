#pragma once
// An effect written as one GLSL file: a JSON object in a leading comment declares the effect (its
// name, plugin ID, texts, parameters, the framework's choices and the temporal passes), and the
// rest of the file is the body. The declaration is data: parseEffectFile reads it with one JSON
// library and checks it, for the build, the plugin and the live window alike. Every problem names
// the file and the line it is on.
#include <string>
#include <vector>

#include "fx/TemporalSettings.h"

namespace onefile {

struct ParamDeclaration {
    enum class Kind { Range, Option };
    std::string name;
    Kind kind = Kind::Range;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;          // a range's value, or an option's index
    std::vector<std::string> options;  // option labels, in order (their values are 0, 1, 2, ...)
    std::string unit;
    std::string help;
    int line = 0;  // where the parameter's entry starts

    bool operator==(const ParamDeclaration& o) const;
    bool operator!=(const ParamDeclaration& o) const { return !(*this == o); }
};

// The mask presets of SetupFX, by what they set: Scope and Mask_Source's defaults.
enum class MaskPreset { PersonByAlpha = 0, PersonByLumaKey = 1, FullFrame = 2 };

struct EffectDeclaration {
    std::string name;  // the plugin's name, at most 16 characters
    std::string id;    // four printable characters
    std::string description;
    std::string about;
    std::vector<ParamDeclaration> params;
    bool studio3D = false;
    int autoMaterial = 0;  // debris preset 0 (Fragment) .. 9 (Digital): what Material "Auto" shows
    MaskPreset mask = MaskPreset::PersonByAlpha;
    fx::TemporalSettings temporal;
    int idLine = 0;

    bool operator==(const EffectDeclaration& o) const;
    bool operator!=(const EffectDeclaration& o) const { return !(*this == o); }
    const ParamDeclaration* param(const std::string& paramName) const;
};

struct DeclarationError {
    std::string file;
    int line = 0;
    std::string message;
    // "file:line: error: message", the form compilers use (editors and IDEs jump to it).
    std::string text() const;
};

struct ParsedEffectFile {
    EffectDeclaration declaration;  // valid only without errors
    std::vector<DeclarationError> errors;
    bool ok() const { return errors.empty(); }
    // Every error on its own line.
    std::string errorText() const;
};

// Reads and checks the declaration at the head of an effect file's text. `fileName` names the file
// in errors.
ParsedEffectFile parseEffectFile(const std::string& text, const std::string& fileName);

// The framework's names that an effect's parameter may not take, and the labels the declaration
// accepts for the framework's choices.
const std::vector<std::string>& frameworkParameterNames();
bool isReservedName(const std::string& name);
const std::vector<std::string>& materialPresetNames();  // preset 0 .. 9
const char* maskPresetName(MaskPreset preset);

}  // namespace onefile
