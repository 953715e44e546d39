// bench_temporal: the framework's temporal passes alone (fx::TemporalPasses, linked directly) with
// the settings and programs of the EchoTrail example, on the host's context, as a ratio to a copy
// pass of the output size. The analysis fields they read are made once before the timing; each
// timed frame runs history capture, pre-pass and state passes as the pipeline does, and reads one
// pixel of every target they wrote.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BenchOptions.h"
#include "BenchSetup.h"
#include "BenchTiming.h"
#include "CopyPass.h"
#include "DUZA_EchoTrail.h"
#include "PixelProbe.h"
#include "ResultTable.h"
#include "fields/AnalysisFields.h"
#include "fx/TemporalPasses.h"
#include "gpu/ScreenQuad.h"

namespace {

using bench::Size;

// An effect built as a plugin developer builds one; the benchmark borrows its settings, texts and
// parameter values.
class Example : public DUZA_EchoTrail {
public:
    void sendUniforms(ffglex::Shader& program, const Size& size)
    {
        currentViewport.width = static_cast<FFUInt32>(size.width);
        currentViewport.height = static_cast<FFUInt32>(size.height);
        SendUniforms(program);
    }
};

// A row: which of the example's passes run, and the echo clock.
struct Scenario {
    const char* label;
    bool history, pre, state;
    std::optional<float> delay;  // the Delay parameter; none: capture every frame
};

const std::vector<Scenario> kScenarios = {
    {"all three, Delay 0.15", true, true, true, 0.15f},
    {"all three, every frame", true, true, true, std::nullopt},  // the worst frame: a capture
    {"history, every frame", true, false, false, std::nullopt},
    {"pre-pass alone", false, true, false, 0.15f},
    {"pre-pass + state", false, true, true, 0.15f},
};

const std::vector<Size> kDefaultSizes = {{1920, 1080}};
// The example's fixed configuration: motion controls present, generic inertia on.
const fields::StageConfig kExampleConfig{true, true, true};

// The example's settings with the scenario's passes switched on; a capture on every frame when the
// scenario has no Delay.
void enable(fx::TemporalPasses& passes, const fx::TemporalSettings& example, const Scenario& scenario)
{
    if (scenario.pre)
        passes.enablePre(example.preSettings);
    if (scenario.state)
        passes.enableState(example.stateSettings);
    if (scenario.history) {
        fx::HistorySettings history = example.history;
        if (!scenario.delay)
            history.captureInterval = 0.0f;
        passes.enableHistory(example.echoCount, history);
    }
}

void consume(const fx::TemporalPasses& passes, bench::TextureProbe& probe)
{
    probe.consume(passes.pre().texture());
    probe.consume(passes.state().texture());
    probe.consume(passes.history().samplerTexture(0));
}

bench::PairedTiming timeScenario(Example& example, const Scenario& scenario, const fields::AnalysisFields& stage,
                                 const ffglex::ScreenQuad& quad, bench::CopyPass& copy,
                                 const bench::FrameCounts& counts, std::string* error)
{
    const Size size{copy.input().width(), copy.input().height()};
    fx::TemporalPasses passes;
    enable(passes, example.Temporal().settings(), scenario);
    bench::TextureProbe probe;
    bench::PairedTiming timing;
    if (!passes.buildPrograms(example.BuildFragmentText(example.StateText()),
                              example.BuildFragmentText(example.PrePassText()))) {
        *error = "the example's temporal programs do not build";
    } else {
        fx::TemporalFrame frame;
        frame.viewport[2] = frame.scaled.width = size.width;
        frame.viewport[3] = frame.scaled.height = size.height;
        frame.input = copy.input().name();
        frame.maskField = stage.maskField();
        frame.motionField = stage.motionField();
        frame.physField = stage.physField();
        frame.fieldTexelX = stage.fieldTexelX();
        frame.fieldTexelY = stage.fieldTexelY();
        frame.delay = scenario.delay;
        frame.hostUniforms = [&example, size](ffglex::Shader& program) { example.sendUniforms(program, size); };
        const auto stagesFrame = [&](int index) {
            frame.hostTime = index * bench::kHostFrameStep;
            passes.captureHistory(frame, quad);
            passes.runPrePass(frame, quad);
            passes.runStatePasses(frame, quad);
            consume(passes, probe);
            return true;
        };
        timing = bench::timePaired(counts, stagesFrame, [&copy] { copy.drawFrame(); });
    }
    probe.release();
    passes.release();
    return timing;
}

void runSize(Example& example, const Size& size, const bench::FrameCounts& counts)
{
    const std::string sizeText = bench::sizeLabel(size);
    bench::CopyPass copy;
    fields::AnalysisFields stage;
    ffglex::ScreenQuad quad;
    std::string error;
    if (!copy.create(bench::inputFrame(size), &error)) {
        bench::printFailedRow(sizeText, "copy pass", error);
    } else if (!quad.initialise() || !stage.buildLeadingPrograms(kExampleConfig) ||
               !stage.buildTrailingPrograms(kExampleConfig) ||
               !stage.ensureTargets(fields::fieldSizeFor(size.width, size.height), kExampleConfig)) {
        bench::printFailedRow(sizeText, "analysis fields", "cannot be made");
    } else {
        // The fields the passes read, made once: their cost is bench_fields' figure.
        const FFGLTextureStruct input = copy.inputRecord();
        fields::FrameInputs in;
        in.input = &input;
        in.viewport[2] = in.scaledWidth = size.width;
        in.viewport[3] = in.scaledHeight = size.height;
        stage.run(in, kExampleConfig, false, quad);
        for (const Scenario& scenario : kScenarios) {
            const bench::PairedTiming timing = timeScenario(example, scenario, stage, quad, copy, counts, &error);
            if (timing.ok)
                bench::printTableRow(sizeText, scenario.label, timing);
            else
                bench::printFailedRow(sizeText, scenario.label, error);
        }
    }
    stage.release();
    quad.release();
    copy.release();
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::Start start =
        bench::startBenchmark("bench_temporal", argc, argv, bench::Options{kDefaultSizes, 0, 0, {}});
    if (!start.context)
        return start.exitCode;
    const bench::Options& options = start.options;
    Example example;
    std::printf("temporal passes (fx::TemporalPasses) on their own, with the EchoTrail example's settings\n\n");
    bench::printTableHeader("passes");
    for (const Size& size : options.sizes)
        runSize(example, size, bench::frameCountsFor(options, size));
    bench::printCountsFooter(options);
    return 0;
}
