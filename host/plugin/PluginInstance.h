#pragma once
// One instance of a loaded plugin with the host's side of a frame: an input texture, and the host
// framebuffer (an RGBA8 texture of the viewport size) the plugin draws into. Every call needs the
// host's GL context current. release() de-instantiates; the destructor never touches GL.
#include <memory>
#include <string>
#include <vector>

#include "gl/HostGL.h"
#include "media/Image.h"
#include "plugin/PluginInfo.h"
#include "ffgl/FFGLTypes.h"

namespace host {

class PluginLibrary;

// Exact: the input texture's storage is the image size. Padded: the storage is the next power of
// two above each side (as older hosts allocated), the image sits at the bottom-left and the rest
// is opaque magenta, so a plugin that samples outside the image shows it.
enum class InputLayout { Exact, Padded };

class PluginInstance {
public:
    // Instantiates (code 18) with viewport {0, 0, width, height}, pushes every parameter's current
    // value (code 8) and reads the display names (code 51). nullptr with a message on failure.
    static std::unique_ptr<PluginInstance> create(PluginLibrary& plugin, int width, int height,
                                                  std::string* error);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // De-instantiate (code 19) and free the host's textures and framebuffer.
    void release();
    // De-instantiate (code 19) in whatever context is current and forget the host's own GL objects
    // without deleting them: for an instance whose context is gone.
    void abandon();

    PluginLibrary& plugin() const { return plugin_; }
    FFInstanceID handle() const { return handle_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The library's parameter records with this instance's display names.
    const std::vector<ParamInfo>& params() const { return params_; }

    bool setParam(FFUInt32 index, float value);
    bool setParam(const std::string& name, float value);
    float param(FFUInt32 index) const;  // code 9, as the plugin holds it
    // Text and file parameters: the text goes over as a pointer valid during the call (code 8);
    // the plugin's copy comes back through code 9 (empty when it gives none).
    bool setText(FFUInt32 index, const std::string& text);
    std::string text(FFUInt32 index) const;
    bool setTime(double seconds);
    // Whether the instance has built every program it asked for (our plugins' private code; any
    // other plugin has nothing to wait for), so that the frames after it draw as in a show.
    bool programsSettled() const;
    bool setBeat(float bpm, float barPhase);
    bool resize(int width, int height);

    // Frame, step by step: upload, process, read back.
    bool uploadInput(const Image& premultiplied, InputLayout layout = InputLayout::Exact);
    const FFGLTextureStruct& inputTexture() const { return input_; }
    // Binds the host framebuffer, sets the viewport, clears to transparent and calls code 17 with
    // the uploaded input; leaves framebuffer 0 bound afterwards.
    bool process();
    bool process(const FFGLTextureStruct& input);
    Image readOutput() const;
    // All three in one.
    bool processFrame(const Image& input, Image* output, InputLayout layout = InputLayout::Exact);

    GLuint hostFramebuffer() const { return framebuffer_.name(); }
    GLuint outputTexture() const { return output_.name(); }

private:
    PluginInstance(PluginLibrary& plugin, FFInstanceID handle);
    bool makeTarget(int width, int height);
    // A rough host's program and texture (or `texture`) left bound for the call that follows.
    void leaveHostState(GLuint texture = 0) const;
    void readDisplayNames();

    PluginLibrary& plugin_;
    FFInstanceID handle_;
    int width_ = 0, height_ = 0;
    std::vector<ParamInfo> params_;
    GLTexture output_;
    GLFramebuffer framebuffer_;
    GLTexture inputStorage_;
    FFGLTextureStruct input_{};
    RoughGLState rough_;
};

// The smallest power of two strictly above n.
int nextPowerOfTwoAbove(int n);

}  // namespace host
