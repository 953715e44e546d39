/*
 * POSIX side of ChildProcess. start creates a close-on-exec pipe, spawns the program with one end
 * duplicated onto its stdin or stdout, and keeps the other end. writeAll and readFully loop over
 * that descriptor, and finish closes it and reaps the child. Reaping happens in two steps around a
 * flag under the mutex, so that terminate, possibly called on another thread, signals only a child
 * whose process id still belongs to it.
 */
#include "os/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host {

struct ChildProcess::Impl {
    // Set to -1 by finish once the child is freed, so later calls to finish return -1 at once.
    pid_t pid = -1;
    int fd = -1;
    // terminate() may come from another thread: it signals only a child that has not been
    // reaped, so never a process that took over its id.
    std::mutex mutex;
    bool reaped = false;
};

namespace {

// A vanished reader must turn writes into errors, not kill the host.
void ignoreBrokenPipes()
{
    // The function-local static runs its initializer once per process. Ignoring SIGPIPE makes a
    // write to a closed pipe return an error instead of ending the host.
    static const bool once = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)once;
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, Pipe pipe,
                                                  std::string* error)
{
    ignoreBrokenPipes();
    int fds[2];
    // O_CLOEXEC keeps both ends out of any child. The dup2 below makes a copy without the flag, so
    // the child inherits only its one standard stream.
    if (argv.empty() || pipe2(fds, O_CLOEXEC) != 0) {
        if (error) *error = "cannot create a pipe";
        return nullptr;
    }
    const int childEnd = pipe == Pipe::ToChild ? fds[0] : fds[1];
    const int parentEnd = pipe == Pipe::ToChild ? fds[1] : fds[0];
    const int childStream = pipe == Pipe::ToChild ? STDIN_FILENO : STDOUT_FILENO;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, childStream);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The ignored SIGPIPE would otherwise be inherited. Resetting it to default lets a child that
    // writes into a closed pipe end as it normally would.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent drops its copy of the child's end. Without this, reads here would never see end
    // of stream, and a child reading stdin would never see its input end.
    close(childEnd);
    if (rc != 0) {
        close(parentEnd);
        if (error) *error = "cannot run " + argv[0] + ": " + std::strerror(rc);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->pid = pid;
    impl->fd = parentEnd;
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(impl)));
}

ChildProcess::~ChildProcess() { finish(); }

bool ChildProcess::writeAll(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0 && impl_->fd >= 0) {
        const ssize_t n = write(impl_->fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return size == 0;
}

size_t ChildProcess::readFully(void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < size && impl_->fd >= 0) {
        const ssize_t n = read(impl_->fd, p + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

int ChildProcess::finish()
{
    if (impl_->fd >= 0) {
        close(impl_->fd);
        impl_->fd = -1;
    }
    // A second finish, such as the destructor's after an explicit call, returns -1 here.
    if (impl_->pid < 0)
        return -1;
    siginfo_t info{};
    // WNOWAIT waits for the exit but leaves the child unreaped, so its id cannot be reused yet.
    // reaped is set before waitpid frees the id.
    while (waitid(P_PID, static_cast<id_t>(impl_->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->reaped = true;
    }
    int status = 0;
    while (waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    impl_->pid = -1;
    // A child killed by a signal, including terminate's SIGKILL, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::terminate()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->reaped && impl_->pid > 0)  // pid is written only after reaped is set
        kill(impl_->pid, SIGKILL);
}

}  // namespace host
