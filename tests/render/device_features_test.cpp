// The device features: detection, the rule file, the quality variables and
// the capabilities log with the acceptance of the adapter.
#include <cstring>
#include <string>
#include <fstream>
#include <sstream>

#include "render/render_fixture.h"

namespace vk2::rend::test {
namespace {

using FeaturesTest = RecordingDeviceFixture;

// Device creation in the fixture has already detected the features and set the variables, so this
// test only reads the result. Quality level 2 is what selects the values below.
TEST_F(FeaturesTest, ShaderModelThreeWithoutRulesGetsLevelTwo) {
    // The version is written as major times ten plus minor, so 30 is 3.0; the 2_a profile below
    // uses 21.
    EXPECT_EQ(GetDeviceFeatures().psVersion, 30u);
    EXPECT_EQ(GetDeviceFeatures().defaultQuality, 2u);
    EXPECT_STREQ(cvars::r_msaaMode.GetString(), "2xMSAA");
    // This number goes with the mode string: 1 beside 2xMSAA here, 0 beside "0" at level one.
    EXPECT_EQ(cvars::r_msaa.GetInt(), 1);
    EXPECT_EQ(cvars::r_anisoLevel.GetInt(), 4);
    EXPECT_EQ(cvars::g_drawShadows.GetInt(), 1);
    EXPECT_EQ(cvars::r_shadersQuality.GetInt(), 1);
    EXPECT_STREQ(cvars::r_psProfile.GetString(), "3_0");
    EXPECT_STREQ(cvars::r_vendor.GetString(), "UNKNOWN");
}

TEST_F(FeaturesTest, TwoAProfileGetsLevelOne) {
    DeviceIdentity id;
    DeviceFeatures f;
    f.ps20 = f.ps2a = f.ps14 = f.ps11 = 1;
    f.psVersion = 21;
    // The variables are global, so this call overwrites the level two values that the fixture's
    // device left in them.
    ApplyFeatureSettings(id, f);
    EXPECT_EQ(f.defaultQuality, 1u);
    EXPECT_STREQ(cvars::r_msaaMode.GetString(), "0");
    EXPECT_EQ(cvars::r_msaa.GetInt(), 0);
    EXPECT_STREQ(cvars::r_psProfile.GetString(), "2_a");
}

// One rule text, the adapter it is applied to and the expected outcome. The driver parts are in
// the order product, version, subversion, build, and an empty list means 0.0.0.0.
struct RuleCase {
    const char* text;
    uint32_t vendor, device;
    uint16_t driver[4];
    bool parses;
    uint32_t quality;
    uint8_t unsupported;
};

class RuleFileTest : public RecordingDeviceFixture, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleFileTest, AppliesMatchingRules) {
    const RuleCase& c = GetParam();
    DeviceIdentity id;
    id.vendorId = c.vendor;
    id.deviceId = c.device;
    id.product = c.driver[0];
    id.version = c.driver[1];
    id.subversion = c.driver[2];
    id.build = c.driver[3];
    DeviceFeatures f;
    Lexan lexer;
    ASSERT_TRUE(lexer.OpenMemory(uint32_t(std::strlen(c.text)), "DevicesFeatures.dat", c.text, kLexanDottedIntegers));
    EXPECT_EQ(ParseDevicesFeatures(lexer, id, f), c.parses) << c.text;
    // The features are checked even when the parse fails, because settings read before the bad
    // token stay in force.
    EXPECT_EQ(f.defaultQuality, c.quality) << c.text;
    EXPECT_EQ(f.unsupported, c.unsupported) << c.text;
}

// A condition guards the block in braces after it, and settings outside a block apply to any
// adapter. Ids may be decimal or hexadecimal, 4318 being 0x10DE, and a list is preceded by its
// length, as in 2 (4098 4318). A vendor of 4318 is above Vendor_id_max 4000, so that block is
// skipped. In the nested case Support undoes the NotSupport before it. The tests are named by
// position, so a case inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleFileTest,
    ::testing::Values(
        RuleCase{"Vendor_id 4318 { DefaultQuality 3 }", 0x10DE, 0, {}, true, 3, 0},
        RuleCase{"Vendor_id 0x10DE { DefaultQuality 3 }", 0x10DE, 0, {}, true, 3, 0},
        RuleCase{"Vendor_id 4098 { DefaultQuality 3 } DefaultQuality 2", 0x10DE, 0, {}, true, 2, 0},
        RuleCase{"Vendor_id 2 (4098 4318) { DefaultQuality 1 }", 0x10DE, 0, {}, true, 1, 0},
        RuleCase{"Vendor_id_max 4000 { NotSupport }", 0x10DE, 0, {}, true, 0, 0},
        RuleCase{"Device_id_min 100 { NotSupport { Support } }", 0, 200, {}, true, 0, 0},
        RuleCase{"Drivers_max 8.0.0.0 { NotSupport }", 0, 0, {7, 15, 10, 1}, true, 0, 0},
        RuleCase{"Drivers_max 8.15.10.1 { NotSupport }", 0, 0, {7, 15, 10, 1}, true, 0, 1},
        RuleCase{"Drivers 7.15.10.1 { DefaultQuality 3 }", 0, 0, {7, 15, 10, 1}, true, 3, 0},
        RuleCase{"Drivers_min 7.16.0.0 { DefaultQuality 3 }", 0, 0, {7, 15, 10, 1}, true, 0, 0},
        RuleCase{"Message \"old driver\" DefaultQuality 2", 0, 0, {}, true, 2, 0},
        // Malformed rules: a bad driver version or list ends the parse with
        // what was applied so far; an unknown word is skipped.
        RuleCase{"DefaultQuality 1 Drivers 7.15 { NotSupport } DefaultQuality 3", 0, 0, {}, false, 1, 0},
        RuleCase{"Vendor_id 2 (4098 { DefaultQuality 3 }", 0, 0, {}, false, 0, 0},
        RuleCase{"Bogus DefaultQuality 3", 0, 0, {}, true, 3, 0},
        RuleCase{"{ DefaultQuality 3", 0, 0, {}, false, 3, 0}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return "Rule" + std::to_string(info.index); });

TEST_F(FeaturesTest, RuleErrorsAreLogged) {
    // The unknown word is logged and skipped, so the parse goes on to the two-part driver version,
    // which is logged too and ends it. One text thus gives both messages, once each.
    const char* text = "Bogus Drivers 1.2 { }";
    Lexan lexer;
    ASSERT_TRUE(lexer.OpenMemory(uint32_t(std::strlen(text)), "rules", text, kLexanDottedIntegers));
    DeviceFeatures f;
    EXPECT_FALSE(ParseDevicesFeatures(lexer, DeviceIdentity{}, f));
    EXPECT_EQ(m_log.Count(uint32_t(LogLevel::ERROR), "Can't parse DeviceCompatibility file: can't analyze 'Bogus' token"), 1);
    EXPECT_EQ(m_log.Count(uint32_t(LogLevel::ERROR), "Can't parse DeviceCompatibility file: driver version has wrong format"), 1);
}

TEST_F(FeaturesTest, CappedPixelShaderIsRefused) {
    const char* text = "MaxPixelShader 20";
    Lexan lexer;
    ASSERT_TRUE(lexer.OpenMemory(uint32_t(std::strlen(text)), "rules", text, kLexanDottedIntegers));
    // The rules are applied to the device's own identity and features, not to local copies,
    // because the log writer below takes no arguments and judges that shared state.
    ParseDevicesFeatures(lexer, GetDeviceIdentity(), GetDeviceFeatures());
    EXPECT_EQ(GetDeviceFeatures().ps30, 0);
    EXPECT_EQ(GetDeviceFeatures().ps20, 1);
    // Writing the log also decides whether the adapter is accepted: with 3.0 capped away the
    // result is false, though 2.0 remains.
    EXPECT_FALSE(WriteDeviceCapsLog());
    EXPECT_EQ(m_log.Count(uint32_t(LogLevel::FATAL), "Device must support pixel shaders version 3.0 and above"), 1);
}

TEST_F(FeaturesTest, CapsLogLinesAndLineEnds) {
    ASSERT_TRUE(WriteDeviceCapsLog());
    // Opened as binary so that the carriage returns reach the comparison; text mode on Windows
    // would fold each pair into a single newline.
    std::ifstream in(TestFolder() + "/DeviceCaps.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // file begins.
    EXPECT_EQ(s.rfind("Description: Recording GPU\r\nDriver:      recording\r\nVendorId:    0\r\n", 0), 0u) << s;
    EXPECT_NE(s.find("Geometry instancing: supported\r\n"), std::string::npos);
    EXPECT_NE(s.find("Depth bias supported: yes\r\n"), std::string::npos);
    EXPECT_NE(s.find("\twrap: true\r\n"), std::string::npos);
    EXPECT_NE(s.find("MaxNpatchTessellationLevel: 0\r\n"), std::string::npos);
}

class VendorTest : public RecordingDeviceFixture, public ::testing::WithParamInterface<uint32_t> {
    void ConfigureAdapter(plat::RecordingGpuConfig& c) override {
        c.identity.vendorId = GetParam();
        // The same quality levels are reported for each vendor, which leaves the vendor id as the
        // only thing that can change the coverage modes.
        c.qualityLevels[4] = 5;
    }
};

TEST_P(VendorTest, VendorNameAndCoverageModes) {
    uint32_t vendor = GetParam();
    const char* name = vendor == 0x10DE ? "NVIDIA" : vendor == 0x1002 ? "ATI" : "UNKNOWN";
    EXPECT_STREQ(cvars::r_vendor.GetString(), name);
    // Both coverage bits are compared together, so a vendor must get the pair or neither; one bit
    // alone fails the test.
    uint32_t csaa = kAa8xCsaa | kAa16xCsaa;
    EXPECT_EQ(GetDeviceFeatures().windowedAaModes & csaa, vendor == 0x10DE ? csaa : 0u);
    EXPECT_NE(GetDeviceFeatures().windowedAaModes & kAa4xMsaa, 0u);
    EXPECT_EQ(GetDeviceFeatures().windowedAaModes & kAa6xMsaa, 0u);
}

// 0x8086 stands for the vendors without a name of their own, which are reported as UNKNOWN.
INSTANTIATE_TEST_SUITE_P(Vendors, VendorTest, ::testing::Values(0x8086u, 0x10DEu, 0x1002u));

// An adapter that reports pixel shaders 2.0 only. The fixture is told not to create the device
// during set-up, so the test can make the call itself and look at the failure.
class RefusedAdapterTest : public RecordingDeviceFixture {
    void ConfigureAdapter(plat::RecordingGpuConfig& c) override {
        c.caps.pixelShaderVersion = plat::kPixelShaderVersionTag | plat::GpuShaderVersion(2, 0);
    }
    bool CreateOnSetUp() const override { return false; }
};

TEST_F(RefusedAdapterTest, DeviceCreationFailsWithTheSystemsCode) {
    EXPECT_FALSE(CreateDevice(320, 240, false));
    // The refusal is also kept as the last result, so a caller that only got false can still find
    // the reason.
    EXPECT_EQ(DeviceLastResult(), kResultDeviceRefused);
    EXPECT_EQ(m_log.Count(uint32_t(LogLevel::FATAL), "Current d3d device not supported by the game"), 1);
}

}  // namespace
}  // namespace vk2::rend::test
