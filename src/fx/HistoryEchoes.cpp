/*
 * Keeps a ring of render targets that hold past copies of the input, which the main pass samples
 * as echoes. build sets the echo count and compiles the copy program. capture runs each frame: it
 * sizes the ring from the viewport and the settings' scale, and the schedule picks which slots to
 * overwrite at the host time. bindForMainPass binds the slot the schedule maps to each sampler,
 * along with its age, and unbindMainPass clears those units.
 */
#include "fx/HistoryEchoes.h"

#include "fields/FieldPass.h"
#include "glsl/Embedded.h"

namespace fx {
namespace {

const char* const kEchoSamplers[kMaxEchoes] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};

}  // namespace

bool HistoryEchoes::build(int echoCount, const HistorySettings& settings)
{
    schedule_.setCount(echoCount);
    settings_ = settings;
    return program_.build(glsl::common_vs, glsl::history_copy);
}

bool HistoryEchoes::ensureRing(const PassSize& size)
{
    // An unchanged size with a live ring reports no change. Any remake reports true, including a
    // failed one, and that result goes to the schedule as the recreated flag.
    if (size == size_ && ring_[0].exists())
        return false;
    releaseRing();
    for (int i = 0; i < schedule_.count(); ++i)
        if (!ring_[i].create(size.width, size.height, GL_RGBA8)) {
            // One failed slot releases every slot, which also empties size_, so the next frame
            // tries the whole ring again.
            releaseRing();
            return true;
        }
    size_ = size;
    return true;
}

void HistoryEchoes::capture(const TemporalFrame& frame, const ffglex::ScreenQuad& quad)
{
    if (!program_.isCompiled())
        return;
    const bool recreated = ensureRing(memoryTargetSize(frame.viewport[2], frame.viewport[3], settings_.scale));
    const double interval = captureInterval(frame.delay, settings_.captureInterval);
    // writes names a run of consecutive slots starting at first. A count of zero copies nothing
    // this frame.
    const EchoWrites writes = schedule_.update(frame.hostTime, interval, recreated, ready());
    for (int i = writes.first; i < writes.first + writes.count; ++i) {
        fields::FieldPass pass(ring_[i], program_, {frame.input});
        program_.setInt("inputTexture", 0);
        program_.setVec2("maxUV", frame.maxU, frame.maxV);
        quad.draw();
    }
    // The host viewport is put back only when a copy pass drew.
    if (writes.count > 0)
        frame.restoreViewport();
}

void HistoryEchoes::bindForMainPass(ffglex::Shader& main, double now) const
{
    if (!ready())
        return;
    float ages[kMaxEchoes];
    for (int i = 0; i < kMaxEchoes; ++i) {
        const int slot = schedule_.slotForSampler(i);
        glActiveTexture(GL_TEXTURE0 + kUnitEchoTex0 + i);
        glBindTexture(GL_TEXTURE_2D, ring_[slot].texture());
        main.setInt(kEchoSamplers[i], static_cast<int>(kUnitEchoTex0 + i));
        ages[i] = schedule_.age(slot, now);
    }
    main.setVec4("echoAge", ages[0], ages[1], ages[2], ages[3]);
    main.setInt("echoCount", schedule_.count());
    glActiveTexture(GL_TEXTURE1);
}

void HistoryEchoes::unbindMainPass()
{
    for (int i = 0; i < kMaxEchoes; ++i) {
        glActiveTexture(GL_TEXTURE0 + kUnitEchoTex0 + i);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE1);
}

GLuint HistoryEchoes::samplerTexture(int i) const
{
    return ready() ? ring_[schedule_.slotForSampler(i)].texture() : 0;
}

void HistoryEchoes::releaseRing()
{
    for (ffglex::RenderTarget& echo : ring_)
        echo.release();
    size_ = {};
}

void HistoryEchoes::release()
{
    program_.release();
    releaseRing();
    // After release, build must run again before capture draws anything, because the copy program
    // is gone.
    schedule_.restart();
}

}  // namespace fx
