// bench_fields: the analysis stage alone (the plugin's fields::AnalysisFields, linked directly)
// on the host's context, as a ratio to a copy pass of the output size. The stage runs in every
// frame of the plugin whatever the effect does, so this is the floor under every figure of
// bench_frame.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchOptions.h"
#include "BenchSetup.h"
#include "BenchTiming.h"
#include "CopyPass.h"
#include "PixelProbe.h"
#include "ResultTable.h"
#include "fields/AnalysisFields.h"
#include "gpu/ScreenQuad.h"

namespace {

using bench::Size;

// ZedoDovo's fixed configuration: the framework's motion group and controls are present, the
// body leaves inertia to the framework and Studio 3D is composed in.
const fields::StageConfig kZedoDovoConfig{true, true, true, true};

struct Scenario {
    const char* label;
    void (*apply)(fields::FrameInputs& in);
};

const std::vector<Scenario> kScenarios = {
    {"defaults", [](fields::FrameInputs&) {}},
    {"Motion_Mode=Motion", [](fields::FrameInputs& in) { in.motionMode = 1.0f; }},
    {"Studio_3D=1", [](fields::FrameInputs& in) { in.studio3D = 1.0f; }},
};

const std::vector<Size> kDefaultSizes = {{1920, 1080}};
// Above this many output pixels the pipeline has the stage low-pass the inertia at field size.
constexpr long long kInertiaPrePixels = 4000000;
constexpr float kScopeFullFrame = 0.0f;  // the plugin's default Scope

fields::FrameInputs defaultInputs(const FFGLTextureStruct& input, const Size& size)
{
    fields::FrameInputs in;
    in.input = &input;
    in.viewport[2] = in.scaledWidth = size.width;
    in.viewport[3] = in.scaledHeight = size.height;
    in.scope = kScopeFullFrame;
    return in;
}

// Every field the main pass would read, one pixel each, so that no pass of the stage is skipped.
void consumeFields(const fields::AnalysisFields& stage, bench::TextureProbe& probe)
{
    for (GLuint field : {stage.physField(), stage.maskField(), stage.motionField(), stage.revealField(),
                         stage.inertiaField(), stage.effectiveInput(), stage.slopeField()})
        probe.consume(field);
}

bench::PairedTiming timeStage(const Scenario& scenario, bench::CopyPass& copy, const bench::FrameCounts& counts,
                              std::string* error)
{
    const Size size{copy.input().width(), copy.input().height()};
    const FFGLTextureStruct input = copy.inputRecord();
    fields::FrameInputs in = defaultInputs(input, size);
    scenario.apply(in);
    const bool inertiaPre = static_cast<long long>(size.width) * size.height > kInertiaPrePixels;
    const fields::FieldSize fieldSize = fields::fieldSizeFor(size.width, size.height);

    fields::AnalysisFields stage;
    ffglex::ScreenQuad quad;
    bench::TextureProbe probe;
    bench::PairedTiming timing;
    if (!quad.initialise() || !stage.buildLeadingPrograms(kZedoDovoConfig) ||
        !stage.buildTrailingPrograms(kZedoDovoConfig)) {
        *error = "the stage's programs do not build";
    } else {
        const auto stageFrame = [&](int frame) {
            in.hostTime = frame * bench::kHostFrameStep;
            if (!stage.ensureTargets(fieldSize, kZedoDovoConfig))
                return false;
            stage.run(in, kZedoDovoConfig, inertiaPre, quad);
            consumeFields(stage, probe);
            return true;
        };
        timing = bench::timePaired(counts, stageFrame, [&copy] { copy.drawFrame(); });
        if (!timing.ok)
            *error = "the field targets cannot be made";
    }
    probe.release();
    stage.release();
    quad.release();
    return timing;
}

void runSize(const Size& size, const bench::FrameCounts& counts)
{
    const std::string sizeText = bench::sizeLabel(size);
    bench::CopyPass copy;
    std::string error;
    if (copy.create(bench::inputFrame(size), &error)) {
        for (const Scenario& scenario : kScenarios) {
            const bench::PairedTiming timing = timeStage(scenario, copy, counts, &error);
            if (timing.ok)
                bench::printTableRow(sizeText, scenario.label, timing);
            else
                bench::printFailedRow(sizeText, scenario.label, error);
        }
    } else {
        bench::printFailedRow(sizeText, "copy pass", error);
    }
    copy.release();
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::Start start = bench::startBenchmark("bench_fields", argc, argv, bench::Options{kDefaultSizes, 0, 0, {}});
    if (!start.context)
        return start.exitCode;
    const bench::Options& options = start.options;
    std::printf("analysis stage (fields::AnalysisFields) on its own\n\n");
    bench::printTableHeader("fields");
    for (const Size& size : options.sizes)
        runSize(size, bench::frameCountsFor(options, size));
    bench::printCountsFooter(options);
    return 0;
}
