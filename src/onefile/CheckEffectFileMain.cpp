// fxbase-check: the build's check of an effect declared in one file (fxbase_add_effect). The
// declaration must be valid, its ID not taken by another plugin of the build, and the effect's
// composed programs must compile. Every problem names the file and the line.
//   fxbase-check FILE --glslang PATH --work DIR --stamp FILE --owner NAME
//                [--taken ID_FILE]... [--declared OTHER_FILE]...
#include <cstdio>

#include "onefile/CheckTool.h"
#include "onefile/DeclaredPlugin.h"
#include "onefile/ProgramCheck.h"

namespace ffgl {
const PluginRecord* registeredPlugin() { return onefile::libraryPlugin().record(); }
}  // namespace ffgl

namespace {

using onefile::DeclarationError;

std::string takenMessage(const std::string& id, const std::string& owner)
{
    return "\"ID\" \"" + id + "\" is already used by " + owner +
           "; every plugin of the build needs its own ID (hosts tell plugins apart by it)";
}

// The IDs of the other plugins of the build: the C++ plugins' ID files and the other declared files.
std::vector<DeclarationError> idConflicts(const onefile::CheckOptions& options, const std::string& file,
                                          const onefile::EffectDeclaration& declaration)
{
    std::vector<DeclarationError> errors;
    for (const std::string& idFile : options.all("taken")) {
        std::string text;
        if (!onefile::readFile(idFile, text) || text.size() < 4)
            continue;
        std::string owner = text.size() > 5 ? text.substr(5) : idFile;
        while (!owner.empty() && (owner.back() == '\n' || owner.back() == '\r'))
            owner.pop_back();
        if (text.compare(0, 4, declaration.id) == 0)
            errors.push_back({file, declaration.idLine, takenMessage(declaration.id, owner)});
    }
    for (const std::string& other : options.all("declared")) {
        std::string text;
        if (other == file || !onefile::readFile(other, text))
            continue;
        const onefile::ParsedEffectFile parsed = onefile::parseEffectFile(text, other);
        if (parsed.ok() && parsed.declaration.id == declaration.id)
            errors.push_back({file, declaration.idLine,
                              takenMessage(declaration.id, other + ":" + std::to_string(parsed.declaration.idLine))});
    }
    return errors;
}

}  // namespace

int main(int argc, char** argv)
{
    onefile::CheckOptions options;
    if (!onefile::parseCheckOptions(argc, argv, options) || options.positional.size() != 1) {
        std::fputs("usage: fxbase-check FILE --glslang PATH --work DIR --stamp FILE --owner NAME "
                   "[--taken ID_FILE]... [--declared FILE]...\n",
                   stderr);
        return 2;
    }
    const std::string file = options.positional[0];
    std::string text;
    if (!onefile::readFile(file, text)) {
        std::fprintf(stderr, "%s:0: error: cannot read the effect file\n", file.c_str());
        return 1;
    }
    onefile::DeclaredPlugin& plugin = onefile::libraryPlugin();
    if (!plugin.load(text, file)) {
        std::fputs(plugin.lastParse().errorText().c_str(), stderr);
        return 1;
    }
    const std::vector<DeclarationError> conflicts = idConflicts(options, file, plugin.lastParse().declaration);
    for (const DeclarationError& e : conflicts)
        std::fprintf(stderr, "%s\n", e.text().c_str());
    if (!conflicts.empty())
        return 1;
    return onefile::checkRegisteredEffect(options, file);
}
