// The script methods of "Vehicle": a table of calls and what they answer,
// the slot and upgrade checks, and argument errors raised before any
// effect.
#include "vehicle_fixture.h"

namespace vk2::ai::test {
namespace {

class VehicleScriptTest : public VehicleWorldTest {
protected:
    // Puts one fresh vehicle before each test. A failed ASSERT in SetUp makes gtest skip the test
    // body, so the tests use m_car without checking it again.
    void SetUp() override {
        VehicleWorldTest::SetUp();
        AddDefs("Def.PathObject = { class = 'PathObject' }");
        m_car = SpawnVehicle("car");
        ASSERT_NE(m_car, nullptr);
        // The script lines in the tests address the vehicle as car, which depends on this call.
        Expose(m_car);
    }
    Vehicle* m_car = nullptr;
};

TEST_F(VehicleScriptTest, MethodCases) {
    m_container->SpawnEntityByDefName("PathObject", "road");
    // A wheel is given a name that the path calls look up. This tells an entity of the wrong class
    // apart from 'nobody', a name nothing has.
    m_container->SpawnEntityByDefName("wheel", "not_a_path");
    GameClock::gameTime = 10.0f;
    // The rows share one vehicle and run from top to bottom, so later rows build on earlier ones:
    // GetGadget(5) finds the wing that EquipGadget(5) mounted. Part slots count from 1 in scripts,
    // which is why 0 is refused, while upgrade slots run from 0 to 2.
    struct Case {
        const char* call;
        // The script's answer as text, with nil for no value. Rows of the form local _ = ...
        // return ... make a call first and then show the answer of a second expression.
        const char* shown;
        // It is searched for as a part of the logged line, so a fragment such as got '-1' is
        // enough.
        const char* message;  // an ERROR line it logs, or null for none
    } cases[] = {
        {"car:SetPathByName('')", "true", nullptr},
        {"car:SetPathByName('road')", "true", nullptr},
        {"car:SetPathByName('not_a_path')", "false", nullptr},
        {"car:SetPathByName('nobody')", "false", nullptr},
        {"car:RespawnOnTrack()", "false", nullptr},
        {"car:RespawnOnRoad()", "false", nullptr},
        {"car:DropToGround(Vec3(0,0,0), Vec3(1,1,1))", "false", nullptr},
        {"car:EquipGadget(0, 'wing')", "false", "Invalid vehicle slot 0"},
        {"car:EquipGadget(27, 'wing')", "false", "Invalid vehicle slot 27"},
        {"car:EquipGadget(5, 'wing')", "true", nullptr},
        {"car:EquipGadget(1, 'big_wheel')", "true", nullptr},
        {"car:GetGadget(5) ~= nil", "true", nullptr},
        {"car:GetGadget(6)", "nil", nullptr},
        {"car:GetGadget(27)", "nil", "Invalid vehicle slot 27"},
        {"car:WasGadgetPresented(5)", "true", nullptr},
        {"car:WasGadgetPresented(6)", "false", nullptr},
        {"car:WasGadgetPresented(0)", "false", "Invalid vehicle slot 0"},
        {"car:GetUpgrade(3)", "0", "Vehicle:GetUpgrade(): invalid slot; expected '0', '1' or '2', got '3'"},
        {"car:GetUpgrade(-1)", "0", "got '-1'"},
        {"car:GetUpgrade(0)", "0", nullptr},
        {"car:EquipUpgrade(1, 6)", "false", "Vehicle upgrade has grade in range [ 0, 5 ]. And got 6"},
        {"car:SetVehicleSkin('skin1')", "true", nullptr},
        {"car:SetVehicleSkin('skin9')", "false", "Vehicle 'car' dont have skin 'skin9'"},
        {"local _ = car:SetHandicapCoef(5) return car:GetBoostFuelMax()", "100", nullptr},
        {"car:GetBoostFuel()", "0", nullptr},
        {"car:GetBoostFuelMin()", "15", nullptr},
        {"car:IsBoostFuelEmpty()", "true", nullptr},
        {"car:IsBoostForbidden()", "false", nullptr},
        {"car:IsBoostActive()", "false", nullptr},
        {"car:IsFullBroken()", "false", nullptr},
        {"car:GetSpeed()", "0", nullptr},
        {"car:GetEngineRPM()", "1000", nullptr},
        {"car:GetEngineMaxRPM()", "8000", nullptr},
        {"car:GetEngineGear()", "0", nullptr},
        {"car:IsControlledByPlayer()", "false", nullptr},
        {"local _ = car:ControlByPlayer(true) return car:IsControlledByPlayer()", "true", nullptr},
        {"car:SetPathWithStartingPoint('road', 0)", "false", "paht 'road' have only 0 points, and requested 0"},
        {"car:SetPathWithStartingPoint('not_a_path', 0)", "false", "Wrong path name for SetPathWithStartingPoint()"},
        {"car:GetPosOnPath('road')", "0", nullptr},
        {"local _ = car:SetMotorSoundDef('NoMotor') return 1", "1", "failed to set motor sound from table 'NoMotor'!"},
    };
    for (const Case& c : cases) {
        // Without this, an error logged by one row would fail the next row that expects none.
        m_log.Clear();
        EXPECT_EQ(Show(c.call), c.shown) << c.call;
        if (c.message)
            EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, c.message)) << c.call << ": " << m_log.All();
        else
            EXPECT_TRUE(Errors().empty()) << c.call << ": " << m_log.All();
    }
    // The row passed 5 and the field holds 2, the upper limit. The next test passes 0.1 and finds
    // the lower limit, 0.5.
    EXPECT_FLOAT_EQ(m_car->handicapCoef, 2.0f);
    // Script slot 1 is index 0 in C++, so this is the part mounted by EquipGadget(1, 'big_wheel').
    EXPECT_STREQ(m_car->GetPart(0)->GetEntityDefName(), "big_wheel");
}

TEST_F(VehicleScriptTest, SettersStoreTheirFields) {
    // Timed effects are stored as end times, so the clock is fixed at 10 to make them exact: 3
    // seconds of invulnerability end at 13, 2 seconds of the damage factor at 12 and 4 seconds of
    // paralysis at 14.
    GameClock::gameTime = 10.0f;
    // The calls form one script and their order counts: EnableInvariability(true) comes before
    // FullyBreakVehicle(), and the vehicle is therefore not fully broken afterwards.
    ASSERT_TRUE(Run("car:SetHeadlight(true) car:EnableAi(true) car:Boost(true) car:EnableEngineSound(false)"
                    " car:SetTemporaryInvulnerability(3) car:SetDamageCoef(0.5, 2) car:Paralyze(4)"
                    " car:SetHandicapCoef(0.1) car:Alarm(true) car:DriveToGoalPoint(Vec3(1, 2, 3), false)"
                    " car:SetMaxSpeed(40) car:EnableInvariability(true) car:FullyBreakVehicle()"))
        << g_scriptServer.GetLastError();
    EXPECT_TRUE(m_car->m_headlight);
    EXPECT_TRUE(m_car->m_aiEnabled);
    EXPECT_TRUE(m_car->boostRequested);
    EXPECT_FALSE(m_car->engineSoundEnabled);
    EXPECT_FLOAT_EQ(m_car->invulnerableUntil, 13.0f);
    EXPECT_FLOAT_EQ(m_car->damageCoef, 0.5f);
    EXPECT_FLOAT_EQ(m_car->damageCoefUntil, 12.0f);
    EXPECT_FLOAT_EQ(m_car->paralyzeUntil, 14.0f);
    EXPECT_FLOAT_EQ(m_car->handicapCoef, 0.5f);
    EXPECT_TRUE(m_car->alarmOn);
    // This is the false given as the second argument of DriveToGoalPoint; the field is true on a
    // fresh vehicle, as the next test shows.
    EXPECT_FALSE(m_car->goalFlag);
    EXPECT_FALSE(m_car->fullyBroken);
    // A shorter paralysis keeps the longer end.
    ASSERT_TRUE(Run("car:Paralyze(1)"));
    EXPECT_FLOAT_EQ(m_car->paralyzeUntil, 14.0f);
    // Turning the AI off clears the inputs, unless the player drives.
    m_car->throttle = 1.0f;
    ASSERT_TRUE(Run("car:EnableAi(false)"));
    EXPECT_FLOAT_EQ(m_car->throttle, 0.0f);
    EXPECT_FALSE(m_car->boostRequested);
    // The same call is repeated with the player in control, and this time the throttle of 1 has to
    // survive it.
    m_car->SetControlledByPlayer(true);
    m_car->throttle = 1.0f;
    ASSERT_TRUE(Run("car:EnableAi(false)"));
    EXPECT_FLOAT_EQ(m_car->throttle, 1.0f);
    // Restore and DieAndBlow: the rules decide a vehicle's death; Killed
    // leaves it alive with at least 1 health.
    ASSERT_TRUE(Run("car:VisualRestore() car:DieAndBlow()"));
    EXPECT_FALSE(m_car->IsDead());
    EXPECT_GE(m_car->GetHealth(), 1.0f);
}

// Most rows mix a valid first argument with a wrong second one. Arguments have to be read and
// checked in full before the vehicle is changed, otherwise a refused call would leave half its
// effect behind.
TEST_F(VehicleScriptTest, AWrongArgumentTypeRaisesBeforeAnyEffect) {
    struct Case {
        const char* call;
    } cases[] = {
        {"car:EquipGadget(5, {})"},
        {"car:SetDamageCoef(0.25, {})"},
        {"car:DriveToGoalPoint('here', true)"},
        {"car:AttachFollowEffect(car)"},
        {"Vehicle_GetSpeed_on_a_table = car.GetSpeed({})"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.call);
        EXPECT_FALSE(error.empty()) << c.call;
    }
    // Index 4 is script slot 5, the slot named in the refused EquipGadget call.
    EXPECT_EQ(m_car->GetPart(4), nullptr);
    // The 0.25 was a valid number, yet it must not be stored because the argument after it was a
    // table.
    EXPECT_FLOAT_EQ(m_car->damageCoef, 1.0f);
    EXPECT_TRUE(m_car->goalFlag);
    EXPECT_FALSE(m_car->m_aiEnabled);
    // AttachFollowEffect was given the vehicle itself, which it does not accept, so no effect
    // handle is stored.
    EXPECT_EQ(m_car->followEffect, kNoEntity);
}

TEST_F(VehicleScriptTest, TheClassCarriesFortySevenMethods) {
    int n = 0;
    // The table has no stored length; an entry with a null name ends it. A method added to the
    // table or taken from it changes the expected count below.
    for (const ScriptMethod* m = VehicleScriptMethods(); m->name; ++m) ++n;
    EXPECT_EQ(n, 47);
    // Pointers are compared: the class record has to use this very table, not a copy of it.
    EXPECT_EQ(Vehicle::s_record->methods, VehicleScriptMethods());
}

}  // namespace
}  // namespace vk2::ai::test
