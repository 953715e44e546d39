// A host may offer a context older than OpenGL 4.1 first (an OpenGL ES 3 context here): that
// instantiation fails, and the next one, in a proper context, works. Run in its own process, this
// is also the process's first instantiation, where the GL entry points are loaded.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "HostTestSupport.h"

namespace hosttest {
namespace {

class EsContext {
public:
    bool create()
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        display_ = getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                      : EGL_NO_DISPLAY;
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API))
            return false;
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        eglBindAPI(EGL_OPENGL_API);
        return context_ != EGL_NO_CONTEXT;
    }
    bool makeCurrent() { return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE; }
    void release()
    {
        if (context_ != EGL_NO_CONTEXT)
            eglDestroyContext(display_, context_);
        context_ = EGL_NO_CONTEXT;
    }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

class OldContext : public PluginTest {};

TEST_F(OldContext, FailsOnlyTheInstantiationMadeInIt)
{
    EsContext es;
    if (!es.create())
        GTEST_SKIP() << "no OpenGL ES 3 context to be had";
    ASSERT_TRUE(es.makeCurrent());
    const FFGLViewportStruct viewport{0, 0, 16, 16};
    EXPECT_TRUE(host::isFailPointer(plugin().call(ffgl::FF_INSTANTIATE_GL, host::mixedPointer(&viewport))));

    ASSERT_TRUE(zdtest::ensureGLContext());
    host::PluginInstance* instance = makePassThrough(16, 16);
    ASSERT_TRUE(instance) << "an old context must not disable the plugin for the process";
    expectStillPassesThrough(*instance);
    es.release();
}

}  // namespace
}  // namespace hosttest
