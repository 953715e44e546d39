#pragma once
// A child program (ffmpeg, ffprobe) with one pipe to its standard input or from its standard
// output; its standard error goes to ours. ChildProcess_posix.cpp and ChildProcess_win32.cpp
// implement it.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace host {

class ChildProcess {
public:
    enum class Pipe { ToChild, FromChild };

    // Starts argv[0] (searched on PATH) with the arguments as given, no shell in between.
    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv, Pipe pipe,
                                               std::string* error);
    ~ChildProcess();  // closes the pipe and waits for the child
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool writeAll(const void* data, size_t size);
    // Reads until size bytes arrived or the stream ended; returns the bytes read.
    size_t readFully(void* data, size_t size);
    // Closes the pipe and waits; the exit code, or -1 when the child did not exit normally.
    int finish();
    // Ends the child at once, so that a read blocked on its pipe (on another thread) returns.
    // Safe to call from any thread while another reads or finishes; finish() still waits.
    void terminate();

private:
    struct Impl;
    explicit ChildProcess(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Runs a program and returns everything it writes to standard output; false if it could not
// start or exited with a non-zero code.
bool captureOutput(const std::vector<std::string>& argv, std::string* output, std::string* error);

}  // namespace host
