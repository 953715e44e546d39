#pragma once
// A figure that holds on any machine: how many texture reads the main pass makes per output pixel
// on the path a GPU takes (a read in a branch the pixel skips counts nothing). ZedoDovo is made in
// this process; after each main draw a counting copy of the program it drew (fx::readCountingText)
// draws with the same uniforms and textures into a float target, which is read back.
#include <string>
#include <vector>

#include "BenchOptions.h"
#include "media/Image.h"

namespace bench {

struct ReadFigures {
    bool ok = false;
    double mean = 0;  // over the output pixels and the counted frames
    double max = 0;   // the most any pixel read
};

// Frames of `input` under `settings` ("Name=value", an option by its label), as the timed rows
// run them; the reads of the last few frames.
ReadFigures countMainPassReads(const Size& size, const std::vector<const char*>& settings, const host::Image& input,
                               std::string* error);

// One line of the table: "<size> <scenario> texture reads per pixel <mean> (max <max>)".
void printReadsRow(const std::string& size, const std::string& scenario, const ReadFigures& figures);

}  // namespace bench
