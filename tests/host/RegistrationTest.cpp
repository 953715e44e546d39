// What the plugin tells a host at load time: its registration record and its 22 parameters, read
// through plugMain only.
#include <cstring>

#include "HostTestSupport.h"
#include "support/ZedoDovoParameters.h"

namespace hosttest {
namespace {

using host::ParamInfo;

using zdtest::ExpectedParam;
const auto& expectedParams = zdtest::zedoDovoParameters;

class RegistrationTest : public PluginTest {};

TEST_F(RegistrationTest, RecordIdentifiesTheEffect)
{
    const host::PluginInfo& info = plugin().info();
    EXPECT_EQ(info.name, "Rudo ZedoDovo");
    EXPECT_EQ(info.id, "KQ36");
    EXPECT_EQ(info.apiMajor, 2u);
    EXPECT_EQ(info.apiMinor, 1u);
    EXPECT_EQ(info.type, ffgl::FF_EFFECT);
    EXPECT_EQ(info.versionMajor, 1u);
    EXPECT_EQ(info.versionMinor, 0u);
    EXPECT_EQ(info.minInputs, 1u);
    EXPECT_EQ(info.maxInputs, 1u);
    EXPECT_TRUE(plugin().hasLogCallback());
}

TEST_F(RegistrationTest, ParametersMatchTheTableInOrder)
{
    host::PluginInstance* instance = makeInstance(16, 16);  // display names are per instance
    ASSERT_TRUE(instance);
    const std::vector<ParamInfo>& params = instance->params();
    ASSERT_EQ(params.size(), expectedParams().size());
    for (size_t i = 0; i < params.size(); ++i) {
        const ExpectedParam& want = expectedParams()[i];
        const ParamInfo& got = params[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.displayName, want.displayName);
        EXPECT_EQ(got.type, want.type);
        EXPECT_FLOAT_EQ(got.defaultValue, want.defaultValue);  // code 6: float bits, options by index
        EXPECT_FLOAT_EQ(got.minimum, want.minimum);
        EXPECT_FLOAT_EQ(got.maximum, want.maximum);
        ASSERT_EQ(got.optionLabels.size(), want.options.size());
        for (size_t e = 0; e < want.options.size(); ++e) {
            EXPECT_EQ(got.optionLabels[e], want.options[e]);
            EXPECT_FLOAT_EQ(got.optionValues[e], static_cast<float>(e));
        }
    }
}

// A host that reads the 16-byte name field must find the terminator inside it.
// Units and help come through our own code (ffgl/ParamNotes.h), for the framework's parameters
// as for the effect's.
TEST_F(RegistrationTest, EveryParameterCarriesItsHelpAndUnitsWhereTheyExist)
{
    const std::vector<ParamInfo>& params = plugin().params();
    ASSERT_EQ(params.size(), expectedParams().size());
    for (const ParamInfo& p : params)
        EXPECT_FALSE(p.help.empty()) << p.name;
    EXPECT_EQ(plugin().findParam("Rate")->unit, "ticks per second");
    EXPECT_EQ(plugin().findParam("Block")->unit, "x picture height");
    EXPECT_EQ(plugin().findParam("Amount")->unit, "");
    EXPECT_NE(plugin().findParam("Render_Scale")->help.find("Auto"), std::string::npos);
}

TEST_F(RegistrationTest, NamesAreTerminatedWithinSixteenBytes)
{
    for (FFUInt32 i = 0; i < expectedParams().size(); ++i) {
        const FFMixed name = plugin().call(ffgl::FF_GET_PARAMETER_NAME, host::mixedUInt(i));
        ASSERT_FALSE(host::isFailPointer(name)) << i;
        EXPECT_LT(strnlen(static_cast<const char*>(name.PointerValue), host::kParameterNameField),
                  host::kParameterNameField);
    }
}

// A new instance starts from the defaults, and code 9 reads back what code 8 set.
TEST_F(RegistrationTest, InstanceHoldsDefaultsAndSetValues)
{
    host::PluginInstance* instance = makeInstance(16, 16);
    ASSERT_TRUE(instance);
    for (const ExpectedParam& want : expectedParams()) {
        const ParamInfo* p = plugin().findParam(want.name);
        ASSERT_TRUE(p) << want.name;
        EXPECT_FLOAT_EQ(instance->param(p->index), want.defaultValue) << want.name;
    }
    const struct {
        const char* name;
        float value;
    } sets[] = {{"Amount", 0.75f}, {"Rate", 7.5f}, {"Inertia", 1.5f}, {"Material", 7.0f}, {"Scope", 1.0f}};
    for (const auto& s : sets) {
        ASSERT_TRUE(instance->setParam(s.name, s.value)) << s.name;
        EXPECT_FLOAT_EQ(instance->param(plugin().findParam(s.name)->index), s.value) << s.name;
    }
}

}  // namespace
}  // namespace hosttest

namespace hosttest {
namespace {

// Code 7: the value as text, whole and NUL-terminated; NULL for an index beyond the list.
TEST_F(RegistrationTest, DisplayTextShowsValuesAndOptionLabels)
{
    host::PluginInstance* instance = makeInstance(16, 16);
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->setParam("Material", 7.0f));
    ASSERT_TRUE(instance->setParam("Rate", 2.5f));
    auto display = [&](const char* name) {
        const FFMixed text = plugin().call(ffgl::FF_GET_PARAMETER_DISPLAY, host::mixedUInt(plugin().findParam(name)->index),
                                           instance->handle());
        EXPECT_FALSE(host::isFailPointer(text)) << name;
        const char* s = host::isFailPointer(text) ? "" : static_cast<const char*>(text.PointerValue);
        return std::string(s, strnlen(s, 64));
    };
    EXPECT_EQ(display("Material"), "Gas Fire");
    EXPECT_EQ(display("Rate"), "2.500");
    EXPECT_EQ(display("Mask_Source"), "Alpha (VekAlpha)") << "a label of 16 characters is shown whole";
    EXPECT_EQ(plugin().call(ffgl::FF_GET_PARAMETER_DISPLAY, host::mixedUInt(22), instance->handle()).PointerValue,
              nullptr);
}

}  // namespace
}  // namespace hosttest
