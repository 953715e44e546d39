/*
 * Reads and writes whole files in binary mode, so bytes pass unchanged.
 */
#include "onefile/TextFile.h"

#include <fstream>
#include <sstream>

namespace onefile {

bool readFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    // A read that ended at end of file still counts as success.
    return static_cast<bool>(in) || in.eof();
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace onefile
