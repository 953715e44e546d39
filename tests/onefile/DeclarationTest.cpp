// The declaration of an effect written as one file: what a good one means, and a table of bad ones,
// each refused with the file, the line and a message a person understands. The build's check, the
// plugin and the live window all read declarations through this one parser.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "fx/Composition.h"
#include "fx/FXBase.h"
#include "glsl/Embedded.h"
#include "onefile/DeclaredEffect.h"
#include "onefile/EffectDeclaration.h"
#include "onefile/ProgramCheck.h"

namespace {

using onefile::EffectDeclaration;
using onefile::ParamDeclaration;
using onefile::parseEffectFile;

const char* const kBody = "void main()\n{\n    fragColor = ownPM();\n}\n";

// A file of the given header lines (the comment's first line is line 1), then the body.
std::string fileOf(const std::string& headerLines) { return headerLines + "\n" + kBody; }

TEST(Declaration, AGoodOneSaysEverythingTheCppRouteSays)
{
    std::string text;
    // ZD_SOURCE_DIR is pasted onto the path literal, so the example is read from the source tree,
    // not the build tree. ASSERT stops the test when the file can't be read, so an empty text
    // never reaches the parser.
    ASSERT_TRUE(onefile::readFile(ZD_SOURCE_DIR "/examples/timeslice/timeslice.glsl", text));
    const onefile::ParsedEffectFile parsed = parseEffectFile(text, "timeslice.glsl");
    // errorText() is streamed only when the assertion fails, so a refused example shows every
    // parser message.
    ASSERT_TRUE(parsed.ok()) << parsed.errorText();
    const EffectDeclaration& d = parsed.declaration;
    EXPECT_EQ(d.name, "Rudo TimeSlice");
    EXPECT_EQ(d.id, "KQ38");
    // Lines count from the file's opening comment line as 1. So the ID sits on the third line of
    // the example's header, and idLine records where it was found for later messages.
    EXPECT_EQ(d.idLine, 3);
    EXPECT_FALSE(d.description.empty());
    ASSERT_EQ(d.params.size(), 5u);
    const ParamDeclaration& mode = d.params[0];
    EXPECT_EQ(mode.kind, ParamDeclaration::Kind::Option);
    EXPECT_EQ(mode.options, (std::vector<std::string>{"Channels", "Bands", "Blocks"}));
    // An option parameter keeps its default as a float index into options. Here 0.0f means
    // "Channels".
    EXPECT_EQ(mode.defaultValue, 0.0f);
    // Each parameter remembers the line of its own entry, so problems found after parsing can
    // still point at it.
    EXPECT_EQ(mode.line, 7);
    const ParamDeclaration& delay = d.params[1];
    EXPECT_EQ(delay.kind, ParamDeclaration::Kind::Range);
    EXPECT_EQ(delay.minimum, 0.02f);
    EXPECT_EQ(delay.maximum, 0.5f);
    EXPECT_EQ(delay.defaultValue, 0.1f);
    EXPECT_EQ(delay.unit, "seconds");
    EXPECT_FALSE(delay.help.empty());
    EXPECT_TRUE(d.studio3D);
    EXPECT_EQ(d.autoMaterial, 7);  // Sparks
    EXPECT_EQ(d.mask, onefile::MaskPreset::FullFrame);
    EXPECT_EQ(d.temporal.echoCount, 4);
    EXPECT_EQ(d.temporal.history.scale, 0.5f);
    // The example sets no capture interval, so the parser must fill in the one fx::HistorySettings
    // starts with.
    EXPECT_EQ(d.temporal.history.captureInterval, fx::HistorySettings().captureInterval);
    // A header without "PRE" or "STATE" leaves both flags off.
    EXPECT_FALSE(d.temporal.pre);
    EXPECT_FALSE(d.temporal.state);
}

TEST(Declaration, LeftOutSettingsAreTheCppRoutesDefaults)
{
    const onefile::ParsedEffectFile parsed = parseEffectFile(fileOf(R"(/*{
    "NAME": "Plain", "ID": "PLN1",
    "INPUTS": [ { "NAME": "Amount" }, { "NAME": "Look", "TYPE": "long", "LABELS": ["A", "B"], "DEFAULT": 1 } ],
    "STATE": {}, "PRE": { "SIZE": [96, 1] }
}*/)"), "plain.glsl");
    ASSERT_TRUE(parsed.ok()) << parsed.errorText();
    const EffectDeclaration& d = parsed.declaration;
    // An "INPUTS" entry with only a "NAME" becomes a range of 0 to 1 with default 0.
    EXPECT_EQ(d.params[0].minimum, 0.0f);
    EXPECT_EQ(d.params[0].maximum, 1.0f);
    EXPECT_EQ(d.params[0].defaultValue, 0.0f);
    // For an option, "DEFAULT": 1 is the index, so "Look" starts on "B".
    EXPECT_EQ(d.params[1].defaultValue, 1.0f);
    EXPECT_FALSE(d.studio3D);
    EXPECT_EQ(d.autoMaterial, 0);
    // With no "MASK" key, the preset is PersonByAlpha.
    EXPECT_EQ(d.mask, onefile::MaskPreset::PersonByAlpha);
    // An empty "STATE" object still switches state on, taking the scale of fx::StateSettings and a
    // single iteration.
    EXPECT_TRUE(d.temporal.state);
    EXPECT_EQ(d.temporal.stateSettings.scale, fx::StateSettings().scale);
    EXPECT_EQ(d.temporal.stateSettings.iterations, 1);
    EXPECT_TRUE(d.temporal.pre);
    // "SIZE": [96, 1] fixes the pre-pass at 96 by 1. The pixel budget is left at the
    // fx::PreSettings value.
    EXPECT_EQ(d.temporal.preSettings.fixedWidth, 96);
    EXPECT_EQ(d.temporal.preSettings.fixedHeight, 1);
    EXPECT_EQ(d.temporal.preSettings.pixelBudget, fx::PreSettings().pixelBudget);
    // No "HISTORY" key means no echoes.
    EXPECT_EQ(d.temporal.echoCount, 0);
}

// One refused header: `what` names the case, `header` is the text placed before kBody, and `line`
// is the line the first error must point at.
struct BadHeader {
    const char* what;
    const char* header;
    int line;
    const char* says;  // part of the message
};

// gtest calls this to print a parameter, so a failing row shows its short name instead of a byte
// dump of the struct.
void PrintTo(const BadHeader& c, std::ostream* os) { *os << c.what; }

class BadHeaders : public ::testing::TestWithParam<BadHeader> {};

TEST_P(BadHeaders, FailWithTheFileTheLineAndWhy)
{
    const BadHeader& c = GetParam();
    const onefile::ParsedEffectFile parsed = parseEffectFile(fileOf(c.header), "effects/bad.glsl");
    ASSERT_FALSE(parsed.ok()) << c.what << " was accepted";
    // Only the first error is checked, against the row's expected line and message part.
    const onefile::DeclarationError& e = parsed.errors.front();
    EXPECT_EQ(e.file, "effects/bad.glsl");
    EXPECT_EQ(e.line, c.line) << e.message;
    EXPECT_NE(e.message.find(c.says), std::string::npos) << e.message;
    // rfind(prefix, 0) == 0 is a starts-with test. text() must begin with
    // "effects/bad.glsl:<line>: error: ", the form compilers and editors recognise.
    EXPECT_EQ(e.text().rfind("effects/bad.glsl:" + std::to_string(c.line) + ": error: ", 0), 0u) << e.text();
    // The JSON library's own exception wording must never leak into a message meant for a person.
    EXPECT_EQ(e.message.find("json.exception"), std::string::npos) << "library jargon: " << e.message;
}

// Line 1 is the comment's opening line in every case.
const BadHeader kBadHeaders[] = {
    {"no declaration", "void helper() {}", 1, "must open with its declaration"},
    {"comment never closed", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\" }", 1, "never closed"},
    {"comma before }", "/*{\n \"NAME\": \"X\",\n \"ID\": \"ABCD\",\n}*/", 4, "no comma before a closing"},
    {"comma missing", "/*{\n \"NAME\": \"X\"\n \"ID\": \"ABCD\"\n}*/", 3, "comma missing"},
    {"single quotes", "/*{\n \"NAME\": 'X',\n \"ID\": \"ABCD\"\n}*/", 2, "double quotes"},
    {"key twice", "/*{\n \"NAME\": \"X\",\n \"ID\": \"ABCD\",\n \"NAME\": \"Y\"\n}*/", 4, "appears twice"},
    {"not an object", "/*[ \"NAME\" ]*/", 1, "must be a JSON object"},
    {"unknown key, wrong case", "/*{\n \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"Description\": \"d\"\n}*/", 3,
     "did you mean \"DESCRIPTION\""},
    {"unknown key", "/*{\n \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"PASSES\": []\n}*/", 3, "unknown key \"PASSES\""},
    {"unknown parameter key",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"A\", \"LABEL\": \"Amount\" }\n] }*/", 2,
     "name comes from \"NAME\""},
    {"no ID", "/*{\n \"NAME\": \"X\"\n}*/", 1, "no \"ID\""},
    {"no NAME", "/*{\n \"ID\": \"ABCD\"\n}*/", 1, "no \"NAME\""},
    {"ID of three", "/*{\n \"NAME\": \"X\",\n \"ID\": \"ABC\"\n}*/", 3, "exactly four printable characters"},
    {"ID with a space", "/*{\n \"NAME\": \"X\",\n \"ID\": \"AB D\"\n}*/", 3, "exactly four printable characters"},
    {"ID a number", "/*{\n \"NAME\": \"X\",\n \"ID\": 1234\n}*/", 3, "\"ID\" must be a text in double quotes, not a number"},
    {"name too long", "/*{\n \"NAME\": \"Rudo Seventeen Ch\",\n \"ID\": \"ABCD\"\n}*/", 2, "at most 16"},
    {"minimum above maximum",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Size\",\n   \"MIN\": 2, \"MAX\": 1 }\n] }*/", 3,
     "\"MIN\" 2 is not below \"MAX\" 1"},
    {"default outside the range",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Size\", \"MIN\": 0, \"MAX\": 1,\n   \"DEFAULT\": 1.5 }\n] }*/",
     3, "outside its range 0 .. 1"},
    {"range value of the wrong type",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Size\", \"MAX\": \"10\" }\n] }*/", 2,
     "\"MAX\" must be a number, not a text"},
    {"default not an option",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Look\", \"TYPE\": \"long\", \"LABELS\": [\"Soft\", "
     "\"Hard\"],\n   \"DEFAULT\": \"Medium\" }\n] }*/",
     3, "\"Medium\" is not one of its labels \"Soft\", \"Hard\""},
    {"default index past the options",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Look\", \"TYPE\": \"long\", \"LABELS\": [\"Soft\", "
     "\"Hard\"], \"DEFAULT\": 2 }\n] }*/",
     2, "number from 0 to 1"},
    {"options without labels",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Look\", \"TYPE\": \"long\" }\n] }*/", 2,
     "without \"LABELS\""},
    {"values out of order",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Look\", \"TYPE\": \"long\", \"LABELS\": [\"A\", "
     "\"B\"],\n   \"VALUES\": [1, 2] }\n] }*/",
     3, "must be 0, 1, 2"},
    {"unknown type",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"On\", \"TYPE\": \"bool\" }\n] }*/", 2,
     "use \"float\""},
    {"two parameters of one name",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Size\" },\n { \"NAME\": \"Size\" }\n] }*/", 3,
     "two parameters are named \"Size\" (the first at line 2)"},
    {"a framework parameter's name",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Debris\" }\n] }*/", 2, "taken by the framework"},
    {"the motion group's name",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Motion_Sens\" }\n] }*/", 2, "taken by the framework"},
    {"a uniform's name", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"time\" }\n] }*/", 2,
     "already used in the effect's program"},
    {"not a GLSL name", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"Hue Shift\" }\n] }*/", 2,
     "must be a GLSL name"},
    {"help on two lines",
     "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\", \"INPUTS\": [\n { \"NAME\": \"A\",\n   \"HELP\": \"one\\ntwo\" }\n] }*/", 3,
     "must be one line"},
    {"unknown material", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"AUTO_MATERIAL\": \"Lava\" }*/", 2,
     "not a debris material; choose one of \"Fragment\""},
    {"unknown mask preset", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"MASK\": \"Person\" }*/", 2,
     "choose one of \"Person by Alpha\", \"Person by Luma Key\", \"Full Frame\""},
    {"Studio 3D as a number", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"STUDIO_3D\": 1 }*/", 2, "must be true or false"},
    {"five echoes", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"HISTORY\": { \"ECHOES\": 5 } }*/", 2, "must be 1 to 4"},
    {"echoes without a count", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"HISTORY\": { \"SCALE\": 0.5 } }*/", 2,
     "missing \"ECHOES\""},
    {"half an echo", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"HISTORY\": { \"ECHOES\": 2.5 } }*/", 2, "whole number"},
    {"no state passes", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"STATE\": { \"PASSES\": 0 } }*/", 2, "must be 1 to 64"},
    {"a pre-pass of no size", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"PRE\": { \"SCALE\": 0 } }*/", 2,
     "must be above 0 and at most 8"},
    {"a tiny pixel budget", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"PRE\": { \"BUDGET\": 100 } }*/", 2, "at least 4096"},
    {"unknown temporal key", "/*{ \"NAME\": \"X\", \"ID\": \"ABCD\",\n \"STATE\": { \"ITERATIONS\": 2 } }*/", 2,
     "unknown key \"ITERATIONS\" in \"STATE\""},
};

// ValuesIn runs FailWithTheFileTheLineAndWhy once for every row of kBadHeaders.
INSTANTIATE_TEST_SUITE_P(Table, BadHeaders, ::testing::ValuesIn(kBadHeaders));

TEST(Declaration, EveryProblemIsReportedInLineOrder)
{
    const onefile::ParsedEffectFile parsed = parseEffectFile(fileOf(R"(/*{
    "NAME": "X", "ID": "AB",
    "INPUTS": [ { "NAME": "Debris" } ],
    "MASK": "Nowhere"
}*/)"), "bad.glsl");
    ASSERT_EQ(parsed.errors.size(), 3u) << parsed.errorText();
    EXPECT_EQ(parsed.errors[0].line, 2);
    EXPECT_EQ(parsed.errors[1].line, 3);
    EXPECT_EQ(parsed.errors[2].line, 4);
}

// An FXBase effect with nothing of its own, for the framework's own names.
class Bare : public FXBase {
public:
    // With no parameters declared, every record the effect reports belongs to the framework.
    Bare() { SetupFX(std::string(kBody), 1, 0, 0); }
};

TEST(Declaration, KnowsEveryFrameworkParameterAndMaterialByTheFrameworksOwnNames)
{
    Bare bare;
    std::vector<std::string> names;
    const HostParamRecord* material = nullptr;
    // Walks every parameter in order, because the comparison below is order-sensitive.
    for (unsigned i = 0; i < bare.GetNumParams(); ++i) {
        names.push_back(bare.GetParamRecord(i)->name);
        if (names.back() == "Material")
            material = bare.GetParamRecord(i);
    }
    EXPECT_EQ(names, onefile::frameworkParameterNames());
    ASSERT_NE(material, nullptr);
    // The first two element names of "Material" are skipped. Only the rest must match the parser's
    // list of material presets, element for element.
    std::vector<std::string> presets(material->elementNames.begin() + 2, material->elementNames.end());
    EXPECT_EQ(presets, onefile::materialPresetNames());
}

TEST(Declaration, ReservesEveryUniformTheProgramDeclares)
{
    // Captures the third word of a declaration such as "uniform float time;", which gives "time".
    const std::regex uniform(R"(uniform\s+\w+\s+(\w+))");
    // Each text is copied into the loop variable, which stays alive while the regex iterator walks
    // it. Every captured uniform name must be refused as a parameter name.
    for (const std::string text : {std::string(glsl::fragment_header), std::string(glsl::prelude)})
        for (std::sregex_iterator m(text.begin(), text.end(), uniform), end; m != end; ++m)
            EXPECT_TRUE(onefile::isReservedName((*m)[1].str())) << (*m)[1].str();
    // "fxUV" is declared by neither scanned text but is still reserved. The composed program
    // renames the body's i_uv to it, as the last test shows.
    EXPECT_TRUE(onefile::isReservedName("fxUV"));
    // An ordinary parameter name must stay free, so the check cannot pass by reserving everything.
    EXPECT_FALSE(onefile::isReservedName("Amount"));
}

// The declaration is data: what it says (help texts included) changes nothing of the body's code.
TEST(Declaration, TheHeadersWordsAreNotTheBodysCode)
{
    // The description and help deliberately contain body identifiers (bodyVel, void main(), i_uv)
    // to prove composition rewrites only the code after the comment.
    const std::string text = R"(/*{
    "NAME": "Words", "ID": "WRD1",
    "DESCRIPTION": "Follows the body with inertia and bodyVel; its void main() draws it",
    "INPUTS": [ { "NAME": "Amount", "HELP": "i_uv stays i_uv here" } ]
}*/
void main()
{
    fragColor = srcPM(i_uv / maxUV) * Amount;
}
)";
    const onefile::ParsedEffectFile parsed = parseEffectFile(text, "words.glsl");
    ASSERT_TRUE(parsed.ok()) << parsed.errorText();
    onefile::DeclaredEffect effect(parsed.declaration, {"words.glsl", text.c_str()});
    // Generic inertia is expected on, even though the description mentions inertia and bodyVel.
    EXPECT_TRUE(effect.GenericInertia());
    const std::string& composed = effect.GetFragmentShader();
    // The description reaches the composed shader word for word, and its "void main()" is not
    // renamed.
    EXPECT_NE(composed.find("its void main() draws it"), std::string::npos);
    // In the body, main became fxMainVek and i_uv became fxUV. The literal fixes the exact line
    // breaks and indentation that must survive.
    EXPECT_NE(composed.find("void fxMainVek()\n{\n    fragColor = srcPM(fxUV / maxUV)"), std::string::npos);
    EXPECT_EQ(fx::codeStart(text), text.find("*/") + 2);
    EXPECT_EQ(fx::codeStart("#line 1\n" + text), text.find("*/") + 2 + 8);
    EXPECT_EQ(fx::codeStart("/* a plain comment */\nvoid main() {}"), 0u);
}

}  // namespace
