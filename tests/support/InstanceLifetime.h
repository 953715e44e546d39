#pragma once
// A host's interface thread against its render thread, as a show meets it: the interface sets a
// parameter of the layer and asks for its display text over and over, while the render thread
// makes and frees the layer's instance. The interface calls with whatever handle it last saw, so
// it also calls on an instance that is being freed or is gone. Used through plugMain in-process
// (under ThreadSanitizer) and through a loaded library.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "ffgl/FFGLTypes.h"
#include "support/StartLine.h"

namespace zdtest {

// What the interface thread saw.
struct InterfaceCalls {
    long answered = 0;  // display texts of a live instance
    long refused = 0;   // calls on a handle that was being freed or was gone, failed cleanly
    std::string wrong;  // the first answer that was neither a refusal nor the value just set
};

// Sets `index` (a 0..1 range parameter whose default is 0.25) to 0.25 and 0.75 in turn on the handle last published and
// asks for its display text, until `rendering` ends. Call: FFMixed(FFUInt32, FFMixed, FFInstanceID),
// plugMain's shape.
template <typename Call>
InterfaceCalls runInterfaceThread(Call call, FFUInt32 index, const std::atomic<void*>& published,
                                  const std::atomic<bool>& rendering, StartLine& start)
{
    constexpr float kValues[2] = {0.25f, 0.75f};
    constexpr const char* kTexts[2] = {"0.250", "0.750"};
    InterfaceCalls seen;
    start.arriveAndWait();
    for (unsigned turn = 0; rendering.load(); ++turn) {
        void* handle = published.load();
        if (!handle) {
            std::this_thread::yield();
            continue;
        }
        SetParameterStruct set{index, {}};
        std::memcpy(&set.NewParameterValue.UIntValue, &kValues[turn % 2], sizeof(float));
        FFMixed argument;
        argument.PointerValue = &set;
        call(ffgl::FF_SET_PARAMETER, argument, handle);
        argument.UIntValue = index;
        const char* text = static_cast<const char*>(call(ffgl::FF_GET_PARAMETER_DISPLAY, argument, handle).PointerValue);
        // Between the two calls the handle may have been freed, and even given to a new instance
        // (at the default, 0.25): either value's text is right, anything else is not.
        if (!text)
            ++seen.refused;
        else if (std::strcmp(text, kTexts[0]) == 0 || std::strcmp(text, kTexts[1]) == 0)
            ++seen.answered;
        else if (seen.wrong.empty())
            seen.wrong = text;
    }
    return seen;
}

}  // namespace zdtest
