// What the plugin tells a host at load time: its registration record and its 22 parameters, read
// through plugMain only.
#include <cstring>

#include "HostTestSupport.h"

namespace hosttest {
namespace {

using host::ParamInfo;

struct ExpectedParam {
    const char* name;
    const char* displayName;
    FFUInt32 type;
    float minimum, maximum, defaultValue;
    std::vector<const char*> options;
};

constexpr FFUInt32 kRange = ffgl::FF_TYPE_STANDARD;
constexpr FFUInt32 kOption = ffgl::FF_TYPE_OPTION;

const std::vector<ExpectedParam>& expectedParams()
{
    static const std::vector<ExpectedParam> table = {
        {"Amount", "Amount", kRange, 0, 1, 0.25f, {}},
        {"Block", "Block", kRange, 0.01f, 0.3f, 0.05f, {}},
        {"Rate", "Rate", kRange, 0, 10, 2.0f, {}},
        {"Smear", "Smear", kRange, 0, 1, 0.5f, {}},
        {"Hue_Shift", "Hue Shift", kRange, 0, 1, 0.15f, {}},
        {"Volume_3D", "Volume 3D", kRange, 0, 1, 0.0f, {}},
        {"Mix", "Mix", kRange, 0, 1, 1.0f, {}},
        {"Motion_Mode", "Motion Mode", kOption, 0, 1, 0, {"No Motion", "Motion"}},
        {"Motion", "Motion", kRange, 0, 1, 1.0f, {}},
        {"Motion_Sens", "Motion Sens", kRange, 0, 1, 0.6f, {}},
        {"Motion_Decay", "Motion Decay", kRange, 0, 0.99f, 0.92f, {}},
        {"Studio_3D", "Studio 3D", kRange, 0, 1, 0.0f, {}},
        {"Debris", "Debris", kRange, 0, 1, 0.35f, {}},
        {"Collide", "Collide", kRange, 0, 1, 1.0f, {}},
        {"Ground", "Ground", kRange, 0, 1, 1.0f, {}},
        {"Material", "Material", kOption, 0, 11, 0,
         {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks",
          "Sand Dust", "Digital"}},
        {"Edge_Smooth", "Edge Smooth", kRange, 0, 1, 0.8f, {}},
        {"Inertia", "Inertia", kRange, 0, 2, 1.0f, {}},
        {"Scope", "Scope", kOption, 0, 1, 0, {"Full Frame", "Person"}},
        {"Mask_Source", "Mask Source", kOption, 0, 1, 0, {"Alpha (VekAlpha)", "Luma Key"}},
        {"Luma_Key", "Luma Key", kRange, 0, 1, 0.12f, {}},
        {"Render_Scale", "Render Scale", kOption, 0, 3, 0, {"Auto", "Full", "75%", "50%"}},
    };
    return table;
}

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
