#pragma once
// The plugin made in this process through plugMain's dispatch, drawing into its own host
// framebuffer: for the bench rows that look inside the instance between frames (the debris rows
// set up pieces, the memory rows read the plugin's own count of texture storage). GL owner:
// release() with the context current.
#include <string>

#include "BenchOptions.h"
#include "ffgl/FFGLTypes.h"
#include "fx/FXBase.h"
#include "gl/HostGL.h"

namespace bench {

class DirectInstance {
public:
    bool create(const Size& size);
    // A parameter by name; an option by its index.
    bool setParam(const std::string& name, float value);
    // One host frame: clock, process into the host framebuffer, one pixel read back.
    bool frame(int index, const FFGLTextureStruct& input);
    // Frames from `index` on until every program the instance asked for is built (a timed frame
    // then draws what the settings draw in a show, not a general program meanwhile); the frames
    // it took, or -1 when a frame failed or it took more than `most`.
    int settle(int index, const FFGLTextureStruct& input, int most = 600);
    const FXBase& effect() const { return *static_cast<const FXBase*>(static_cast<CFFGLPlugin*>(handle_)); }
    void release();

private:
    FFInstanceID handle_ = nullptr;
    Size size_;
    host::GLTexture output_;
    host::GLFramebuffer framebuffer_;
};

}  // namespace bench
