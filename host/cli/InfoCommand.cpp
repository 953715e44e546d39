// ffgl-render info: the registration record and the parameter table of a plugin.
#include <algorithm>
#include <cstdio>

#include "Commands.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginLibrary.h"

namespace cli {
namespace {

using Row = std::vector<std::string>;

// Prints rows as left-aligned columns. Each column is as wide as its longest cell, and two spaces
// separate columns. The last cell of a row is never padded, so lines carry no trailing spaces.
// Rows may differ in length.
void printTable(const std::vector<Row>& rows)
{
    std::vector<size_t> widths;
    for (const Row& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            // widths grows to the longest row seen so far. Shorter rows leave the extra columns
            // alone: parameter rows have seven cells, help rows two.
            widths.resize(std::max(widths.size(), row.size()));
            widths[c] = std::max(widths[c], row[c].size());
        }
    for (const Row& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c] + std::string(widths[c] - row[c].size() + 2, ' ') : row[c];
        std::printf("%s\n", line.c_str());
    }
}

void printRecord(const host::PluginLibrary& plugin)
{
    const host::PluginInfo& i = plugin.info();
    const std::vector<Row> rows = {
        {"Plugin", i.name},
        {"ID", i.id},
        {"API", std::to_string(i.apiMajor) + "." + std::to_string(i.apiMinor)},
        {"Type", std::string(host::pluginTypeName(i.type)) + " (" + std::to_string(i.type) + ")"},
        {"Version", std::to_string(i.versionMajor) + "." + std::to_string(i.versionMinor)},
        {"Inputs", std::to_string(i.minInputs) + " .. " + std::to_string(i.maxInputs)},
        {"Set time", i.setsTime ? "yes" : "no"},
        {"Log callback", plugin.hasLogCallback() ? "exported" : "not exported"},
        {"Description", i.description},
        {"About", i.about},
        {"File", plugin.path()},
    };
    printTable(rows);
}

void printParams(const std::vector<host::ParamInfo>& params)
{
    // The header goes in as the first row, so its captions count toward the column widths.
    std::vector<Row> rows = {{"#", "Name", "Display name", "Type", "Default", "Unit", "Range / options"}};
    for (const host::ParamInfo& p : params)
        rows.push_back({std::to_string(p.index), p.name, p.displayName, host::paramTypeName(p.type) + std::string(" (") +
                            std::to_string(p.type) + ")",
                        p.isText() ? "" : host::describeValue(p, p.defaultValue), p.unit, host::describeDomain(p)});
    printTable(rows);
    // A second table lists only the parameters that have help text, each indented two spaces. The
    // "Help" heading is printed only when at least one has help.
    std::vector<Row> help;
    for (const host::ParamInfo& p : params)
        if (!p.help.empty())
            help.push_back({"  " + p.label(), p.help});
    if (!help.empty()) {
        std::printf("\nHelp\n");
        printTable(help);
    }
}

// Display names (code 51) need an instance, which needs GL: a tiny one is made for the question.
std::vector<host::ParamInfo> paramsWithDisplayNames(host::PluginLibrary& plugin)
{
    std::string error;
    auto context = openContext(&error);
    // The 16x16 instance exists only to read the parameter list. It is not attempted when no
    // context opened, so error then holds openContext's message.
    auto instance = context ? host::PluginInstance::create(plugin, 16, 16, &error) : nullptr;
    if (!instance) {
        std::fprintf(stderr, "note: no display names (%s)\n", error.c_str());
        // Falls back to the library's list without display names instead of failing the command.
        return plugin.params();
    }
    std::vector<host::ParamInfo> params = instance->params();
    // Released here, while the context is still alive, since the context is destroyed only on
    // return.
    instance->release();
    return params;
}

}  // namespace

int runInfo(const std::vector<std::string>& args)
{
    // Exactly one argument, the plugin path. A usage error returns 2, a load failure 1.
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: ffgl-render info <plugin>\n");
        return 2;
    }
    std::string error;
    auto plugin = host::PluginLibrary::load(args[0], &error);
    if (!plugin) {
        std::fprintf(stderr, "ffgl-render: %s\n", error.c_str());
        return 1;
    }
    printRecord(*plugin);
    // The count comes from the library's list, read before any instance exists.
    std::printf("\n%zu parameters\n", plugin->params().size());
    printParams(paramsWithDisplayNames(*plugin));
    plugin->unload();
    return 0;
}

}  // namespace cli
