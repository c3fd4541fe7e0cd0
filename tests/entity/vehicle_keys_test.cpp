// The driving keys' console commands and the record each one writes.
#include <gtest/gtest.h>

#include "core/console/console_commands.h"
#include "entity/entity_fixture.h"
#include "entity/game_logic.h"
#include "entity/player_input.h"
#include "entity/vehicle_keys.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Runs console lines and checks the bits and steps they leave in the game logic's controller
// records. Bits stay in a record from one line to the next, so the order of the steps in a test
// matters. Run only expects the line to be accepted as a command; that holds even when the command
// refuses its argument or has no game logic, so effects are checked on the record or in the log.
// TearDown destroys the game logic before the base fixture is taken down.
class VehicleKeysTest : public EntityTest {
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        logic = CreateGameLogic();
        // A fatal failure in SetUp keeps the test body from running, so the tests use logic
        // without checking it.
        ASSERT_NE(logic, nullptr);
        RegisterVehicleKeyCommands();
        RegisterVehicleKeyCommands();  // a second call adds nothing
    }
    void TearDown() override
    {
        DestroyGameLogic();
        EntityTest::TearDown();
    }
    static void Run(const char* line) { EXPECT_TRUE(ExecuteCommandLine(line)) << line; }
    GameLogic* logic = nullptr;
};

TEST_F(VehicleKeysTest, RegisteredOnce)
{
    int found = 0;
    // Walking the whole list by index reveals a duplicate, which a lookup by name could hide.
    for (int i = 0; i < CommandCount(); ++i)
        if (ConsoleCommand* c = GetCommandByIndex(i))
            found += std::string(c->name) == "+veh_forward";
    EXPECT_EQ(found, 1);
}

TEST_F(VehicleKeysTest, HeldKeysAndTheLaterOfTwoOppositeKeys)
{
    PlayerInputRecord& r = logic->controllers[0];
    struct Step {
        const char* line;
        uint8_t keys;
    };
    // Each row starts from the bits the row before left. Pressing left sets kRightAfterLeft and
    // pressing right clears it, even while both are held; releasing either key leaves it alone, so
    // it is still set in the last row. Forward and back treat kForwardAfterBack the same way.
    const Step steps[] = {
        {"+veh_left", KeyBit::kLeft | KeyBit::kRightAfterLeft},
        {"+veh_right", KeyBit::kLeft | KeyBit::kRight},
        {"+veh_left", KeyBit::kLeft | KeyBit::kRight | KeyBit::kRightAfterLeft},
        {"-veh_left", KeyBit::kRight | KeyBit::kRightAfterLeft},
        {"-veh_right", KeyBit::kRightAfterLeft},
        {"+veh_back", KeyBit::kRightAfterLeft | KeyBit::kBack},
        {"+veh_forward", KeyBit::kRightAfterLeft | KeyBit::kBack | KeyBit::kForward | KeyBit::kForwardAfterBack},
        {"+veh_back", KeyBit::kRightAfterLeft | KeyBit::kBack | KeyBit::kForward},
        {"-veh_back", KeyBit::kRightAfterLeft | KeyBit::kForward},
        {"+veh_handbrake", KeyBit::kRightAfterLeft | KeyBit::kForward | KeyBit::kHeld6},
        {"-veh_handbrake", KeyBit::kRightAfterLeft | KeyBit::kForward},
    };
    for (const Step& s : steps) {
        Run(s.line);
        EXPECT_EQ(r.keyBits, s.keys) << s.line;
    }
    struct ButtonStep {
        const char* line;
        uint8_t buttons;
    };
    // Only the first element names its type; the list's element type is deduced from it.
    for (const ButtonStep& s : {ButtonStep{"+veh_horn", ButtonBit::kHeldSound},
                                {"+veh_boost", ButtonBit::kHeldSound | ButtonBit::kHeld2},
                                {"+veh_lookBack", ButtonBit::kHeldSound | ButtonBit::kHeld2 | ButtonBit::kLookBack},
                                {"-veh_horn", ButtonBit::kHeld2 | ButtonBit::kLookBack},
                                {"-veh_boost", ButtonBit::kLookBack},
                                {"-veh_lookBack", 0}}) {
        Run(s.line);
        EXPECT_EQ(r.buttonBits, s.buttons) << s.line;
    }
}

TEST_F(VehicleKeysTest, ActionsAndTabSteps)
{
    PlayerInputRecord& r = logic->controllers[0];
    Run("veh_headlight");
    EXPECT_EQ(r.actionBits, ActionBit::kToggleSwitch);
    Run("veh_repair");
    Run("veh_respawn");
    EXPECT_EQ(r.actionBits, ActionBit::kToggleSwitch | ActionBit::kRequestRespawn | ActionBit::kWantRespawn);
    Run("veh_tabNext");
    Run("veh_tabNext");
    Run("veh_tabPrev");
    EXPECT_EQ(r.wheelSteps, 1);
    // From 1, 200 steps back would reach -199; the count stops at -127 instead.
    for (int i = 0; i < 200; ++i)
        Run("veh_tabPrev");
    EXPECT_EQ(r.wheelSteps, -127);
}

TEST_F(VehicleKeysTest, WhichRecordTheKeysWrite)
{
    // One player: the local slot's record, whatever pad is named.
    logic->localSlot = 1;
    Run("+veh_forward 0");
    // Masked because a forward press also sets kForwardAfterBack, as the table of steps above
    // shows.
    EXPECT_EQ(logic->controllers[1].keyBits & KeyBit::kForward, KeyBit::kForward);
    EXPECT_EQ(logic->controllers[0].keyBits, 0);
    logic->controllers[1].keyBits = 0;

    // Split screen: the keyboard's record, or the named pad's.
    logic->localSlot = 0;
    logic->splitScreen = true;
    // The slots are set against localSlot: it names record 0, but a line without a pad number must
    // reach record 1, which has the keyboard.
    logic->controllers[0].source = kInputPad;
    logic->controllers[0].padIndex = 0;
    logic->controllers[1].source = kInputKeyboard;
    logic->controllers[1].padIndex = -1;
    Run("+veh_left");
    EXPECT_NE(logic->controllers[1].keyBits & KeyBit::kLeft, 0);
    Run("+veh_right 0");
    EXPECT_NE(logic->controllers[0].keyBits & KeyBit::kRight, 0);
    EXPECT_EQ(logic->controllers[1].keyBits & KeyBit::kRight, 0);

    // A bad pad number is refused with an error and writes nothing.
    vk2::test::LogCapture log;
    // Both records already hold bits from the presses above, so they are compared with a snapshot,
    // not with 0.
    const uint8_t before0 = logic->controllers[0].keyBits, before1 = logic->controllers[1].keyBits;
    Run("+veh_back 7");
    Run("+veh_back x");
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(logic->controllers[0].keyBits, before0);
    EXPECT_EQ(logic->controllers[1].keyBits, before1);

    // Without game logic the keys do nothing.
    DestroyGameLogic();
    logic = nullptr;
    Run("+veh_forward");
    // Puts game logic back for TearDown to destroy.
    logic = CreateGameLogic();
}

}  // namespace
}  // namespace vk2::ai::test
