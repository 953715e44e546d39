/*
 * Runs a program with its standard output piped back, collects all of it into a string, and
 * reports failure by exit code.
 */
#include "os/ChildProcess.h"

namespace host {

bool captureOutput(const std::vector<std::string>& argv, std::string* output, std::string* error)
{
    auto child = ChildProcess::start(argv, ChildProcess::Pipe::FromChild, error);
    if (!child)
        return false;
    output->clear();
    char buffer[4096];
    while (size_t n = child->readFully(buffer, sizeof buffer)) {
        output->append(buffer, n);
        // readFully returns fewer bytes than asked only when the stream has ended, so a short read
        // is the last one.
        if (n < sizeof buffer)
            break;
    }
    const int code = child->finish();
    if (code != 0 && error)
        *error = argv[0] + " exited with code " + std::to_string(code);
    return code == 0;
}

}  // namespace host
