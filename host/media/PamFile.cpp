/*
 * Writes and reads Netpbm PAM images with stdio; a unique_ptr deleter closes the file on every
 * return path. writePam writes a fixed RGB_ALPHA header, then the pixel bytes unchanged. readPam
 * parses the header line by line, accepts only MAXVAL 255 with depths 1 to 4, and expands each
 * row's tuples to RGBA.
 */
#include "media/PamFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "os/FileSystem.h"

namespace host {
namespace {

struct FileCloser {
    // unique_ptr calls the deleter only for a non-null pointer.
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct PamHeader {
    int width = 0, height = 0, depth = 0, maxval = 0;
    std::string tupleType;
};

bool readHeader(FILE* f, PamHeader* header)
{
    char line[256];
    if (!std::fgets(line, sizeof line, f) || std::strncmp(line, "P7", 2) != 0)
        return false;
    while (std::fgets(line, sizeof line, f)) {
        char key[32] = {}, value[64] = {};
        // ENDHDR ends the header even if some fields are missing; readPam checks the values
        // afterwards.
        if (std::strncmp(line, "ENDHDR", 6) == 0)
            return true;
        // Comment lines and lines without a word are skipped; the scan stops keys at 31 characters
        // and values at 63.
        if (line[0] == '#' || std::sscanf(line, "%31s %63s", key, value) < 1)
            continue;
        const std::string k = key;
        // Unknown keys are ignored, and a repeated key keeps its last value.
        if (k == "WIDTH") header->width = std::atoi(value);
        else if (k == "HEIGHT") header->height = std::atoi(value);
        else if (k == "DEPTH") header->depth = std::atoi(value);
        else if (k == "MAXVAL") header->maxval = std::atoi(value);
        else if (k == "TUPLTYPE") header->tupleType = value;
    }
    // Reaching the end of the file before ENDHDR means there is no valid header.
    return false;
}

// Expands one tuple of `depth` samples into RGBA.
void expandTuple(const uint8_t* in, int depth, uint8_t* out)
{
    switch (depth) {
    // Depth 1 is opaque grey, 2 is grey with alpha, 3 is opaque RGB, and 4 is copied as RGBA.
    case 1: out[0] = out[1] = out[2] = in[0]; out[3] = 255; break;
    case 2: out[0] = out[1] = out[2] = in[0]; out[3] = in[1]; break;
    case 3: std::memcpy(out, in, 3); out[3] = 255; break;
    default: std::memcpy(out, in, 4); break;
    }
}

}  // namespace

bool writePam(const std::string& path, const Image& straight, std::string* error)
{
    File f(openFile(path, "wb"));
    if (!f) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    std::fprintf(f.get(), "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                 straight.width, straight.height);
    // Rows are contiguous, top row first, so one fwrite covers the whole image.
    const bool ok = std::fwrite(straight.pixels.data(), 1, straight.byteSize(), f.get()) == straight.byteSize();
    if (!ok && error)
        *error = "short write to " + path;
    return ok;
}

bool readPam(const std::string& path, Image* straight, std::string* error)
{
    File f(openFile(path, "rb"));
    if (!f) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    PamHeader h;
    // TUPLTYPE is not checked; the depth alone decides how tuples expand.
    if (!readHeader(f.get(), &h) || h.width <= 0 || h.height <= 0 || h.depth < 1 || h.depth > 4 || h.maxval != 255) {
        if (error) *error = path + ": not an 8-bit PAM (P7) file";
        return false;
    }
    *straight = Image(h.width, h.height);
    // One row buffer is reused; a short read returns false and leaves *straight partly filled.
    std::vector<uint8_t> row(static_cast<size_t>(h.width) * h.depth);
    for (int y = 0; y < h.height; ++y) {
        if (std::fread(row.data(), 1, row.size(), f.get()) != row.size()) {
            if (error) *error = path + ": file ends early";
            return false;
        }
        for (int x = 0; x < h.width; ++x)
            expandTuple(&row[static_cast<size_t>(x) * h.depth], h.depth, straight->pixel(x, y));
    }
    return true;
}

}  // namespace host
