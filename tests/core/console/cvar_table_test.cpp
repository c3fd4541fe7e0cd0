/*
 * Checks the table of static console variables against a separately kept list of expected rows,
 * then the lookup, the hooks and the building of the registry. Most tests use the one registry of
 * the process through the StaticCVars fixture, whose registration may be repeated without effect.
 * Nothing resets the variables between tests, so a test that changes one has to put its default
 * back, because another test expects all of them at their defaults. The last two tests build small
 * registries of their own and leave the shared one alone.
 */
#include "core/console/cvar_table.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/text/string_util.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

// One row of the expected table. A null min or max stands for no bound, and flags holds one letter
// for each flag.
struct ExpectedCVar {
    const char* name;
    char type;
    const char* defaultText;
    const char* min;
    const char* max;
    const char* flags;
    bool hasCallback;
};

const ExpectedCVar kExpected[] = {
#include "cvar_table_rows.inc"
};

// Turns flag letters into bits, for example "AN" into 0x4 | 0x8 = 0xC. The bits are written out
// here and not taken from CVarFlags, so a changed constant is noticed. An unknown letter fails the
// test.
uint32_t FlagBits(const char* letters)
{
    uint32_t bits = 0;
    for (const char* p = letters; *p; ++p) {
        switch (*p) {
        case 'A': bits |= 0x4; break;
        case 'N': bits |= 0x8; break;
        case 'R': bits |= 0x20; break;
        case 'M': bits |= 0x1; break;
        default: ADD_FAILURE() << "flag letter " << *p;
        }
    }
    return bits;
}

// FLT_MAX stands in the rows as a word, which strtof cannot read.
float FloatBound(const char* text)
{
    if (std::strcmp(text, "FLT_MAX") == 0)
        return FLT_MAX;
    return std::strtof(text, nullptr);
}

CVarType TypeOf(char letter)
{
    switch (letter) {
    case 'i': return CVarType::Int;
    case 'f': return CVarType::Float;
    case 's': return CVarType::String;
    // Any other letter counts as a color, so a mistyped row shows up as a type mismatch unless the
    // variable really is one.
    default: return CVarType::Color;
    }
}

class StaticCVars : public ::testing::Test {
protected:
    void SetUp() override { RegisterStaticCVars(); }
};

TEST_F(StaticCVars, RegistryHoldsEveryRecordSortedIgnoringCase)
{
    // The engine's 607, and any a test program links of its own.
    EXPECT_EQ(kStaticCVarTableCount, 607);
    int count = CVarCount();
    ASSERT_GE(count, 607);
    // Strictly smaller also rules out two names that differ only in case.
    for (int i = 1; i < count; ++i)
        EXPECT_LT(StrCompareNoCase(CVarAt(i - 1)->Name(), CVarAt(i)->Name()), 0)
            << CVarAt(i - 1)->Name() << " / " << CVarAt(i)->Name();
    EXPECT_EQ(CVarAt(count), nullptr);
    // Registering again changes nothing.
    RegisterStaticCVars();
    EXPECT_EQ(CVarCount(), count);
}

TEST_F(StaticCVars, EveryRecordMatchesTheTable)
{
    // The loop only visits names in the list, so the size check is what notices a missing row.
    ASSERT_EQ(sizeof(kExpected) / sizeof(kExpected[0]), 607u);
    for (const ExpectedCVar& e : kExpected) {
        SCOPED_TRACE(e.name);
        CVar* v = FindCVar(e.name);
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(v->Name(), e.name);
        EXPECT_EQ(v->Type(), TypeOf(e.type));
        EXPECT_STREQ(v->DefaultText(), e.defaultText);
        EXPECT_STREQ(v->Description(), "");
        EXPECT_EQ(v->Flags(), FlagBits(e.flags));
        if (v->Type() == CVarType::Int) {
            EXPECT_EQ(v->MinInt(), e.min ? std::atoi(e.min) : INT32_MIN);
            EXPECT_EQ(v->MaxInt(), e.max ? std::atoi(e.max) : INT32_MAX);
        } else if (v->Type() == CVarType::Float) {
            EXPECT_EQ(v->MinFloat(), e.min ? FloatBound(e.min) : -FLT_MAX);
            EXPECT_EQ(v->MaxFloat(), e.max ? FloatBound(e.max) : FLT_MAX);
        }
        // A variable may carry its callback from the start or only name a hook that a subsystem
        // fills later. Until then its callback is null, so either one counts.
        bool hasCallback = v->ChangeCallback() != nullptr || GetCVarHook(v) != CVarHook::None;
        EXPECT_EQ(hasCallback, e.hasCallback);
    }
}

TEST_F(StaticCVars, StartValuesAreTheParsedDefaults)
{
    EXPECT_EQ(cvars::r_width.GetInt(), 1024);
    EXPECT_EQ(cvars::r_height.GetInt(), 768);
    EXPECT_EQ(cvars::net_gamePort.GetInt(), 14267);
    EXPECT_EQ(cvars::net_locatorPort.GetInt(), 14268);
    EXPECT_STREQ(cvars::cl_lastLanguage.GetString(), "ENGLISH");
    EXPECT_EQ(cvars::tm_enable.GetInt(), 1);
    EXPECT_EQ(cvars::sv_gameMode.GetInt(), 15);
    EXPECT_EQ(cvars::veh_brakeSquealSndFade.GetFloat(), 2.0f);
    // The bytes below the unused alpha are red 0xC8 = 200, green 0x96 = 150 and blue 0x82 = 130.
    EXPECT_EQ(cvars::g_sunFlareColor.GetUInt(), 0x00C89682u);
    EXPECT_STREQ(cvars::ui_pathToUiBase.GetString(), "UI\\Scripts\\UiBase.lua");
    EXPECT_STREQ(cvars::cl_levelName.GetString(), " ");

    // Every variable that nothing has changed reads as its default.
    for (const ExpectedCVar& e : kExpected)
        EXPECT_TRUE(FindCVar(e.name)->IsDefault()) << e.name;
}

TEST_F(StaticCVars, RangeAppliesToLaterChanges)
{
    // A number outside the range is accepted and moved to the nearest bound: 100 becomes 128, and
    // the call still returns true.
    EXPECT_TRUE(cvars::r_height.SetString("100"));
    EXPECT_EQ(cvars::r_height.GetInt(), 128);
    EXPECT_TRUE(cvars::r_height.SetString(cvars::r_height.DefaultText()));
    EXPECT_EQ(cvars::r_height.GetInt(), 768);
}

TEST_F(StaticCVars, LookupIgnoresCase)
{
    EXPECT_EQ(FindCVar("R_WIDTH"), &cvars::r_width);
    EXPECT_EQ(FindCVar("r_Width"), &cvars::r_width);
    EXPECT_EQ(FindCVar("DUMMYMENU"), &cvars::dummyMenu);
    EXPECT_EQ(FindCVar("r_widt"), nullptr);
    EXPECT_EQ(FindCVar(nullptr), nullptr);
    // A name that is not found gives the count, one past the last slot, and not a negative number.
    // CVarAt turns that slot into null.
    EXPECT_EQ(FindCVarSlot("no_such_variable"), CVarCount());
    EXPECT_EQ(CVarAt(FindCVarSlot("tm_enable")), &cvars::tm_enable);
}

int g_hookCalls = 0;
bool HookCallback(CVar*, uint32_t userData)
{
    // Adds the user data and not a fixed 1, so the totals also show that the value given at
    // installation arrives here.
    g_hookCalls += static_cast<int>(userData);
    return true;
}

TEST_F(StaticCVars, SubsystemInstallsItsHookOnEveryNamedVariable)
{
    g_hookCalls = 0;
    // Returns how many variables name this hook. The final true makes the callback run at once for
    // each of them, hence four calls before anything changes.
    EXPECT_EQ(InstallCVarHook(CVarHook::SunFlare, HookCallback, 1, true), 4);
    EXPECT_EQ(g_hookCalls, 4);
    EXPECT_EQ(cvars::g_sunFlareSize.ChangeCallback(), HookCallback);
    EXPECT_TRUE(cvars::g_sunFlareSize.SetFloat(50.0f));
    EXPECT_EQ(g_hookCalls, 5);
    // A null function removes the hook from the same four variables. It has to happen before the
    // default is restored, or that change would count as a sixth call.
    EXPECT_EQ(InstallCVarHook(CVarHook::SunFlare, nullptr), 4);
    cvars::g_sunFlareSize.SetString(cvars::g_sunFlareSize.DefaultText());
    EXPECT_EQ(g_hookCalls, 5);
    EXPECT_EQ(InstallCVarHook(CVarHook::None, HookCallback), 0);
}

// A set of records of our own, registered as the static list would be.
struct OwnRecords {
    // Each record has its own allocation, so the pointers in list stay valid when this vector
    // grows.
    std::vector<std::unique_ptr<CVar>> records;
    std::vector<CVar*> list;
    void Add(const char* name, const char* defaultText, CVarChangeFn fn = nullptr)
    {
        records.push_back(std::make_unique<CVar>(name, CVarType::Int, defaultText, 0, fn));
        list.push_back(records.back().get());
    }
};

std::vector<std::string> g_order;
bool RecordOrder(CVar* v, uint32_t)
{
    g_order.push_back(v->Name());
    return true;
}

TEST(CVarRegistry, CallbacksRunOnceInListOrderAndDuplicatesGo)
{
    OwnRecords own;
    own.Add("beta", "2", RecordOrder);
    own.Add("Alpha", "1", RecordOrder);
    own.Add("alpha", "9", RecordOrder);
    own.Add("gamma", "3");
    own.Add("ALPHA", "8", RecordOrder);
    g_order.clear();
    CVar* out[8];
    int n = BuildCVarRegistry(own.list.data(), static_cast<int>(own.list.size()), out, 8);
    // Callbacks run before duplicates are dropped: "alpha" and "ALPHA" are called too, although
    // neither ends up in the registry. The order is that of the list, not the sorted one.
    EXPECT_EQ(g_order, (std::vector<std::string>{"beta", "Alpha", "alpha", "ALPHA"}));
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(out[0]->Name(), "Alpha");  // the first of the equal names stays
    // The value 1 comes from the first record; the dropped ones would have given 9 or 8.
    EXPECT_EQ(out[0]->GetInt(), 1);
    EXPECT_STREQ(out[1]->Name(), "beta");
    EXPECT_STREQ(out[2]->Name(), "gamma");
    EXPECT_EQ(out[2]->GetInt(), 3);
}

TEST(CVarRegistry, RecordsPastTheCapacityAreRefusedWithAnError)
{
    OwnRecords own;
    std::vector<std::string> names;
    names.reserve(kMaxCVars + 1);
    // Runs up to and including kMaxCVars, one record too many. Adding 1000 keeps the names
    // distinct and of equal length.
    for (int i = 0; i <= kMaxCVars; ++i)
        names.push_back("v" + std::to_string(1000 + i));
    for (const std::string& name : names)
        own.Add(name.c_str(), "0");
    // The spare entries past the capacity start as null, so a write beyond the limit becomes
    // visible.
    std::vector<CVar*> out(kMaxCVars + 8, nullptr);
    test::LogCapture log;
    int n = BuildCVarRegistry(own.list.data(), static_cast<int>(own.list.size()), out.data(),
                              kMaxCVars);
    EXPECT_EQ(n, kMaxCVars);
    EXPECT_EQ(out[kMaxCVars], nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("640"), std::string::npos);
}

}  // namespace
}  // namespace vk2
