// Checks of the Windows side of the platform layer and of the host's Windows files, run in a
// Windows process under Wine by scripts/test-windows.sh. There is no GoogleTest for MinGW here,
// so failures are printed and counted; the exit code is the number of failures.
//   zd-windows-check <plugin.dll>      run every check
//   zd-windows-check --echo-args ...   (child mode) write each argument back, NUL-terminated
//   zd-windows-check --count-stdin     (child mode) exit with the byte count of stdin mod 251
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <GL/glew.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "os/ChildProcess.h"
#include "plugin/DynamicLibrary.h"
#include "os/FileSystem.h"
#include "gl/GLContext.h"
#include "diag/PerfShared.h"
#include "diag/Services.h"
#include "diag/WorkerThread.h"
#include "ffgl/Dispatch.h"
#include "platform/Platform.h"

namespace {

// Runs a fixed series of checks from main, each of which reports through check(), so g_checks and
// g_failures are the only running totals and the final failure count becomes the exit code. The
// checks share the process environment: the candidate check rewrites USERPROFILE, OneDrive and
// PUBLIC, and the performance-log check then points USERPROFILE at a temporary profile, so their
// order matters. The child-process check starts this same executable again through selfPath(), and
// main answers those runs in the child modes before it checks the argument count.
int g_checks = 0;
int g_failures = 0;

// Only failures are printed; passing checks are counted silently.
void check(bool ok, const std::string& what)
{
    ++g_checks;
    if (!ok) {
        ++g_failures;
        std::printf("FAIL %s\n", what.c_str());
    }
}

// Gives the executable's own path in UTF-8, so the child-process checks can start this same
// program again in a child mode.
std::string selfPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return platform::wideToUtf8(path);
}

void checkPathConversion()
{
    struct Case {
        const char* label;
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"empty", "", L""},
        {"ascii path", "C:\\VekFX\\perf.log", L"C:\\VekFX\\perf.log"},
        {"latin and euro", "D\xc3\xa9j\xc3\xa0 \xe2\x82\xac", L"D\u00e9j\u00e0 \u20ac"},
        {"outside the BMP (surrogate pair)", "\xf0\x9f\x8e\x9b", L"\U0001F39B"},
    };
    for (const Case& c : cases) {
        // Each case must convert both ways and come back unchanged, which covers the empty string
        // and a character that needs a UTF-16 surrogate pair.
        check(platform::utf8ToWide(c.utf8) == c.wide, std::string("utf8ToWide: ") + c.label);
        check(platform::wideToUtf8(c.wide) == c.utf8, std::string("wideToUtf8: ") + c.label);
    }
    // Not UTF-8 (a lone 0xE9 is how ANSI Windows writes e-acute): read in the ANSI code page.
    const std::wstring ansi = platform::utf8ToWide("\xe9t\xe9");
    // Only the shape is checked: three characters, the outer two equal and non-ASCII. The exact
    // character depends on the code page.
    check(ansi.size() == 3 && ansi[1] == L't' && ansi[0] == ansi[2] && ansi[0] > 0x7f,
          "utf8ToWide falls back to the ANSI code page for bytes that are not UTF-8");
}

void checkFiles()
{
    // The name mixes '\\' and '/' and has non-ASCII bytes, so makeDirectories must accept both
    // separators and convert the name before creating both levels.
    const std::string dir = platform::envValue("TEMP") + "\\zd-check \xc3\xa9\xe2\x82\xac/sub";
    check(host::makeDirectories(dir), "makeDirectories with a non-ASCII name and mixed separators");
    check(platform::pathExists(dir), "pathExists on the new folder");

    const std::string file = dir + "\\perf \xc3\xa9.log";
    const std::string line = "one line\n";
    // Two opens in "ab" mode give 18 bytes if appending works. A failed open is left to the checks
    // that follow.
    for (int i = 0; i < 2; ++i)
        if (FILE* f = platform::openFile(file, "ab")) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fclose(f);
        }
    check(platform::pathExists(file) && host::fileExists(file), "both file layers see the appended file");
    // Reads up to 64 bytes, then shrinks the string to the count actually read, so the comparison
    // sees exactly the file's contents.
    std::string back(64, '\0');
    if (FILE* f = host::openFile(file, "rb")) {
        back.resize(std::fread(back.data(), 1, back.size(), f));
        std::fclose(f);
    }
    check(back == line + line, "append mode kept both lines, binary mode kept the line ends");
    check(!platform::pathExists(dir + "\\missing") && !platform::openFile(dir + "\\missing", "rb"),
          "a missing file neither exists nor opens");
    std::string text;
    check(platform::readRegularFile(file, text) && text == line + line, "a regular file is read whole");
    // With a limit of 9 bytes, the 18-byte file is refused, and text must still hold the earlier
    // result.
    check(!platform::readRegularFile(file, text, line.size()) && text == line + line, "a file over the limit is refused");
    // Cleared so the failing reads below can show that they leave the output empty.
    text.clear();
    // A folder, a missing file, the NUL device and a named pipe that does not exist must each be
    // refused.
    for (const std::string& other : {dir, dir + "\\missing", std::string("NUL"), std::string("\\\\.\\pipe\\zd-none")})
        check(!platform::readRegularFile(other, text) && text.empty(), "only a regular file is read, not " + other);

    // Removed in reverse order of creation, because _wrmdir only removes an empty folder: the
    // file, then "sub", then its parent.
    _wremove(platform::utf8ToWide(file).c_str());
    _wrmdir(platform::utf8ToWide(dir).c_str());
    _wrmdir(platform::utf8ToWide(host::parentDirectory(dir)).c_str());
}

void checkEnvironment()
{
    const char* name = "ZD_CHECK_\xc3\x89";  // E-acute
    SetEnvironmentVariableW(L"ZD_CHECK_\u00c9", L"wert \u00fc");
    check(platform::envIsSet(name) && platform::envValue(name) == "wert \xc3\xbc", "non-ASCII name and value");
    // An empty value still counts as set; only the null value below removes the variable.
    SetEnvironmentVariableW(L"ZD_CHECK_\u00c9", L"");
    check(platform::envIsSet(name) && platform::envValue(name).empty(), "a variable set to nothing is set");
    SetEnvironmentVariableW(L"ZD_CHECK_\u00c9", nullptr);
    check(!platform::envIsSet(name) && platform::envValue(name).empty(), "a removed variable is not set");
}

void checkDocumentsFolder()
{
    const std::string docs = platform::documentsFolder();
    check(!docs.empty() && docs.back() != '\\', "documentsFolder is found and has no trailing separator");
    check(platform::pathExists(docs), "documentsFolder exists: " + docs);
    check(platform::documentsFolder() == docs, "documentsFolder is stable");
}

std::vector<std::string> g_hostLog;
// Collects what the plugin passes to the host log, so checkPerfLogFiles can count the messages.
// FFGL_CALL matches the callback type that setLogCallback takes.
void FFGL_CALL collectHostLog(const char* message) { g_hostLog.push_back(message); }

void checkDocumentsFolderCandidates()
{
    const std::string docs = platform::documentsFolder();
    SetEnvironmentVariableW(L"OneDrive", L"C:\\Users\\J\u00f6rg\\OneDrive");
    SetEnvironmentVariableW(L"USERPROFILE", L"C:\\Users\\J\u00f6rg");
    SetEnvironmentVariableW(L"PUBLIC", L"C:\\Users\\Public");
    // Each candidate is a base folder with the plugin's folder name and a trailing separator. The
    // list starts with the shell's Documents folder, which the environment variables do not
    // change.
    const std::vector<std::string> all = {docs + "\\VekFX\\", "C:\\Users\\J\xc3\xb6rg\\OneDrive\\Documents\\VekFX\\",
                                          "C:\\Users\\J\xc3\xb6rg\\Documents\\VekFX\\",
                                          "C:\\Users\\Public\\Documents\\VekFX\\"};
    check(platform::documentsFolderCandidates() == all, "candidates: the shell's Documents, then OneDrive, USERPROFILE, PUBLIC");
    SetEnvironmentVariableW(L"OneDrive", nullptr);
    SetEnvironmentVariableW(L"PUBLIC", L"");
    // Removing OneDrive and emptying PUBLIC leaves only the first and third candidates.
    check(platform::documentsFolderCandidates() == std::vector<std::string>{all[0], all[2]},
          "a missing or empty variable leaves its candidate out");
}

// The performance log's switch and file on the Windows file layer: a marker found through a
// candidate with a non-ASCII name, a line appended there, and one host message for a lost line.
void checkPerfLogFiles()
{
    const std::string profile = platform::envValue("TEMP") + "\\zd-perf \xc3\xa9";
    const std::string folder = profile + "\\Documents\\VekFX\\";
    check(host::makeDirectories(folder), "a VekFX folder under a non-ASCII profile");
    // Points the USERPROFILE candidate at the temporary profile, where the marker is created
    // below.
    SetEnvironmentVariableW(L"USERPROFILE", platform::utf8ToWide(profile).c_str());
    SetEnvironmentVariableW(L"FX_PERF", nullptr);
    diag::WorkerThread worker;  // the scans and appends run there; flush() waits for them
    diag::PerfShared off(diag::systemServices(), worker);
    // Each examine is called twice around a flush: the first call starts the work on the worker,
    // and the call at 1.5 must then report what that work found.
    off.examine(1.0);
    worker.flush();
    check(!off.examine(1.5).on, "no switch without FX_PERF or a marker");

    if (FILE* marker = platform::openFile(folder + "perf_on", "wb"))
        std::fclose(marker);
    diag::PerfShared shared(diag::systemServices(), worker);
    shared.examine(1.0);
    worker.flush();
    const diag::PerfShared::Switch state = shared.examine(1.5);
    check(state.on && state.folder == folder, "the marker switches the log on, in its own folder: " + state.folder);

    ffgl::setLogCallback(&collectHostLog);
    shared.appendLine(folder, "first\n", "Rudo ZedoDovo");
    shared.appendLine(folder, "second\n", "Rudo ZedoDovo");
    worker.flush();
    shared.relayMessages();
    std::string back(64, '\0');
    if (FILE* f = host::openFile(folder + "perf.log", "rb")) {
        back.resize(std::fread(back.data(), 1, back.size(), f));
        std::fclose(f);
    }
    check(back == "first\nsecond\n" && g_hostLog.empty(), "lines are appended to perf.log as written");
    for (int i = 0; i < 3; ++i)
        shared.appendLine(profile + "\\missing\\", "lost\n", "Rudo ZedoDovo");
    // stop runs the three appends still queued before relayMessages, so all three failures exist
    // when the single message is checked.
    worker.stop();
    shared.relayMessages();
    check(g_hostLog.size() == 1 && g_hostLog[0].find("missing") != std::string::npos,
          "lines lost to a missing folder are told to the host once");
    // Cleared so the plugin keeps no pointer into this check's log after it returns.
    ffgl::setLogCallback(nullptr);

    const std::string now = diag::systemServices().localDateTime();
    const std::string shape = "0000-00-00 00:00:00";
    bool shaped = now.size() == shape.size();
    for (size_t i = 0; shaped && i < now.size(); ++i)
        shaped = shape[i] == '0' ? std::isdigit(static_cast<unsigned char>(now[i])) != 0 : now[i] == shape[i];
    check(shaped, "local date and time as YYYY-MM-DD HH:MM:SS: " + now);

    // Only regular files take lines: a folder named perf.log is refused; a full log moves aside.
    const std::string odd = folder + "odd.log";
    CreateDirectoryW(platform::utf8ToWide(odd).c_str(), nullptr);
    check(!platform::appendToRegularFile(odd, "x\n"), "a folder is not written as a log");
    RemoveDirectoryW(platform::utf8ToWide(odd).c_str());
    // 13 bytes: "first\n" (6) plus "second\n" (7).
    check(platform::regularFileSize(folder + "perf.log") == 13, "the size of the regular log");
    // The older log is created first with 4 bytes. After the replace it must hold the 13 bytes of
    // perf.log, and perf.log must report size 0.
    check(platform::appendToRegularFile(folder + "perf.log.1", "old\n") &&
              platform::replaceFile(folder + "perf.log", folder + "perf.log.1") &&
              platform::regularFileSize(folder + "perf.log.1") == 13 && platform::regularFileSize(folder + "perf.log") == 0,
          "a full log replaces the older one");

    for (const char* name : {"perf.log", "perf.log.1", "perf_on"})
        _wremove(platform::utf8ToWide(folder + name).c_str());
    // Folders are removed deepest first, for the same reason as in checkFiles.
    for (const std::string& dir : {folder, profile + "\\Documents", profile})
        _wrmdir(platform::utf8ToWide(dir).c_str());
}

void checkClocks()
{
    const long long fromCrt = static_cast<long long>(std::time(nullptr)) * 1000000000LL;
    const long long now = platform::realtimeNanos();
    // The clock is accepted within 2 s either side of time(), scaled to nanoseconds.
    check(now > fromCrt - 2000000000LL && now < fromCrt + 2000000000LL, "realtimeNanos counts from the Unix epoch");
    const double a = platform::monotonicSeconds();
    Sleep(30);
    const double b = platform::monotonicSeconds();
    // A 30 ms sleep is accepted from 20 ms up to 5 s.
    check(b - a >= 0.02 && b - a < 5.0, "monotonicSeconds advances with a 30 ms sleep");
}

// A thread of the plugin's own runs, holds the module, and is waited for.
void checkThreads()
{
    // Static because the lambda captures nothing, so it can convert to a plain function pointer.
    // The flag therefore cannot be a local it captures.
    static volatile LONG ran = 0;
    platform::Thread* thread = platform::startThread([](void*) { InterlockedExchange(&ran, 1); }, nullptr);
    check(thread != nullptr, "a thread starts");
    platform::joinThread(thread);
    check(ran == 1, "the thread ran before the join returned");
    check(!platform::staticDestructorsMayJoin(), "static destructors never wait for a thread on Windows");
}

void checkGLContext()
{
    check(platform::currentGLContext() == nullptr, "no GL context current at start");
    std::string error;
    auto context = host::GLContext::create(&error);
    check(context != nullptr, "WGL context: " + error);
    // The GL checks below need a current context, so they are skipped when creation failed.
    if (!context)
        return;
    check(platform::currentGLContext() == context->handle(), "currentGLContext is the host's HGLRC");
    check(host::GLContext::loadGL(&error), "GLEW loads 4.1: " + error);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    check((profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0, "the context is a core profile");
    context->doneCurrent();
    check(platform::currentGLContext() == nullptr, "no GL context current after doneCurrent");
}

void checkLibraries(const std::string& pluginPath)
{
    std::string error;
    auto missing = host::DynamicLibrary::open(platform::envValue("TEMP") + "\\no-such-plugin.dll", &error);
    check(!missing && error.find("error 126") != std::string::npos, "a missing DLL reports error 126: " + error);

    // Every '\\' is turned into '/' to check that a forward-slash path also loads.
    std::string slashed = pluginPath;
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    auto plugin = host::DynamicLibrary::open(slashed, &error);
    check(plugin && plugin->symbol("plugMain") && plugin->symbol("SetLogCallback") && !plugin->symbol("DllMain"),
          "the plugin loads from a '/' path and exports its two entry points: " + error);
}

void checkChildProcess()
{
    const std::vector<std::string> args = {
        "plain", "with space", "quote\"inside", "trailing\\", "back\\\\\"slash", "", "C:\\dir with space\\",
        "\xc3\xa9\xe2\x82\xac"};
    std::vector<std::string> argv = {selfPath(), "--echo-args"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output, error;
    check(host::captureOutput(argv, &output, &error), "captureOutput runs a child: " + error);
    std::vector<std::string> echoed;
    // Splits the output on NUL bytes. Each argument ends with one, so the empty argument comes
    // back as an empty string between two NULs.
    for (size_t start = 0, end; (end = output.find('\0', start)) != std::string::npos; start = end + 1)
        echoed.push_back(output.substr(start, end - start));
    check(echoed == args, "arguments reach the child unchanged through quoting");

    auto child = host::ChildProcess::start({selfPath(), "--count-stdin"}, host::ChildProcess::Pipe::ToChild, &error);
    const std::string bytes(1000, 'x');
    check(child && child->writeAll(bytes.data(), bytes.size()), "writing to a child's standard input: " + error);
    // 1000 mod 251 is 247, so the exit code shows that every byte arrived.
    check(child && child->finish() == 1000 % 251, "the child read everything and its exit code came back");

    check(!host::ChildProcess::start({"zd-no-such-program"}, host::ChildProcess::Pipe::FromChild, &error),
          "a missing program fails to start");
}

int echoArguments()
{
    // Binary mode stops the C runtime from changing line ends in the echoed bytes.
    _setmode(_fileno(stdout), _O_BINARY);
    int count = 0;
    // Parses the raw wide command line instead of argv, whose strings are in the ANSI code page,
    // so non-ASCII arguments survive.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Index 2 skips the program path and "--echo-args". Each write includes the terminating NUL as
    // the separator.
    for (int i = 2; wide && i < count; ++i) {
        const std::string arg = platform::wideToUtf8(wide[i]);
        std::fwrite(arg.c_str(), 1, arg.size() + 1, stdout);
    }
    LocalFree(wide);
    return 0;
}

int countStandardInput()
{
    _setmode(_fileno(stdin), _O_BINARY);
    char buffer[256];
    size_t total = 0;
    while (size_t n = std::fread(buffer, 1, sizeof buffer, stdin))
        total += n;
    // The exit code carries the byte count mod 251.
    return static_cast<int>(total % 251);
}

}  // namespace

int main(int argc, char** argv)
{
    // The child modes are matched first, because their runs have more than the two arguments the
    // check run requires.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--echo-args")
        return echoArguments();
    if (mode == "--count-stdin")
        return countStandardInput();
    if (argc != 2) {
        std::fprintf(stderr, "usage: zd-windows-check <plugin.dll>\n");
        // 100 marks a usage error; otherwise the exit code is the number of failures.
        return 100;
    }
    checkPathConversion();
    checkFiles();
    checkEnvironment();
    checkDocumentsFolder();
    checkDocumentsFolderCandidates();
    checkPerfLogFiles();
    checkClocks();
    checkThreads();
    checkGLContext();
    checkLibraries(argv[1]);
    checkChildProcess();
    std::printf("windows checks: %d of %d failed\n", g_failures, g_checks);
    return g_failures;
}
