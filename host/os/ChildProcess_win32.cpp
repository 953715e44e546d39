/*
 * Windows side of ChildProcess. start builds an anonymous pipe, hands one end to the child as its
 * stdin or stdout through inherited handles, and passes a single command line quoted so that the
 * child's runtime splits it back into the same arguments. writeAll and readFully loop over the
 * parent's end in bounded chunks. finish closes the pipe, waits for the process and reads its exit
 * code, while terminate kills the process under the mutex that also guards closing its handle.
 */
#include "os/ChildProcess.h"

#include <mutex>

#include "os/WideString_win32.h"

namespace host {

struct ChildProcess::Impl {
    HANDLE process = nullptr;
    HANDLE pipe = nullptr;
    std::mutex mutex;  // terminate() may come from another thread while finish() closes the handle
};

namespace {

// One argument as the C runtime's command-line parser will split it back: quotes around
// anything with blanks or quotes, backslashes doubled only where they precede a quote.
std::wstring quoteArgument(const std::wstring& arg)
{
    // A plain word passes unquoted. An empty argument still gets quotes so that it is not lost.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known. Before a quote, two
        // backslashes become five, the fifth escaping the quote; before any other character they
        // pass unchanged.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        out.push_back(c);
        backslashes = 0;
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::wstring commandLine(const std::vector<std::string>& argv)
{
    std::wstring line;
    for (const std::string& a : argv)
        line += (line.empty() ? L"" : L" ") + quoteArgument(widen(a));
    return line;
}

void closeHandle(HANDLE& h)
{
    if (h) {
        CloseHandle(h);
        h = nullptr;
    }
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, Pipe pipe,
                                                  std::string* error)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (argv.empty() || !CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        if (error) *error = "cannot create a pipe";
        return nullptr;
    }
    HANDLE childEnd = pipe == Pipe::ToChild ? readEnd : writeEnd;
    HANDLE parentEnd = pipe == Pipe::ToChild ? writeEnd : readEnd;
    // The parent's end must not be inherited. If the child held a copy, closing it here would not
    // end the child's stream.
    SetHandleInformation(parentEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The standard stream that is not piped, and stderr, are the host's own.
    startup.hStdInput = pipe == Pipe::ToChild ? childEnd : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = pipe == Pipe::FromChild ? childEnd : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    // No application name: the first word is searched on PATH, with ".exe" appended.
    std::wstring line = commandLine(argv);
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    // Captured right after the call, before CloseHandle can change the last error.
    const DWORD startError = GetLastError();
    // The parent's copy of the child's end is closed so that the pipe ends when the child exits.
    CloseHandle(childEnd);
    if (!started) {
        CloseHandle(parentEnd);
        if (error) *error = "cannot run " + argv[0] + ": " + systemMessage(startError);
        return nullptr;
    }
    // Only the process handle is kept.
    CloseHandle(info.hThread);
    auto impl = std::make_unique<Impl>();
    impl->process = info.hProcess;
    impl->pipe = parentEnd;
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(impl)));
}

ChildProcess::~ChildProcess() { finish(); }

bool ChildProcess::writeAll(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0 && impl_->pipe) {
        DWORD written = 0;
        // Each call is capped so that its count fits in a DWORD. A write of zero bytes is treated
        // as failure so that the loop cannot spin.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        if (!WriteFile(impl_->pipe, p, chunk, &written, nullptr) || written == 0)
            return false;
        p += written;
        size -= written;
    }
    return size == 0;
}

size_t ChildProcess::readFully(void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < size && impl_->pipe) {
        DWORD n = 0;
        const size_t left = size - got;
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        if (!ReadFile(impl_->pipe, p + got, chunk, &n, nullptr) || n == 0)
            break;  // ERROR_BROKEN_PIPE: the child closed its end
        got += n;
    }
    return got;
}

int ChildProcess::finish()
{
    closeHandle(impl_->pipe);
    if (!impl_->process)
        return -1;
    // The pipe was closed first, so a child reading stdin sees its input end and can exit before
    // this wait.
    WaitForSingleObject(impl_->process, INFINITE);
    DWORD code = 0;
    const bool known = GetExitCodeProcess(impl_->process, &code);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // The handle is closed under the mutex so that terminate never uses a closed handle. A
        // second finish then returns -1 at the check above.
        closeHandle(impl_->process);
    }
    // The exit code passes through unchanged, so a child ended by terminate reports 1.
    return known ? static_cast<int>(code) : -1;
}

void ChildProcess::terminate()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->process)
        TerminateProcess(impl_->process, 1);
}

}  // namespace host
