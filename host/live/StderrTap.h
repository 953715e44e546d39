#pragma once
// Reads this process's standard error on the way out: everything still reaches the terminal,
// and the live window sees the lines a plugin writes there (its "passes ms:" timing). A pipe and
// a reader thread; StderrTap_posix.cpp holds the OS calls.
#include <memory>
#include <string>

namespace live {

class StderrTap {
public:
    // nullptr when standard error cannot be redirected (the window then shows no pass timing).
    static std::unique_ptr<StderrTap> start();
    virtual ~StderrTap() = default;  // puts standard error back
    // The newest complete line that starts with `prefix`, or "" when none came yet.
    virtual std::string lastLineStartingWith(const std::string& prefix) const = 0;
};

}  // namespace live
