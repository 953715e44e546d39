#pragma once
// Whether a plugin hands the GL context back as it found it: a snapshot of the state the FFGL
// contract fixes (the host's separate draw and read framebuffers, its viewport and scissor, no
// program, unit 0 active, no texture on any unit, blend and depth untouched) and a fixture that
// sets up the host's side of a call.
#include "gl/GLStateSnapshot.h"
#include "HostTestSupport.h"

namespace hosttest {

using Snapshot = host::GLStateSnapshot;

inline void expectSame(const Snapshot& before, const Snapshot& after, const char* when)
{
    for (const std::string& difference : host::differences(before, after))
        ADD_FAILURE() << when << ": " << difference;
}

template <const char* LibraryPath>
class HostStateTest : public LibraryTest<LibraryPath> {
protected:
    using Base = LibraryTest<LibraryPath>;

    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        ASSERT_TRUE(readColour_.create(8, 8));
        ASSERT_TRUE(readFramebuffer_.create(readColour_));
    }

    void TearDown() override
    {
        readFramebuffer_.release();
        readColour_.release();
        Base::TearDown();
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // The host's side before a plugin call: draw into the instance's framebuffer, read from
    // another one, the instance viewport, scissor on with a box that clips nothing.
    void bindHostState(GLuint drawFramebuffer, int width, int height)
    {
        GLint maxDims[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxDims);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_.name());
        glViewport(0, 0, width, height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, maxDims[0], maxDims[1]);
    }

    FFUInt32 processRaw(FFInstanceID handle, const host::PluginInstance& host)
    {
        const host::SingleInputFrame frame(host.inputTexture(), host.hostFramebuffer());
        return Base::plugin().callWith(ffgl::FF_PROCESS_OPENGL, &frame.frame, handle);
    }

    host::GLTexture readColour_;
    host::GLFramebuffer readFramebuffer_;
};

}  // namespace hosttest
