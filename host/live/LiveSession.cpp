/*
 * Runs one plugin instance live in a window, driven either by a person's keys and panel or by a
 * parsed script. runLive loads the plugin, or the library that reads an effect file, and checks
 * any script against its parameters. It then opens the input and the window and hands them to a
 * Session. Each frame the Session takes keys, follows effect-file and window-size changes, sends
 * time, beat and input to the plugin, processes, and draws output, panel and messages. What the
 * panel asked for is applied after the frame ends. Script commands reuse these same steps, one
 * frame at a time.
 */
#include "live/LiveSession.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "os/Environment.h"
#include "os/FileSystem.h"
#include "media/FrameSink.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginLibrary.h"
#include "media/StillImage.h"
#include "ffgl/FFGLTypes.h"
#include "live/ControlPanel.h"
#include "live/EffectFile.h"
#include "live/LiveInput.h"
#include "live/LiveLog.h"
#include "live/LiveScript.h"
#include "live/LiveWindow.h"
#include "live/MessagePane.h"
#include "live/OutputView.h"
#include "live/StderrTap.h"
#include "live/Transport.h"
#include "live/WindowLayout.h"

namespace live {
namespace {

// Used when the options leave width or height at zero.
constexpr int kDefaultWidth = 640, kDefaultHeight = 360;
// runLive's exit codes: 1 for a failure while running, 2 for a script that cannot be read or
// parsed.
constexpr int kFailed = 1, kUsageError = 2;
// At 0.25 s a paused window still processes about four times a second.
constexpr double kPausedRefresh = 0.25;  // seconds: a paused window still shows reloaded shaders
// Weight of each new reading in meterFps: 0.1 moves the shown rate a tenth of the way to the
// latest frame's rate.
constexpr double kFpsSmoothing = 0.1;
constexpr std::chrono::milliseconds kInputPoll{10};  // a script waiting for a camera's first frame

// Monotonic seconds from steady_clock, so only differences between readings mean anything, and
// wall-clock changes do not disturb them.
double secondsNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Prints the message to standard error behind the command's name and returns the exit code, so
// callers can write return fail(...).
int fail(const std::string& message, int code = kFailed)
{
    std::fprintf(stderr, "ffgl-render live: %s\n", message.c_str());
    return code;
}

// The plugin path's file stem in lower case, used as the prefix of saved image and recording
// names; tolower gets an unsigned char value so bytes above 127 stay valid arguments.
std::string lowerStem(const std::string& path)
{
    std::string stem = host::fileStem(path);
    for (char& c : stem)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return stem;
}

// out/<plugin>_live_0001.png, the first number not taken yet.
std::string nextFreePath(const std::string& stem, const char* extension)
{
    // Tries 0001, 0002, … in turn: with out/blur_live_0001.png and _0002.png present it returns
    // out/blur_live_0003.png. The search stops at 9999, which is returned whether or not that file
    // exists.
    for (int n = 1;; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::string path = "out/" + stem + "_live_" + number + extension;
        if (!host::fileExists(path) || n >= 9999)
            return path;
    }
}

// Reads the whole file in 4096-byte pieces until fread returns 0. The text is appended to, not
// replaced, so callers pass an empty string.
bool readTextFile(const std::string& path, std::string* text, std::string* error)
{
    FILE* file = host::openFile(path, "rb");
    if (!file) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, file))
        text->append(buffer, n);
    std::fclose(file);
    return true;
}

// Owns the live plugin instance and the state around it: transport clock, panel copies of the
// values, pending events and an optional recorder. The library pointer, window, input and log are
// references to objects owned by runLive, and the library pointer may be replaced. start must
// succeed before either run method. stop must run while the window's GL context still exists.
class Session {
public:
    Session(std::unique_ptr<host::PluginLibrary>& plugin, LiveWindow& window, LiveInput& input, LiveLog& log, const StderrTap* tap,
            const LiveOptions& options, Size screen)
        : plugin_(plugin), window_(window), input_(input), log_(log), tap_(tap), options_(options),
          transport_(options.fps, options.bpm), stem_(lowerStem(options.plugin)), screen_(screen)
    {
    }

    // The GL program is built first, then the instance at the options' size. windowAsked_ takes
    // the window's current size, so the first followWindowSize sees no change and keeps the
    // requested output.
    bool start(std::string* error)
    {
        ControlPanel::applyStyle();
        if (!view_.create()) {
            if (error) *error = "cannot build the window's own GL program";
            return false;
        }
        instance_ = host::PluginInstance::create(*plugin_, options_.width, options_.height, error);
        if (!instance_)
            return false;
        windowAsked_ = window_.size();
        readValues();
        return true;
    }

    // An effect written as one file, which the window follows while it runs.
    void follow(EffectFile* effectFile) { effectFile_ = effectFile; }

    // A running recording is finished first so its file is complete. The view and the instance are
    // then freed before runLive destroys the window and unloads the library.
    void stop()
    {
        if (recorder_)
            toggleRecording();
        view_.release();
        if (instance_)
            instance_->release();
        instance_.reset();
    }

    // The first pass neither advances nor steps the clock, so the first frame is at the starting
    // host time; after that a playing transport advances by the real seconds between passes. A
    // frame is processed only when time moved, the output was resized, dirty_ is set or
    // kPausedRefresh has passed; otherwise the last output texture is shown again. Returns 1 when
    // the effect file's effect cannot be made again, and 0 when the window closes.
    int runInteractive()
    {
        double last = secondsNow();
        bool first = true;
        while (!window_.closing()) {
            window_.beginFrame();
            for (const std::string& key : window_.takeKeys())
                applyKey(key);
            const double now = secondsNow();
            bool played = false;
            // A step from the right key moves exactly one frame, because applyKey already paused
            // the transport.
            if (stepRequested_) {
                if (!first)
                    transport_.step();
                played = true;
                stepRequested_ = false;
            } else if (transport_.playing()) {
                if (!first)
                    transport_.advance(now - last);
                played = true;
            }
            last = now;
            first = false;
            if (!followEffectFile())
                return kFailed;
            const bool resized = followWindowSize();
            if (played || resized || dirty_ || now - lastProcess_ > kPausedRefresh)
                processFrame(played);
            meterFps(now);
            show();
        }
        return 0;
    }

    // Commands run in order. A closed window or a quit line ends the script early with 0. The
    // first failing command logs its line and returns 1.
    int runScript(const std::vector<ScriptCommand>& commands)
    {
        for (const ScriptCommand& command : commands) {
            if (window_.closing() || quit_)
                break;
            std::string error;
            if (!run(command, &error)) {
                log_.add("script line " + std::to_string(command.line) + ": " + error);
                return kFailed;
            }
        }
        return 0;
    }

private:
    // The instance's size, which setOutput changes only when the plugin accepts a resize.
    Size output() const { return {instance_->width(), instance_->height()}; }
    WindowLayout layout() const { return layoutFor(window_.size(), output(), window_.fullScreen()); }

    // A window that a person (or the window manager) gave another size than the one asked for
    // asks for the output that fills it.
    bool followWindowSize()
    {
        const Size window = window_.size();
        if (window == windowAsked_)
            return false;
        // Remembered before the resize is tried, so a plugin that refuses the size is not asked
        // again every frame for the same window.
        windowAsked_ = window;
        return setOutput(outputFor(window, window_.fullScreen()));
    }

    // A new output size goes to the plugin as a host's resize (code 23), and the host framebuffer
    // follows.
    bool setOutput(Size size)
    {
        // An unchanged size does nothing and returns false, so callers can tell whether the output
        // changed.
        if (size == output())
            return false;
        if (!instance_->resize(size.width, size.height)) {
            log_.add("the plugin refused the size " + std::to_string(size.width) + "x" + std::to_string(size.height));
            return false;
        }
        input_.resize(size.width, size.height);
        if (recorder_) {
            log_.add("the size changed: recording stopped");
            toggleRecording();
        }
        // No frame exists yet at the new size, so a script's output line now needs another frames
        // line; dirty_ makes the next interactive pass process.
        rendered_ = false;
        dirty_ = true;
        return true;
    }

    // The window that shows an output of this size whole, with the panel and the strip; the
    // output then stays as it is, whatever size the screen lets the window have.
    void fitWindowTo(Size size)
    {
        // The window is sized for the output plus the panel's height for this plugin's parameter
        // count, within the screen area. windowAsked_ is then set from the size the window
        // actually got, so followWindowSize does not change the output to match it.
        const Size window = windowFor(size, ControlPanel::heightFor(instance_->params().size()), screen_);
        window_.resize(window.width, window.height);
        windowAsked_ = window_.size();
    }

    void toggleFullScreen()
    {
        // The windowed output is saved only on the way into full screen, so leaving full screen
        // restores it after full screen changed it to fill the screen.
        if (!window_.fullScreen())
            windowedOutput_ = output();
        window_.toggleFullScreen();
        windowAsked_ = window_.size();
        setOutput(window_.fullScreen() ? outputFor(windowAsked_, true) : windowedOutput_);
    }

    // One frame at the transport's time, as ffgl-render render sends it: time, beat, input, process.
    // false when there is no input frame yet (waiting for one when `waitForInput`, as a script
    // does, until the input has one or reports why not).
    bool processFrame(bool played, bool waitForInput = false)
    {
        // The input frame is asked for at the same host time that is sent to the plugin.
        const double t = transport_.hostTime();
        const host::Image* frame = input_.frameAt(t);
        // Waiting happens only before any input was uploaded (texture handle 0). It ends once a
        // frame arrives or the input reports an error. After an earlier upload there is no wait.
        while (!frame && waitForInput && instance_->inputTexture().Handle == 0 && input_.error().empty()) {
            std::this_thread::sleep_for(kInputPoll);
            frame = input_.frameAt(t);
        }
        if (frame) {
            if (!instance_->uploadInput(*frame)) {
                log_.add("cannot upload the input frame");
                return false;
            }
        } else if (instance_->inputTexture().Handle == 0) {
            return false;  // nothing to show yet
        }
        instance_->setTime(t);
        instance_->setBeat(transport_.bpm(), transport_.barPhase());
        const double started = secondsNow();
        const bool processed = instance_->process();
        frameMs_ = (secondsNow() - started) * 1000.0;
        // A failure is logged once: reportedFailure_ stays set while failures continue, and the
        // next success clears it, so a later failure is logged again.
        if (!processed && !reportedFailure_)
            log_.add("the plugin failed to process a frame (code 17)");
        reportedFailure_ = !processed;
        // Events that setValue set nonzero were seen by this process call; setting them back to 0
        // means the next frame sees none.
        for (unsigned index : eventsToEnd_)
            instance_->setParam(index, 0.0f);  // an event is a moment
        eventsToEnd_.clear();
        // Only played frames are recorded, so a paused window that refreshes adds no video frames;
        // a failed write stops the recording.
        if (played && recorder_ && !recorder_->write(instance_->readOutput())) {
            log_.add("recording failed");
            toggleRecording();
        }
        // rendered_ stays true once any frame at this size succeeded. dirty_ is cleared whether or
        // not process succeeded.
        rendered_ = rendered_ || processed;
        dirty_ = false;
        lastProcess_ = secondsNow();
        return true;
    }

    // Draws into the default framebuffer: a clear, the output texture in the layout's output
    // rectangle, and the panel and message pane unless the window is full screen. capture, when
    // given, receives the window's pixels. The panel's actions are applied only after the frame
    // ends, so their effect shows from the next frame on.
    void show(host::Image* capture = nullptr)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, window_.width(), window_.height());
        glClearColor(0.08f, 0.08f, 0.09f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const WindowLayout places = layout();
        view_.draw(instance_->outputTexture(), instance_->width(), instance_->height(), places.output,
                   window_.height());
        PanelActions actions;
        if (!window_.fullScreen()) {
            actions = panel_.draw(panelState(), places.panel);
            messages_.draw(messageState(places.output), places.messages);
        }
        window_.endFrame(capture);
        apply(actions);
    }

    PanelState panelState() const
    {
        PanelState s;
        s.pluginName = plugin_->info().name;
        s.params = &instance_->params();
        s.values = values_;
        s.texts = texts_;
        s.playing = transport_.playing();
        s.hostTime = transport_.hostTime();
        s.frameCount = transport_.frameCount();
        s.bpm = transport_.bpm();
        s.barPhase = transport_.barPhase();
        s.recording = recorder_ != nullptr;
        return s;
    }

    MessageState messageState(const Rect& shown) const
    {
        MessageState s;
        s.outputWidth = instance_->width();
        s.outputHeight = instance_->height();
        s.shownWidth = shown.width;
        s.shownHeight = shown.height;
        s.fps = fps_;
        s.frameMs = frameMs_;
        // The latest line the plugin wrote to standard error starting with "passes ms:"; empty
        // without a tap.
        s.passTimes = tap_ ? tap_->lastLineStartingWith("passes ms:") : std::string();
        s.input = input_.describe();
        s.inputError = input_.error();
        s.log = log_.lines();
        return s;
    }

    // Values and texts are applied before a reset, so a reset in the same frame wins. readValues
    // runs last so the panel shows what the instance reports, not what was asked for.
    void apply(const PanelActions& actions)
    {
        for (const auto& [index, value] : actions.values)
            setValue(index, value);
        for (const auto& [index, text] : actions.texts) {
            instance_->setText(index, text);
            dirty_ = true;
        }
        if (actions.resetAll)
            resetParameters();
        if (actions.togglePlaying)
            transport_.togglePlaying();
        // A panel step takes the same path as the right key: pause, then one frame.
        if (actions.step)
            applyKey("right");
        if (actions.restart) {
            transport_.restart();
            dirty_ = true;
        }
        if (actions.tap)
            transport_.tap(secondsNow());
        if (actions.bpmChanged)
            transport_.setBpm(actions.bpm);
        if (actions.savePng)
            savePng();
        if (actions.toggleRecording)
            toggleRecording();
        if (!actions.values.empty() || !actions.texts.empty() || actions.resetAll)
            readValues();
    }

    // Only the names keyName produces are acted on; any other name is ignored. q and escape both
    // close the window and set quit_, which also ends a script.
    void applyKey(const std::string& key)
    {
        if (key == "space") {
            transport_.togglePlaying();
        } else if (key == "right") {
            transport_.setPlaying(false);
            stepRequested_ = true;
        } else if (key == "s") {
            savePng();
        } else if (key == "r") {
            resetParameters();
            readValues();
        } else if (key == "f") {
            toggleFullScreen();
        } else if (key == "q" || key == "escape") {
            window_.close();
            quit_ = true;
        }
    }

    // A refused value is logged, and dirty_ is still set. The bounds check keeps an out-of-range
    // index from reading params. Only nonzero values of an event parameter are queued, to be set
    // back to 0 after the next process call.
    void setValue(unsigned index, float value)
    {
        if (!instance_->setParam(index, value))
            log_.add("the plugin refused " + host::formatValue(value) + " for parameter " + std::to_string(index));
        if (index < instance_->params().size() && instance_->params()[index].type == ffgl::FF_TYPE_EVENT && value != 0.0f)
            eventsToEnd_.push_back(index);
        dirty_ = true;
    }

    // What a host sends after instantiation: every parameter's default (text parameters keep
    // theirs: the metadata carries no text default).
    void resetParameters()
    {
        for (const host::ParamInfo& p : instance_->params())
            if (!p.isText())
                instance_->setParam(p.index, p.defaultValue);
        dirty_ = true;
    }

    // Both copies are indexed by parameter index and sized to the parameter count. A parameter
    // whose index lies outside that count is skipped rather than written past the end.
    void readValues()
    {
        const auto& params = instance_->params();
        values_.assign(params.size(), 0.0f);
        texts_.assign(params.size(), std::string());
        for (const host::ParamInfo& p : params) {
            if (p.index >= params.size())
                continue;
            if (p.isText())
                texts_[p.index] = instance_->text(p.index);
            else
                values_[p.index] = instance_->param(p.index);
        }
    }

    bool savePng(const std::string& chosen = {})
    {
        // An empty path picks the next free out/<stem>_live_NNNN.png. Failures and the saved path
        // go to the log; the caller only gets the result.
        const std::string path = chosen.empty() ? nextFreePath(stem_, ".png") : chosen;
        std::string error;
        if (!host::writeStillImage(path, instance_->readOutput(), false, &error)) {
            log_.add(error);
            return false;
        }
        log_.add("saved " + path);
        return true;
    }

    // Works as a toggle. With a recorder, it finishes the file and drops the recorder. Without
    // one, it opens the next free out/<stem>_live_NNNN.mov at the current output size and the
    // options' fps. For that reason setOutput stops a recording when the size changes.
    void toggleRecording()
    {
        std::string error;
        if (recorder_) {
            if (recorder_->finish(&error))
                log_.add("recorded " + recordingPath_);
            else
                log_.add(error);
            recorder_.reset();
            recordingPath_.clear();
            return;
        }
        const std::string path = nextFreePath(stem_, ".mov");
        if (!host::makeParentDirectories(path)) {
            log_.add("cannot create the folder of " + path);
            return;
        }
        recorder_ = host::openSink(path, {instance_->width(), instance_->height(), options_.fps, host::Background::Checker},
                                   &error);
        if (!recorder_) {
            log_.add(error);
            return;
        }
        recordingPath_ = path;
        log_.add("recording " + path + " (ProRes 4444 with alpha, one video frame per played frame)");
    }

    // A changed declaration of the effect file re-creates the effect (the library loaded again
    // reads the file anew), keeping the values of the parameters that still exist; a body the
    // plugin reloads by itself. False when not even the last good effect could be made again.
    bool followEffectFile()
    {
        // With no effect file there is nothing to follow. A Broken change only logs its message
        // and keeps the running effect. Changes other than Declaration need nothing here.
        if (!effectFile_)
            return true;
        std::string message;
        switch (effectFile_->look(secondsNow(), &message)) {
        case EffectFile::Change::Broken:
            log_.add(message);
            return true;
        case EffectFile::Change::Declaration:
            return recreateEffect();
        default:
            return true;
        }
    }

    bool recreateEffect()
    {
        // Parameters, values and size are copied first because swapEffect destroys the instance
        // they come from. If adopting or loading the new declaration fails, restore goes back to
        // the last good file and the swap is tried once more. Only when that also fails does the
        // caller end the session.
        const std::vector<host::ParamInfo> params = instance_->params();
        const std::vector<float> values = values_;
        const Size size = output();
        std::string error;
        if (effectFile_->adopt(&error) && swapEffect(params, values, size, &error)) {
            log_.add("re-created the effect of " + effectFile_->path() + " with its new declaration");
            return true;
        }
        log_.add(error + "\nthe new declaration's effect could not be made: the last good effect keeps running");
        error.clear();
        if (effectFile_->restore(&error) && swapEffect(params, values, size, &error))
            return true;
        log_.add(error);
        return false;
    }

    bool swapEffect(const std::vector<host::ParamInfo>& params, const std::vector<float>& values, Size size,
                    std::string* error)
    {
        // The recording ends and the instance is released while the library that made it is still
        // loaded; only then is the library unloaded and loaded again from the same path.
        if (recorder_)
            toggleRecording();
        if (instance_)
            instance_->release();
        instance_.reset();
        const std::string path = plugin_->path();
        plugin_->unload();
        auto library = host::PluginLibrary::load(path, error);
        if (!library)
            return false;
        plugin_ = std::move(library);
        instance_ = host::PluginInstance::create(*plugin_, size.width, size.height, error);
        if (!instance_)
            return false;
        if (!window_.fullScreen())
            fitWindowTo(size);  // the panel's height follows the controls
        // carriedValues pairs the old parameters and values with the new parameter list, and each
        // pair it returns is set on the new instance.
        for (const auto& [index, value] : carriedValues(params, values, instance_->params()))
            instance_->setParam(index, value);
        readValues();
        dirty_ = true;
        return true;
    }

    void meterFps(double now)
    {
        // The first reading is taken as it is; later ones move fps_ a tenth of the way. At 60 fps
        // with a 0.025 s gap (40 fps), fps_ becomes 60 + 0.1 × (40 − 60) = 58.
        if (lastShown_ > 0.0 && now > lastShown_)
            fps_ = fps_ <= 0.0 ? 1.0 / (now - lastShown_) : fps_ + kFpsSmoothing * (1.0 / (now - lastShown_) - fps_);
        lastShown_ = now;
    }

    // One script command; false with a message when it could not be done.
    bool run(const ScriptCommand& command, std::string* error)
    {
        using Kind = ScriptCommand::Kind;
        switch (command.kind) {
        case Kind::Set:
            setValue(command.param, command.value);
            // Re-read after each set so the panel in a later capture or hover shows what the
            // instance now reports.
            readValues();
            return true;
        case Kind::SetText:
            instance_->setText(command.param, command.text);
            readValues();
            dirty_ = true;
            return true;
        case Kind::Frames:
            // Each frame moves the clock one frame interval on. A closed window ends the loop
            // early without an error.
            for (int i = 0; i < command.count && !window_.closing(); ++i)
                if (!scriptedFrame(error))
                    return false;
            return true;
        case Kind::Output:
            // setOutput clears rendered_, so after a size line an output line needs another frames
            // line.
            if (!rendered_) {
                *error = "no frame at " + std::to_string(instance_->width()) + "x" + std::to_string(instance_->height()) +
                         " to write yet: a frames line comes first";
                return false;
            }
            return host::writeStillImage(command.text, instance_->readOutput(), false, error);
        case Kind::Window: {
            // Draws and reads back a fresh window frame without processing the plugin, so the
            // output shown is the last one processed.
            host::Image pixels;
            window_.beginFrame();
            show(&pixels);
            return host::writeStillImage(command.text, pixels, true, error);
        }
        case Kind::Size:
            // setOutput's result is not used: the check below compares the actual output with the
            // request, which catches a refused size. fitWindowTo then sizes the window around the
            // output, so the next followWindowSize keeps it.
            setOutput({command.width, command.height});
            if (!window_.fullScreen())
                fitWindowTo(output());
            if (output() != Size{command.width, command.height}) {
                *error = "the plugin did not take the size " + std::to_string(command.width) + "x" +
                         std::to_string(command.height);
                return false;
            }
            return true;
        case Kind::Key:
            applyKey(command.text);
            // In a script a right key renders its frame at once, since no loop would otherwise act
            // on stepRequested_.
            if (stepRequested_) {
                stepRequested_ = false;
                return scriptedFrame(error);
            }
            return true;
        case Kind::Hover:
            return hover(command.param, error);
        case Kind::Quit:
            // quit_ makes runScript stop before the next command; the window stays open until
            // runLive ends.
            quit_ = true;
            return true;
        }
        return true;
    }

    // The frame at the transport's time, shown; the clock then moves one frame on (so a script's
    // frames are sent the host times 0, 1/fps, 2/fps, ... as the renderer sends them). false when
    // the input has no frame to give (a camera that sends none).
    bool scriptedFrame(std::string* error)
    {
        // The same per-frame steps as runInteractive, except that the input is waited for. The
        // clock steps one frame only after a successful frame, so a failed frame leaves it where
        // it was.
        window_.beginFrame();
        for (const std::string& key : window_.takeKeys())
            applyKey(key);
        if (!followEffectFile()) {
            *error = "the effect file's effect could not be made again";
            return false;
        }
        followWindowSize();
        const bool processed = processFrame(true, /*waitForInput*/ true);
        meterFps(secondsNow());
        show();
        if (!processed) {
            *error = input_.error().empty() ? "no input frame" : input_.error();
            return false;
        }
        transport_.step();
        return true;
    }

    // The pointer over a parameter's control from the next frame on; one frame shows it.
    bool hover(unsigned param, std::string* error)
    {
        float x = 0.0f, y = 0.0f;
        // Row centres come from the panel's last draw, so one frame is drawn first when none is
        // known. In full screen the panel is not drawn, so the second lookup fails.
        if (!panel_.rowCentre(param, &x, &y)) {
            window_.beginFrame();
            show();  // the panel's rows are known once it was drawn
        }
        if (!panel_.rowCentre(param, &x, &y)) {
            *error = "the control is not in the window (full screen?)";
            return false;
        }
        // The window keeps this pointer for all later frames; the frame drawn here shows the
        // control's help.
        window_.setPointer(x, y);
        window_.beginFrame();
        show();
        return true;
    }

    std::unique_ptr<host::PluginLibrary>& plugin_;  // replaced when an effect file's declaration changes
    // Not owned; null when the plugin is not an effect file.
    EffectFile* effectFile_ = nullptr;
    LiveWindow& window_;
    LiveInput& input_;
    LiveLog& log_;
    // May be null; then no pass times are shown.
    const StderrTap* tap_;
    LiveOptions options_;
    Transport transport_;
    std::string stem_;
    Size screen_;
    Size windowAsked_;     // the window size the output was last decided for
    Size windowedOutput_;  // the output before full screen
    ControlPanel panel_;
    MessagePane messages_;
    OutputView view_;
    std::unique_ptr<host::PluginInstance> instance_;
    std::vector<float> values_;
    std::vector<std::string> texts_;
    // Event parameters to set back to 0 after the next process call.
    std::vector<unsigned> eventsToEnd_;
    // Non-null while recording; recordingPath_ names its file.
    std::unique_ptr<host::FrameSink> recorder_;
    std::string recordingPath_;
    // Set when a change needs a process call even while paused; processFrame clears it.
    bool dirty_ = true;
    // Set by the right key. It is taken by the next interactive pass, or at once by a script's key
    // line.
    bool stepRequested_ = false;
    bool quit_ = false;
    bool reportedFailure_ = false;
    bool rendered_ = false;  // a frame was processed at the output's size
    // secondsNow readings of the last process call and the last metered frame.
    double lastProcess_ = 0.0, lastShown_ = 0.0;
    double fps_ = 0.0, frameMs_ = 0.0;
};

// A camera comes before an input file; with neither, the built-in clip is used. Each input gets
// the output's starting size.
std::unique_ptr<LiveInput> openInput(const LiveOptions& o, int width, int height, std::string* error)
{
    if (!o.camera.empty())
        return openCameraInput(o.camera, width, height, error);
    if (!o.input.empty())
        return openFileInput(o.input, width, height, error);
    return openClipInput(width, height);
}

}  // namespace

// Order matters: the plugin library is loaded before the script is parsed, because the script is
// checked against its parameters. The input is opened next, then the window.
int runLive(const LiveOptions& options)
{
    LiveOptions o = options;
    o.width = o.width > 0 ? o.width : kDefaultWidth;
    o.height = o.height > 0 ? o.height : kDefaultHeight;
    // The plugin animates with the host time this window keeps (pause holds it), and reports its
    // pass timing, which the panel shows. Both are read when the plugin loads.
    host::setEnvironmentDefault("FX_DEMO_CLOCK", "1");
    host::setEnvironmentDefault("FX_PASS_TIMES", "1");
    std::unique_ptr<StderrTap> tap = StderrTap::start();

    std::string error;
    // An effect file runs in the live window's plugin library, which reads it.
    std::unique_ptr<EffectFile> effectFile;
    std::string library = o.plugin;
    // For an effect file, the library loaded is the effect-file library, which reads the file; the
    // EffectFile object watches it for changes.
    if (isEffectFile(o.plugin)) {
        effectFile = std::make_unique<EffectFile>();
        if (!effectFile->open(o.plugin, &error))
            return fail(error);
        library = effectFileLibrary();
    }
    auto plugin = host::PluginLibrary::load(library, &error);
    if (!plugin)
        return fail(error);
    std::vector<ScriptCommand> script;
    if (!o.script.empty()) {
        std::string text;
        if (!readTextFile(o.script, &text, &error))
            return fail(error, kUsageError);
        if (!parseScript(text, plugin->params(), &script, &error))
            return fail(o.script + ": " + error, kUsageError);
    }
    std::unique_ptr<LiveInput> input = openInput(o, o.width, o.height, &error);
    if (!input)
        return fail(error);

    // The inner scope runs session.stop while the window's context still exists. It then destroys
    // the session, log and window before the input is reset and the plugin unloaded.
    int result = kFailed;
    {
        const Size screen = LiveWindow::screenArea();
        const Size size = windowFor({o.width, o.height}, ControlPanel::heightFor(plugin->params().size()), screen);
        auto window = LiveWindow::open(size.width, size.height, "ffgl-render live: " + plugin->info().name, &error);
        if (!window)
            return fail(error);
        LiveLog log;
        log.catchPluginMessages();
        // plugin is passed by reference so the session can replace it when an effect is
        // re-created; the unload below acts on the library current at that point.
        Session session(plugin, *window, *input, log, tap.get(), o, screen);
        session.follow(effectFile.get());
        if (session.start(&error))
            result = o.script.empty() ? session.runInteractive() : session.runScript(script);
        else
            fail(error);
        session.stop();
    }
    input.reset();  // its ffmpeg writes to standard error too: gone before the tap closes
    if (plugin)
        plugin->unload();
    return result;
}

}  // namespace live
