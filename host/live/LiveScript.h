#pragma once
// The live window's script (--script FILE): one command a line, run in order without a person.
//   set NAME VALUE     a parameter as `ffgl-render info` names it; VALUE a number in its range or
//                      an option's label (text parameters take the rest of the line)
//   frames N           render and show N frames, the host clock advancing one frame each
//   output FILE.png    the plugin's output frame at its own size (.pam also works)
//   window FILE.png    the whole window, panel included
//   size WxH           resize the window so the plugin renders at W x H
//   key NAME           a key as if pressed: space, right, s, r, f, q, escape
//   hover NAME         the pointer over a parameter's control (its help shows)
//   quit               close the window (the end of the script does too)
// Blank lines and lines starting with # are skipped. The whole script is checked before the
// window opens: a bad line is an error that names it.
#include <string>
#include <vector>

#include "plugin/PluginInfo.h"

namespace live {

struct ScriptCommand {
    enum class Kind { Set, SetText, Frames, Output, Window, Size, Key, Hover, Quit };
    Kind kind = Kind::Quit;
    int line = 0;
    unsigned param = 0;  // Set, SetText, Hover
    float value = 0.0f;  // Set
    std::string text;    // SetText: the text; Output, Window: the path; Key: the key's name
    int count = 0;       // Frames
    int width = 0, height = 0;  // Size
};

// The keys a script may press, by name.
bool isScriptKey(const std::string& name);

// Parses and checks a script against the plugin's parameters; on failure the message starts with
// "line N: ".
bool parseScript(const std::string& text, const std::vector<host::ParamInfo>& params,
                 std::vector<ScriptCommand>* commands, std::string* error);

}  // namespace live
