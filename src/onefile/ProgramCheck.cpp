/*
 * Checks an effect's composed fragment programs by running an external validator on each and
 * turning its output into compiler-style messages. composedPrograms always puts the main program
 * first, then the state and pre-pass programs when the effect has those texts. checkPrograms
 * writes each program to its own file in workDir and spawns the validator on it; the validator's
 * combined output is read back from a log file beside it. Each program that fails adds its
 * messages to the report, with a note when its body lacks the entry function it needs.
 */
#include "onefile/ProgramCheck.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <vector>

#include "fx/BodyLines.h"
#include "fx/FXBase.h"
#include "onefile/TextFile.h"

extern char** environ;

namespace onefile {
namespace {

// Runs the validator on one text; its output (stdout and stderr) comes back in `log`.
bool validate(const std::string& text, const std::string& file, const CheckSettings& s, std::string& log)
{
    // The log goes beside the text, e.g. program0.frag.log, and is truncated on each run.
    const std::string logFile = file + ".log";
    if (!writeFile(file, text))
        return (log = "cannot write " + file + "\n"), false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The open comes first so that stderr is a copy of the log descriptor, putting both streams in
    // one file in order.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string stage = "-S", frag = "frag";
    std::vector<char*> argv = {const_cast<char*>(s.glslang.c_str()), stage.data(), frag.data(),
                               const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, s.glslang.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return (log = "cannot run " + s.glslang + "\n"), false;
    int status = 0;
    // waitpid is retried when a signal interrupts it, so status is only read once the child has
    // ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    readFile(logFile, log);
    // Only a normal exit with status 0 passes; a child killed by a signal fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// glslang's "ERROR: 0:12: message" with the body's lines, as "path:12: error: message"; its own
// summary lines and the name of the text's file are left out.
std::string compilerStyle(const std::string& log, const std::string& file, const std::string& bodyPath)
{
    std::istringstream lines(fx::withBodyFileLines(log, bodyPath));
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        // Blank lines, the echoed file name and glslang's closing summaries are dropped.
        if (line.empty() || line == file || line.find("compilation terminated") != std::string::npos ||
            line.find("compilation errors.") != std::string::npos)
            continue;
        for (const char* severity : {"ERROR: ", "WARNING: "}) {
            const std::string sv = severity;
            // The severity must start the line; e.g. "ERROR: body.fx:12: bad" becomes "body.fx:12:
            // error: bad".
            const size_t at = line.rfind(sv, 0) == 0 ? line.find(": ", sv.size()) : std::string::npos;
            if (at != std::string::npos) {
                const std::string word = sv[0] == 'E' ? "error" : "warning";
                line = line.substr(sv.size(), at - sv.size()) + ": " + word + ": " + line.substr(at + 2);
                break;
            }
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace

std::vector<ProgramText> composedPrograms(const FXBase& effect)
{
    std::vector<ProgramText> programs = {{"main program", effect.BuildFragmentText(effect.GetFragmentShader())}};
    if (!effect.StateText().empty())
        programs.push_back({"state program", effect.BuildFragmentText(effect.StateText())});
    if (!effect.PrePassText().empty())
        programs.push_back({"pre-pass program", effect.BuildFragmentText(effect.PrePassText())});
    return programs;
}

bool checkPrograms(const FXBase& effect, const CheckSettings& settings, std::string& report)
{
    bool ok = true;
    int n = 0;
    for (const ProgramText& program : composedPrograms(effect)) {
        // n advances for passing programs too, so the file number is the program's position:
        // program0 is always the main program.
        const std::string file = settings.workDir + "/program" + std::to_string(n++) + ".frag";
        std::string log;
        if (validate(program.text, file, settings, log))
            continue;
        ok = false;
        report += settings.bodyPath + ": error: the effect's " + program.what + " does not compile:\n" +
                  compilerStyle(log, file, settings.bodyPath);
        // The first letter tells the kind: 's' state, 'p' pre-pass; the main program matches
        // neither and gets no note.
        const bool state = program.what[0] == 's', pre = program.what[0] == 'p';
        const std::string needed = state ? "fxState" : "fxPre";
        if ((state || pre) && (state ? effect.StateText() : effect.PrePassText()).find("vec4 " + needed) == std::string::npos)
            report += settings.bodyPath + ": note: the effect uses " + (state ? "state memory" : "a pre-pass") +
                      ", so its body must define vec4 " + needed + "(vec2 p)\n";
    }
    return ok;
}

}  // namespace onefile
