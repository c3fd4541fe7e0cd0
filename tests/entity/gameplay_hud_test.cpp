// The rules' HUD panels and race timers, and the GPS arrow: its target,
// its turn toward the target, its position setting and its label.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "app/devtools/debug_draw_queue.h"
#include "entity/entity_render.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/entity_fixture.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/render_commands.h"
#include "support/log_capture.h"
#include "world/scene.h"

namespace vk2::ai::test {
namespace {

// One captured text draw. The text is an owned copy, so it stays readable after the observer call
// that delivered it has returned.
struct Printed {
    float x, y;
    std::string text;
    uint32_t colour;
};

// The observer set in SetUp captures nothing and can reach only static state, so the list lives
// here. It outlasts a test, which is why SetUp empties it, and tests that draw again clear it
// themselves.
std::vector<Printed>& Texts() {
    static std::vector<Printed> texts;
    return texts;
}

// Keeps copies of the GPS target messages in the order of delivery. The tests read the new
// target's handle from field a.
struct GpsMessages : BusListener {
    std::vector<BusMessage> seen;
    void OnMessage(const BusMessage& m) override {
        if (m.id == 50031) seen.push_back(m);
    }
};

class GameplayHudTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // Every entity the tests spawn uses "car", and the GPS arrow spawns from "Arrow". Both are
        // plain Crates.
        ASSERT_TRUE(LoadDefs("Def = { car = { class = 'Crate' }, Arrow = { class = 'Crate' } }"));
        logic = CreateGameLogic();
        rules = new GameplayRules();
        // Each UI call appends to one string, so comparing the log checks the order and the number
        // of calls as well as their arguments.
        ASSERT_TRUE(Run("UI = { log = '' }\n"
                        "function UI:TimerSet(t, v) self.log = self.log .. 'set ' .. t .. ' ' .. v .. ';' end\n"
                        "function UI:TimerReset(v) self.log = self.log .. 'reset ' .. v .. ';' end\n"));
        rend::InitRenderCommandLists();
        Texts().clear();
        // The length comes with the text, so exactly count characters are copied.
        DebugText::SetTextObserver([](float x, float y, const char* text, int count, uint32_t colour) {
            Texts().push_back({x, y, std::string(text, size_t(count)), colour});
        });
        // m_bus is set only when no bus existed and this fixture made one. TearDown uses that to
        // leave a bus made elsewhere alone.
        m_bus = GetMessageBus() ? nullptr : CreateMessageBus();
        // The id returned here is needed to enable, subscribe and later remove the listener.
        m_listener = GetMessageBus()->AddListener(&messages);
        GetMessageBus()->EnableListener(m_listener, true);
        GetMessageBus()->Subscribe(m_listener, 50031);
        // The expected pixel positions below rest on this screen size, such as the arrow label at
        // 0.9 * 768 + 30.
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
    }
    void TearDown() override {
        // A test's camera is a local of its body and is already gone here, so the published
        // pointer is cleared before anything else runs.
        rend::PublishActiveCamera(nullptr);
        // The listener has to leave while the bus still exists, since the next step may destroy
        // it.
        GetMessageBus()->RemoveListener(m_listener);
        if (m_bus) DestroyMessageBus();
        DebugText::SetTextObserver(nullptr);
        rend::ShutdownRenderCommandLists();
        // The fixture owns the rules and deletes them while the game logic still exists.
        delete rules;
        DestroyGameLogic();
        // Console variables outlive a test, so the mode and the arrow position go back to the
        // values other tests expect.
        cvars::sv_gameMode.SetInt(15);
        cvars::cl_gpsArrowPos.SetString("0.5 0.9 10");
        EntityTest::TearDown();
    }
    // A missing table or field reads as "?", which can't be confused with an empty log.
    std::string UiLog() {
        ScriptDict ui;
        if (!ScriptDict::GetGlobalTable(ui, "UI")) return "?";
        return ui.GetStringDefault("log", "?");
    }
    // Fills a slot directly instead of going through a join. Values follow from the arguments:
    // place 2 gives values[0] = 20, and slot 7 gives the colour 0xFF11223A, so each slot's colour
    // is its own.
    void AddRacer(int slot, int place, const char* name) {
        PlayerSlot& s = logic->playerSlots[slot];
        s.state = 4;
        s.kind = place;
        s.values[0] = 10.0f * float(place);
        s.name = name;
        s.colour = 0xFF112233u + uint32_t(slot);
        s.definitionName = "car";
    }
    // The message posted for the next frame reaches the listener.
    void DeliverPosted() { GetMessageBus()->DispatchQueued(); }

    GameLogic* logic = nullptr;
    GameplayRules* rules = nullptr;
    GpsMessages messages;
    MessageBus* m_bus = nullptr;
    int m_listener = -1;
};

// The table is 100 units high plus 10 a racer and sits at the bottom of the screen: three racers
// give 768 - 130 = 638, ten give 768 - 200 = 568. The rectangle starts 8 below the top and is 32
// plus 10 a racer high, so three racers end at 646 + 62 = 708.
TEST_F(GameplayHudTest, ScoreTableLayout) {
    const struct {
        int racers;
        float height, top, rectTop, rectBottom;
    } kCases[] = {
        {3, 768.0f, 638.0f, 646.0f, 708.0f},
        {3, 100.0f, 0.0f, 8.0f, 70.0f},  // a short screen starts at the top
        {10, 768.0f, 568.0f, 576.0f, 708.0f},
    };
    for (const auto& c : kCases) {
        const ScoreTableLayout l = GetScoreTableLayout(c.racers, c.height);
        EXPECT_EQ(l.top, c.top) << c.racers << " " << c.height;
        EXPECT_EQ(l.rectTop, c.rectTop);
        EXPECT_EQ(l.rectBottom, c.rectBottom);
    }
}

// The slots are filled out of order, 4, 0 and 7 with places 2, 3 and 1, so neither the slot order
// nor the order of adding gives the expected rows.
TEST_F(GameplayHudTest, ScoreTableListsRacersByPlace) {
    AddRacer(4, 2, "Bob");
    AddRacer(0, 3, "Me");
    AddRacer(7, 1, "Ann");
    // Only this racer has the flag, so only Ann's row ends in a plus sign.
    logic->playerSlots[7].flags[0] = 1;
    rules->SetGameMode(1);
    rules->DrawScoreTable();
    // Three heading lines and one row for each of the three racers. The count is asserted first
    // because the indexing below would otherwise run past the end.
    ASSERT_EQ(Texts().size(), 6u);
    EXPECT_EQ(Texts()[0].y, 648.0f);
    EXPECT_EQ(Texts()[0].text, "^0Gameplay Offroad_Race");
    EXPECT_EQ(Texts()[1].y, 658.0f);
    EXPECT_EQ(Texts()[2].y, 665.0f);
    // A row starts with the place and values[0], here 1 and 10. Rows follow each other 10 units
    // apart, from 675 to 695.
    EXPECT_EQ(Texts()[3].text, " 1 |   10  | 4 Ann car +");
    EXPECT_EQ(Texts()[3].y, 675.0f);
    // The colour belongs to the slot, 7, and not to the place, 1.
    EXPECT_EQ(Texts()[3].colour, 0xFF112233u + 7u);
    EXPECT_EQ(Texts()[4].text, " 2 |   20  | 4 Bob car -");
    EXPECT_EQ(Texts()[5].text, " 3 |   30  | 4 Me car -");
    EXPECT_EQ(Texts()[5].y, 695.0f);
    // No racer, no table.
    for (PlayerSlot& s : logic->playerSlots) s.state = 0;
    Texts().clear();
    rules->DrawScoreTable();
    EXPECT_TRUE(Texts().empty());
}

// The summary takes its mode from sv_gameMode; the rules' own SetGameMode is not called here. Four
// lines are common to the listed modes, and modes with a limit of their own add a fifth.
TEST_F(GameplayHudTest, LevelSummaryLinesPerMode) {
    const struct {
        int mode;
        size_t lines;
        const char* modeLine;
        const char* last;
    } kCases[] = {
        {15, 4, "^0Game Mode:    Mission_Script", "^0Vehicle clas: "},
        {0, 4, "^0Game Mode:    ", "^0Vehicle clas: "},
        {14, 5, "^0Game Mode:    Knockout_Race", "^0Knock time:   20"},
        {1, 5, "^0Game Mode:    Offroad_Race", "^0Lap count:    2"},
        {6, 5, "^0Game Mode:    Gate_Hunt", "^0Max gates:    30"},
        {13, 5, "^0Game Mode:    Time_Attack", "^0Max score:    75"},
    };
    for (const auto& c : kCases) {
        Texts().clear();
        cvars::sv_gameMode.SetInt(c.mode);
        rules->DrawLevelSummary();
        ASSERT_EQ(Texts().size(), c.lines) << c.mode;
        EXPECT_EQ(Texts()[0].x, 724.0f);
        EXPECT_EQ(Texts()[0].y, 678.0f);
        EXPECT_EQ(Texts()[0].text, "^0Level:        test_ai");
        EXPECT_EQ(Texts()[1].text, c.modeLine);
        EXPECT_EQ(Texts()[2].text, "^0Bots:         true");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Whatever follows the prefix on the last line is left open.
        EXPECT_EQ(Texts().back().text.rfind(c.last, 0), 0u) << Texts().back().text;
    }
}

// A timer of zero or more is shown and -1 ends it. The repeated updates after the end show that
// the reset goes out once and not every frame.
TEST_F(GameplayHudTest, RaceTimersSetAndResetOncePerView) {
    AddRacer(0, 1, "Me");
    AddRacer(1, 2, "Two");
    rules->SetGameMode(1);
    rules->SetRaceTimer(0, 5.0f);
    rules->UpdateClient();
    EXPECT_EQ(UiLog(), "set 5 0;");
    EXPECT_TRUE(rules->IsTimerShown(0));
    rules->SetRaceTimer(0, -1.0f);
    rules->UpdateClient();
    rules->UpdateClient();
    rules->UpdateClient();
    EXPECT_EQ(UiLog(), "set 5 0;reset 0;");
    // Split screen: view 1 resets only what it showed.
    logic->splitScreen = true;
    rules->UpdateClient();
    EXPECT_EQ(UiLog(), "set 5 0;reset 0;");
    // Slot 1's timer goes to view 1, so the log gains "set 2 1" and, after the end, a single
    // "reset 1".
    rules->SetRaceTimer(1, 2.0f);
    rules->UpdateClient();
    rules->SetRaceTimer(1, -1.0f);
    rules->UpdateClient();
    rules->UpdateClient();
    EXPECT_EQ(UiLog(), "set 5 0;reset 0;set 2 1;reset 1;");
    // A mode without timers calls nothing.
    rules->SetGameMode(3);
    rules->SetRaceTimer(0, 4.0f);
    rules->UpdateClient();
    EXPECT_EQ(UiLog(), "set 5 0;reset 0;set 2 1;reset 1;");
}

TEST_F(GameplayHudTest, OwnNicknameOnlyWhileSpectatingAnother) {
    EntitySceneHooks scene;
    // No renderer runs here, so the hook reports every entity as drawn and none loses its name for
    // being out of sight.
    scene.drawnThisFrame = [](uint16_t, uint32_t) { return true; };
    SetEntitySceneHooks(scene);
    DebugDraw::Set(&DebugDraw::Shared());
    rend::Camera camera;
    camera.SetHorizontalFov(90.0f);
    camera.position = Vec3(-20.0f, 0.0f, 0.0f);
    camera.target = Vec3(0.0f, 0.0f, 0.0f);
    rend::PublishActiveCamera(&camera);
    Crate* mine = Spawn("car", "MyCar");
    Crate* theirs = Spawn("car", "TheirCar");
    // Seen from 20 units away, an offset of 3 is about 8.5 degrees from the view axis, well inside
    // the 90-degree view.
    theirs->SetPosition(Vec3(0.0f, 0.0f, 3.0f));
    AddRacer(0, 1, "Me");
    AddRacer(2, 2, "Rival");
    logic->playerSlots[0].entity = mine->GetHandle();
    logic->playerSlots[2].entity = theirs->GetHandle();
    cvars::cl_showNickNames.SetInt(2);
    // Sets the per-slot visibility flag that is checked next. The player's own slot gets it too,
    // so the own name is held back later, in DrawHud.
    rules->UpdateNicknameVisibility();
    EXPECT_EQ(logic->playerSlots[0].flags[2], 1);
    // Each call clears the captured texts and draws once, so the result holds the names of a
    // single frame.
    auto names = [&] {
        Texts().clear();
        rules->DrawHud();
        std::vector<std::string> out;
        for (const Printed& p : Texts()) out.push_back(p.text);
        return out;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"Rival"});
    // Watching slot 2 means the player's own car is seen from outside, so its name now appears as
    // well.
    logic->spectatorTarget = 2;
    EXPECT_EQ(names(), (std::vector<std::string>{"Me", "Rival"}));
    // The visibility flags are not updated again, so it is the setting itself that hides the names
    // in DrawHud.
    cvars::cl_showNickNames.SetInt(0);
    EXPECT_TRUE(names().empty());
    cvars::cl_showNickNames.SetInt(1);
    // The draw queue and the scene hooks are global and TearDown doesn't reset them, so the test
    // does.
    DebugDraw::Set(nullptr);
    SetEntitySceneHooks(EntitySceneHooks{});
}

TEST_F(GameplayHudTest, ArrowTurnsAtTheRotationSpeed) {
    const float kDeg = 3.14159265f / 180.0f;
    // 135 degrees a second for 0.02 seconds is 2.7 degrees, here in radians.
    const float step = 135.0f * kDeg * 0.02f;
    Vec3 dir(0.0f, 0.0f, -1.0f);
    const Vec3 wanted(1.0f, 0.0f, 0.0f);
    const Vec3 first = TurnDirectionToward(dir, wanted, step);
    EXPECT_NEAR(std::acos(first.Dot(dir)) / kDeg, 2.7f, 1e-3f);
    int frames = 0;
    // After 33 steps 0.9 degrees remain, still too far for this threshold. Step 34 must therefore
    // stop at the wanted direction: a full 2.7 would overshoot by 1.8 degrees and fail the test
    // again. The frame limit ends the loop if the turn never arrives.
    while (dir.Dot(wanted) < 0.99999f && frames < 1000) {
        dir = TurnDirectionToward(dir, wanted, step);
        ++frames;
    }
    EXPECT_EQ(frames, 34);  // 90 / 2.7 frames of 0.02 s: about 0.67 s
    EXPECT_NEAR(float(frames) * 0.02f, 0.67f, 0.02f);
    // Parallel or opposite: no axis, the direction stays.
    const Vec3 back = TurnDirectionToward(wanted, wanted * -1.0f, step);
    EXPECT_EQ(back.x, 1.0f);
    const Vec3 same = TurnDirectionToward(wanted, wanted, step);
    // Equal directions have a zero cross product, and normalising that would give NaN.
    EXPECT_FALSE(std::isnan(same.x));
    EXPECT_EQ(same.x, 1.0f);
}

// Exactly three numbers are accepted. Too few, too many, words and null are all refused.
TEST_F(GameplayHudTest, ArrowPositionSetting) {
    float x = 0, y = 0, d = 0;
    EXPECT_TRUE(ParseGpsArrowPos("0.5 0.9 10", x, y, d));
    EXPECT_EQ(d, 10.0f);
    EXPECT_FALSE(ParseGpsArrowPos("0.5 0.9", x, y, d));
    EXPECT_FALSE(ParseGpsArrowPos("0.5 0.9 10 4", x, y, d));
    EXPECT_FALSE(ParseGpsArrowPos("a b c", x, y, d));
    EXPECT_FALSE(ParseGpsArrowPos(nullptr, x, y, d));
}

TEST_F(GameplayHudTest, TargetSpawnsTheArrowAndPostsEachChange) {
    Crate* target = Spawn("car", "Gate1");
    rules->SetGpsTarget(target);
    // The message is queued by SetGpsTarget, so it must be dispatched before the listener's count
    // means anything.
    DeliverPosted();
    BaseEntity* arrow = GetEntityByHandle(rules->GetGpsArrow());
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(rules->GetGpsTarget(), target->GetHandle());
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].a, target->GetHandle());
    // A second target keeps the arrow.
    Crate* other = Spawn("car", "Gate2");
    rules->SetGpsTarget(other);
    DeliverPosted();
    EXPECT_EQ(GetEntityByHandle(rules->GetGpsArrow()), arrow);
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[1].a, other->GetHandle());
    rules->SetGpsTarget(nullptr);
    DeliverPosted();
    // The removed arrow can still be asked for its state here, while the rules have already
    // dropped its handle.
    EXPECT_TRUE(arrow->IsRemoved());
    EXPECT_EQ(rules->GetGpsArrow(), kNoEntity);
    EXPECT_EQ(rules->GetGpsTarget(), kNoEntity);
    ASSERT_EQ(messages.seen.size(), 3u);
    // Clearing the target is a change too and is announced with kNoEntity.
    EXPECT_EQ(messages.seen[2].a, kNoEntity);
}

TEST_F(GameplayHudTest, FailedArrowSpawnKeepsTheTarget) {
    Crate* target = Spawn("car", "Gate1");
    rules->SetGpsTarget(target);
    DeliverPosted();
    // Clearing the target removes the working arrow, so the next target has to spawn a new one and
    // meets the bad definition name.
    rules->SetGpsTarget(nullptr);
    DeliverPosted();
    messages.seen.clear();
    rules->Settings().SetString("arrow_def", "NoSuchArrow");
    vk2::test::LogCapture log;
    rules->SetGpsTarget(target);
    DeliverPosted();
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Failed to spawn arrow"), 1);
    // The failed call leaves the previous target, which is none here, and posts nothing.
    EXPECT_EQ(rules->GetGpsTarget(), kNoEntity);
    EXPECT_TRUE(messages.seen.empty());
}

TEST_F(GameplayHudTest, DrawLabelsTheTargetAndResetsABadPosition) {
    rend::Camera camera;
    camera.SetHorizontalFov(90.0f);
    rend::PublishActiveCamera(&camera);
    Crate* me = Spawn("car", "MyCar");
    AddRacer(0, 1, "Me");
    logic->playerSlots[0].entity = me->GetHandle();
    Crate* rival = Spawn("car", "RivalCar");
    AddRacer(3, 2, "Rival");
    logic->playerSlots[3].entity = rival->GetHandle();
    // The test boxes reach one unit from their centres.
    rival->SetPosition(Vec3(0.0f, 0.0f, -30.0f));
    Crate* gate = Spawn("car", "Gate1");
    // The label measures to the target's box: 20 - 1 gives 19.0 for the gate, and 30 - 1 gives
    // 29.0 for the rival.
    gate->SetPosition(Vec3(20.0f, 0.0f, 0.0f));
    GameClock::delta = 0.02f;

    rules->SetGpsTarget(gate);
    // Two numbers instead of three. The draw call logs the error, writes the default back into the
    // setting and still draws the arrow in the same frame.
    cvars::cl_gpsArrowPos.SetString("0.5 0.9");
    vk2::test::LogCapture log;
    rules->DrawGpsArrow();
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Wrong cl_gpsArrowPos format '0.5 0.9', reset to default"), 1);
    EXPECT_STREQ(cvars::cl_gpsArrowPos.GetString(), "0.5 0.9 10");
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "Gate1 (19.0)");
    EXPECT_EQ(Texts()[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(Texts()[0].y, 0.9f * 768.0f + 30.0f);

    // A racer's vehicle carries the racer's name and colour.
    Texts().clear();
    rules->SetGpsTarget(rival);
    rules->DrawGpsArrow();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "Rival (29.0)");
    EXPECT_EQ(Texts()[0].colour, logic->playerSlots[3].colour);

    // Spectating another racer: no arrow.
    Texts().clear();
    logic->spectatorTarget = 3;
    rules->DrawGpsArrow();
    EXPECT_TRUE(Texts().empty());
    // -1 means nobody is being watched. Resetting it first makes the switched-off setting the only
    // reason left for an empty frame.
    logic->spectatorTarget = -1;
    cvars::cl_gpsArrow.SetInt(0);
    rules->DrawGpsArrow();
    EXPECT_TRUE(Texts().empty());
    cvars::cl_gpsArrow.SetInt(1);
}

TEST_F(GameplayHudTest, ATargetInTheNextWorldImageIsPointedAtThroughTheNearerOne) {
    rend::SceneState& scene = rend::GetSceneState();
    scene.worldBounds = {{-50, -50, -50}, {50, 50, 50}};
    // The wrap limits are derived from the bounds, so this must follow each change of them,
    // including the reset at the end.
    rend::Scene::SetWrapFromBounds();
    rend::Camera camera;
    camera.SetHorizontalFov(90.0f);
    camera.position = Vec3(-45.0f, 0.0f, 10.0f);
    camera.target = Vec3(-45.0f, 0.0f, 0.0f);
    rend::PublishActiveCamera(&camera);
    Crate* me = Spawn("car", "MyCar");
    me->SetPosition(Vec3(-45.0f, 0.0f, 0.0f));
    AddRacer(0, 1, "Me");
    logic->playerSlots[0].entity = me->GetHandle();
    Crate* gate = Spawn("car", "Gate1");
    gate->SetPosition(Vec3(45.0f, 0.0f, 0.0f));
    GameClock::delta = 0.02f;
    rules->SetGpsTarget(gate);
    // Across the edge it is 10 away (9 to its box), not 90; the arrow turns
    // toward -x.
    for (int frame = 0; frame < 40; ++frame) rules->DrawGpsArrow();
    ASSERT_FALSE(Texts().empty());
    // Every frame adds its own label, so the last entry belongs to the final frame.
    EXPECT_EQ(Texts().back().text, "Gate1 (9.0)");
    EXPECT_LT(rules->GetArrowDirection().x, -0.99f);
    scene.worldBounds = {};
    rend::Scene::SetWrapFromBounds();
}

}  // namespace
}  // namespace vk2::ai::test
