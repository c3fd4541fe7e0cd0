// The monster button (hits in its unrotated trigger box, the glow following
// its animations) and the generator (its four states, use, the pause out of
// view, its death and its work effect's joint).
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/particle_effect.h"
#include "level/generators.h"
#include "level/mechanism_fixture.h"
#include "level/mechanism_shared.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"

namespace vk2::ai::test {
namespace {

using Names = std::vector<std::string>;

// Effects of a backend of the test's: each set is its name; the systems
// note start, pause and stop, and the free-standing effects are listed.
std::vector<std::string>& Notes() {
    // One function-local list serves every NotingSystems object, so the notes outlast the systems
    // that wrote them. SetUp clears it, as otherwise notes of an earlier test would still be there
    // when a test reads the last one.
    static std::vector<std::string> notes;
    return notes;
}

// A note carries no effect name, so reading the last note is meaningful as long as a single effect
// plays in the test. Restart and Reset leave no note.
class NotingSystems : public ParticleSystems {
public:
    uint32_t GetSystemCount() const override { return 1; }
    uint32_t GetParticleCount() const override { return 0; }
    void Update(ParticleEffectInstance&, float, const Vec3&) override {}
    void Draw(const ParticleEffectInstance&) override {}
    void Teleport(const Matrix44&, const Matrix44&) override {}
    void SetTransform(const Matrix44&, const Matrix44&) override {}
    void StartEmitting() override { Notes().push_back("start"); }
    void PauseEmitting() override { Notes().push_back("pause"); }
    void StopEmitting() override { Notes().push_back("stop"); }
    void Restart() override {}
    void Reset() override {}
    // One number is written here and one is read back in Load, which keeps the two level in the
    // save stream. Load fails when that number can't be read.
    void Save(SaveGame& save) const override { save.WriteUInt(0); }
    bool Load(SaveGame& save) override {
        uint32_t n = 0;
        return save.ReadUInt(n);
    }
};

// An EffectSet is just a disguised pointer to the name's string here. Nothing in this class reads
// it as a real EffectSet; GetEffectName casts it back.
class NotingBackend : public ParticleBackend {
public:
    const EffectSet* FindEffect(const char* name) override {
        // The map holds the strings by unique_ptr, so a set's address stays valid while further
        // names are added, and asking twice for one name gives the same set. Null is replaced
        // before the lookup because a std::string can't be built from it.
        auto& slot = names[name ? name : ""];
        if (!slot) slot = std::make_unique<std::string>(name ? name : "");
        return reinterpret_cast<const EffectSet*>(slot.get());
    }
    const char* GetEffectName(const EffectSet* set) const override {
        return reinterpret_cast<const std::string*>(set)->c_str();
    }
    void GetEffectBounds(const EffectSet*, Vec3& lo, Vec3& hi) const override {
        lo = {-1, -1, -1};
        hi = {1, 1, 1};
    }
    // The backend keeps no pointer to the new systems, so freeing them is up to the caller.
    ParticleSystems* CreateSystems(const EffectSet*, const Matrix44&) override { return new NotingSystems; }
    void SpawnEffect(const Matrix44& m, const char* name, float distance) override {
        // Position and distance are cut to whole numbers to give text that is easy to compare:
        // "boom" at x = 7 with distance 100 becomes "boom@7,100". The cut goes toward zero, so an
        // x of 6.99 would read as 6.
        spawned.push_back(std::string(name) + "@" + std::to_string(int(m.GetTranslation().x)) + "," +
                          std::to_string(int(distance)));
    }
    std::map<std::string, std::unique_ptr<std::string>> names;
    std::vector<std::string> spawned;
};

// The backend and the camera are members whose addresses are handed to global state. Both must be
// taken back in TearDown, before the fixture object goes.
class ButtonGeneratorTest : public MechanismTest {
protected:
    void SetUp() override {
        MechanismTest::SetUp();
        Notes().clear();
        // Installed before the first entity spawns, so that a generator creating its work effect
        // during spawning gets it from this backend.
        SetParticleBackend(&m_backend);
        // Two bones: a root, and a child one unit above it that the defs reach as 'b1'. Each clip
        // lasts one second, so a local time in seconds is also the fraction played.
        AnimModel& m = MakeModel({{}, {0, {0, 1, 0}, {}}}, "machine");
        m.Add({.name = "idle", .activity = kActivityIdle, .length = 1.0f});
        m.Add({.name = "open", .activity = kActivityOpen, .length = 1.0f});
        m.Add({.name = "close", .activity = kActivityClose, .length = 1.0f});
        // The defs differ in what the tests need: 'wide_button' brings its own trigger box,
        // 'lost_joint' names a joint the model lacks, and 'plain_generator' has no work effect at
        // all.
        ASSERT_TRUE(Defs(R"(
            button = { class = 'MonsterButton', model = 'machine', damageable = true, health = 50 },
            wide_button = { class = 'MonsterButton', model = 'machine', trigger = Vec3(4, 2, 2),
                            trigger_pos = Vec3(0, 1, 0) },
            generator = { class = 'Generator', model = 'machine', work_effect = 'hum', effect_joint = 'b1',
                          death_effect = 'boom', death_sound = 'vd/tests/short', work_sound = 'vd/tests/loop',
                          damageable = true, health = 10, physics = { solid_type = 2, static = true } },
            lost_joint = { class = 'Generator', model = 'machine', work_effect = 'hum', effect_joint = 'nope' },
            plain_generator = { class = 'Generator', model = 'machine' },
        )"));
    }
    // The camera is withdrawn first, while the backend stays in place until the base fixture has
    // finished, so effects torn down there still have it.
    void TearDown() override {
        rend::PublishActiveCamera(nullptr);
        MechanismTest::TearDown();
        SetParticleBackend(nullptr);
    }
    // Follows the order of a level load: spawn, read the node's attributes, PostSpawn. The event
    // is wired last, so the counter hears what the button fires from then on.
    MonsterButton* Button(const char* def = "button", const std::map<std::string, std::string>& attributes = {}) {
        auto* b = SpawnAs<MonsterButton>(def, "button");
        EXPECT_NE(b, nullptr);
        EXPECT_TRUE(LoadNode(b, attributes));
        EXPECT_TRUE(b->PostSpawn());
        WireToCounter(b->m_activatedEvent, "OnActivated");
        return b;
    }
    // Even an empty attribute map goes through LoadNode, and that matters: loading sets fields
    // such as m_usable that a bare spawn leaves as constructed. A failed spawn gives nullptr.
    Generator* MakeGenerator(const std::map<std::string, std::string>& attributes, const char* def = "generator") {
        auto* g = SpawnAs<Generator>(def, "generator");
        EXPECT_NE(g, nullptr);
        if (!g) return nullptr;
        EXPECT_TRUE(LoadNode(g, attributes));
        EXPECT_TRUE(g->PostSpawn());
        WireToCounter(g->m_activateEvent, "OnActivate");
        WireToCounter(g->m_deactivateEvent, "OnDeactivate");
        return g;
    }
    // Five points of bullet damage at an exact point. That is small against a button's 50 health
    // but large enough to show if a press did cost health.
    void Hit(BaseEntity* e, const Vec3& point) {
        DamageInfo info;
        info.InitAtPoint(point, 5.0f, Counter(), Counter(), DamageType::kBullet);
        e->TakeDamage(info);
    }
    // The camera at a place, published as the scene's.
    void CameraAt(const Vec3& p) {
        // The published pointer is to the member itself, so a later call moves the camera that the
        // scene already looks through.
        m_camera.position = p;
        rend::PublishActiveCamera(&m_camera);
    }
    // Having no counter yet reads as having no events.
    Names Events() const { return m_counter ? m_counter->actions : Names{}; }

    NotingBackend m_backend;
    rend::Camera m_camera;
};

// Without a def entry the box reaches 0.5 from the button's position along each axis, faces
// included: the corner at 0.5, 0.5, 0.5 presses and 0.6 along x doesn't.
TEST_F(ButtonGeneratorTest, AHitInsideTheUnrotatedTriggerBoxPressesTheButton) {
    struct Case {
        Vec3 offset;
        bool presses;
    };
    const Case cases[] = {
        {{0.4f, 0, 0}, true},  {{0, -0.4f, 0}, true}, {{0, 0, 0.4f}, true}, {{0.5f, 0.5f, 0.5f}, true},
        {{0.6f, 0, 0}, false}, {{0, 0.6f, 0}, false}, {{0, 0, -0.6f}, false},
    };
    for (bool rotated : {false, true}) {
        for (const Case& c : cases) {
            MonsterButton* b = Button();
            b->SetPosition({3, 1, 2});
            // An eighth of a turn about y would show a box that turned along. In turned axes the
            // corner hit lies 0.707 out along one axis and would miss, while the hit at 0.6 along
            // x becomes about 0.424 on both and would press. The expected results are the same
            // with and without the turn.
            if (rotated) b->SetRotation(Quat::FromAxisAngle({0, 1, 0}, 0.785398f));
            // The counter is shared by all the rounds, so presses of earlier ones must be dropped
            // before counting.
            m_counter->actions.clear();
            Hit(b, b->GetPos() + c.offset);
            Deliver();
            EXPECT_EQ(m_counter->actions.size(), c.presses ? 1u : 0u)
                << c.offset.x << " " << c.offset.y << " " << c.offset.z << (rotated ? " rotated" : "");
            EXPECT_FLOAT_EQ(b->GetHealth(), 50.0f);  // a press leaves the health alone
            if (c.presses) {
                EXPECT_EQ(m_counter->lastActivator, Counter());
            }
            // The old button goes before the next round spawns another under the same name.
            b->Remove();
            Tick();
        }
    }
    // The def's box: 4 2 2 at 0 1 0.
    MonsterButton* wide = Button("wide_button");
    Vec3 lo, hi;
    // The def gives full sizes around a centre: 4 2 2 has half sizes 2 1 1, which around 0 1 0 run
    // from -2 0 -1 to 2 2 1.
    wide->GetTriggerBox(lo, hi);
    EXPECT_TRUE(Near(lo, {-2, 0, -1}));
    EXPECT_TRUE(Near(hi, {2, 2, 1}));
}

// Walks one button through the whole circle: pressed, closing, closed, opening, idle, and pressed
// again by an event.
TEST_F(ButtonGeneratorTest, TheGlowFollowsClosingAndOpening) {
    MonsterButton* b = Button();
    Hit(b, b->GetPos());
    Tick();
    EXPECT_TRUE(b->IsDisabled());
    EXPECT_EQ(b->GetCurrentActivity(), kActivityClose);
    Tick();  // CLOSE started: the glow follows from the next think
    std::vector<float> glow;
    // The limit of 40 samples ends the loop even if CLOSE were never left.
    while (b->GetCurrentActivity() == kActivityClose && glow.size() < 40) {
        glow.push_back(b->GetGlow());
        // The clip is one second long, so at 0.3 seconds the glow should be near 0.7, give or take
        // 0.051.
        EXPECT_NEAR(b->GetGlow(), 1.0f - b->GetLocalTime(), 0.051f);
        Tick();
    }
    // Guards the check below it, which an empty or very short list would pass without having seen
    // any fading.
    ASSERT_GT(glow.size(), 10u);
    for (size_t i = 1; i < glow.size(); ++i) EXPECT_LE(glow[i], glow[i - 1]);
    // Closed: hits and "ActivateAndClose" do nothing.
    m_counter->actions.clear();
    Hit(b, b->GetPos());
    // AcceptEvent returns true though the button is closed. The result tells that the event is
    // known, not that it pressed anything; the empty event list shows that.
    ASSERT_TRUE(b->AcceptEvent("ActivateAndClose", Counter(), nullptr, Variant{}));
    Deliver();
    EXPECT_TRUE(Events().empty());
    // "Open": the glow rises with OPEN, then IDLE loops and it is pressable.
    ASSERT_TRUE(b->AcceptEvent("Open", nullptr, nullptr, Variant{}));
    Tick();
    EXPECT_EQ(b->GetCurrentActivity(), kActivityOpen);
    // Below any real glow, so the first sample passes the comparison.
    float last = -1.0f;
    while (b->GetCurrentActivity() == kActivityOpen) {
        Tick();
        EXPECT_GE(b->GetGlow(), last);
        last = b->GetGlow();
    }
    // The last sample may fall just short of the clip's end, so a full 1 isn't demanded.
    EXPECT_GT(last, 0.85f);
    Tick();
    EXPECT_FALSE(b->IsDisabled());
    EXPECT_EQ(b->GetCurrentActivity(), kActivityIdle);
    // Open: "Open" does nothing; "ActivateAndClose" presses with its activator.
    ASSERT_TRUE(b->AcceptEvent("Open", nullptr, nullptr, Variant{}));
    Tick();
    EXPECT_EQ(b->GetCurrentActivity(), kActivityIdle);
    ASSERT_TRUE(b->AcceptEvent("ActivateAndClose", Counter(), nullptr, Variant{}));
    Tick();
    // The list was emptied while the button was closed, so this single entry also shows that
    // neither "Open" fired the output.
    EXPECT_EQ(Events(), Names{"OnActivated"});
    EXPECT_TRUE(b->IsDisabled());
}

// No tick runs in this test: the closed flag, the dark glow and the CLOSE activity must all be
// there as soon as loading is done.
TEST_F(ButtonGeneratorTest, AButtonStartingClosedShowsItsCloseEnd) {
    MonsterButton* b = Button("button", {{"start_closed", "1"}});
    EXPECT_TRUE(b->IsDisabled());
    EXPECT_FLOAT_EQ(b->GetGlow(), 0.0f);
    EXPECT_EQ(b->GetCurrentActivity(), kActivityClose);
    b->SetPinFlag(1);
    EXPECT_EQ(b->GetRenderInstance()->pinWord & (1u << 28), 1u << 28);
    // The same SetPinFlag(1) call must now leave bit 28 clear, so the bit depends on this field as
    // well as on the argument.
    b->m_needAlienViewGlow = false;
    b->SetPinFlag(1);
    EXPECT_EQ(b->GetRenderInstance()->pinWord & (1u << 28), 0u);
    // SetClosed changes the flag and the glow at once, without waiting for OPEN to play.
    b->SetClosed(false);
    EXPECT_FALSE(b->IsDisabled());
    EXPECT_FLOAT_EQ(b->GetGlow(), 1.0f);
}

TEST_F(ButtonGeneratorTest, AGeneratorLoadedActiveRunsWithoutActivatingAndUseTurnsItOff) {
    // Nothing is drawn in the tests, so nearness to the camera is what keeps the generator from
    // pausing.
    CameraAt({0, 0, 5});
    Generator* g = MakeGenerator({{"active", "1"}, {"usable", "1"}});
    Tick();
    EXPECT_EQ(g->CurrentStateId(), Generator::kStateActive);
    // Being loaded active is a starting condition, not a switch, so the output stays silent.
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(g->GetCurrentActivity(), kActivityIdle);
    EXPECT_FLOAT_EQ(g->GetGlow(), 2.0f);
    EXPECT_TRUE(g->HasFlag(EntityFlags::kUsable));
    // The use type changes with the state: 6 while running, 5 once it is off.
    EXPECT_EQ(g->GetUseableType(), 6);
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes().back(), "start");
    // Bits 26 and 27 form one field, 0 when active and 1 when inactive. Since 0 is a real value
    // here, the mask must cover both bits to show that the field is set.
    EXPECT_EQ(g->GetRenderInstance()->pinWord & (3u << 26), 0u);
    EXPECT_EQ(g->GetRenderInstance()->pinMask & (3u << 26), 3u << 26);

    // Use returns false although it takes effect, as the following tick shows, so its result can't
    // be read as "nothing happened".
    EXPECT_FALSE(g->Use(Counter(), nullptr, 0));
    Tick();
    EXPECT_EQ(Events(), Names{"OnDeactivate"});
    EXPECT_EQ(g->CurrentStateId(), Generator::kStateDeactivate);
    EXPECT_EQ(g->GetCurrentActivity(), kActivityClose);
    // It can't be used while shutting down; the flag comes back once it is inactive.
    EXPECT_FALSE(g->HasFlag(EntityFlags::kUsable));
    EXPECT_EQ(Notes().back(), "stop");
    // Shutting down plays the one-second CLOSE clip, so two seconds leave room to spare.
    ASSERT_TRUE(TickUntil([&] { return g->CurrentStateId() == Generator::kStateInactive; }, 2.0f));
    Tick();
    EXPECT_FLOAT_EQ(g->GetGlow(), 0.0f);
    EXPECT_TRUE(g->HasFlag(EntityFlags::kUsable));
    EXPECT_EQ(g->GetUseableType(), 5);
    EXPECT_EQ(g->GetRenderInstance()->pinWord & (3u << 26), 1u << 26);

    // On again: "OnActivate", OPEN with the glow rising to 2.
    ASSERT_TRUE(g->AcceptEvent("Activate", nullptr, nullptr, Variant{}));
    Tick();
    // The list wasn't cleared in between, so it shows the order of both switches and that neither
    // fired twice.
    EXPECT_EQ(Events(), (Names{"OnDeactivate", "OnActivate"}));
    EXPECT_EQ(g->GetCurrentActivity(), kActivityOpen);
    ASSERT_TRUE(TickUntil([&] { return g->CurrentStateId() == Generator::kStateActive; }, 2.0f));
    Tick();
    EXPECT_FLOAT_EQ(g->GetGlow(), 2.0f);
}

TEST_F(ButtonGeneratorTest, OutOfViewForThreeSecondsItPausesAndSeenAgainItResumes) {
    CameraAt({0, 0, 5});
    Generator* g = MakeGenerator({{"active", "1"}});
    Tick();
    ASSERT_EQ(g->GetCurrentActivity(), kActivityIdle);
    CameraAt({0, 0, 50});  // far, and nothing is drawn in the tests
    // The wait is measured from the moment the camera leaves, and the tolerance of 0.16 allows for
    // time moving in whole ticks.
    const float away = GameClock::gameTime;
    ASSERT_TRUE(TickUntil([&] { return g->GetCurrentActivity() == kActivityNone; }, 5.0f));
    EXPECT_NEAR(GameClock::gameTime - away, 3.0f, 0.16f);
    EXPECT_EQ(Notes().back(), "pause");
    // Staying away longer changes nothing; a paused generator doesn't wake by itself.
    Ticks(40);
    EXPECT_EQ(g->GetCurrentActivity(), kActivityNone);
    CameraAt({0, 0, 9.9f});
    Ticks(2);
    EXPECT_EQ(g->GetCurrentActivity(), kActivityIdle);
    EXPECT_EQ(Notes().back(), "start");
    // The pause stops the animation and the effect but leaves the state machine alone, so no
    // second activation is needed.
    EXPECT_EQ(g->CurrentStateId(), Generator::kStateActive);
}

TEST_F(ButtonGeneratorTest, UsableOnlyWithTheAttributeAndKilledItShutsDown) {
    CameraAt({0, 0, 5});
    Generator* g = MakeGenerator({{"active", "1"}});
    Tick();
    EXPECT_FALSE(g->m_usable);  // absent: the level file's false wins over the constructor's true
    EXPECT_FALSE(g->HasFlag(EntityFlags::kUsable));
    // Moved off the origin so that the recorded death effect proves it was spawned at the
    // generator's place.
    g->SetPosition({7, 0, 0});
    DamageInfo info;
    // 20 damage against the def's 10 health kills in one hit.
    info.Init(Counter(), Counter(), 20.0f, DamageType::kBullet);
    g->TakeDamage(info);
    EXPECT_TRUE(g->HasFlag(EntityFlags::kDead));
    // Read before any tick, so the effect must come from within TakeDamage. The shutdown itself
    // and its output follow with the next tick.
    EXPECT_EQ(m_backend.spawned, Names{"boom@7,100"});
    Tick();
    EXPECT_EQ(Events(), Names{"OnDeactivate"});
    ASSERT_TRUE(TickUntil([&] { return g->CurrentStateId() == Generator::kStateInactive; }, 2.0f));
    // Dead, "Activate" brings nothing back.
    ASSERT_TRUE(g->AcceptEvent("Activate", nullptr, nullptr, Variant{}));
    Ticks(10);
    EXPECT_EQ(g->CurrentStateId(), Generator::kStateInactive);
    EXPECT_EQ(Events(), Names{"OnDeactivate"});
    // An empty Variant is enough to switch the field on, even on a dead generator.
    ASSERT_TRUE(g->AcceptEvent("SetUsable", nullptr, nullptr, Variant{}));
    EXPECT_TRUE(g->m_usable);
}

TEST_F(ButtonGeneratorTest, TheWorkEffectSitsOnItsJointOrOnBoneZeroWithAnError) {
    Generator* g = MakeGenerator({});
    EntityContainer* c = GetEntityContainer();
    // The generator keeps a handle, not a pointer, so the effect has to be looked up in the
    // container.
    BaseEntity* fx = c->GetEntity(g->m_workEffect);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetParentHandle(), g->GetHandle());
    EXPECT_EQ(fx->GetBoneIndex(), 1);
    EXPECT_EQ(g->CurrentStateId(), Generator::kStateInactive);

    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // Neither LoadNode nor PostSpawn is called, so both the error and the effect come from
    // spawning alone. The missing joint costs the effect its place but not its existence.
    auto* lost = SpawnAs<Generator>("lost_joint", "lost");
    ASSERT_TRUE(log.Has(LogLevel::ERROR, "'lost_joint': joint 'nope' not found! effect will be in center!"));
    BaseEntity* lostFx = c->GetEntity(lost->m_workEffect);
    ASSERT_NE(lostFx, nullptr);
    EXPECT_EQ(lostFx->GetBoneIndex(), 0);

    // Spawned without a level node: PostSpawn starts it inactive.
    auto* plain = SpawnAs<Generator>("plain_generator", "plain");
    // Without a work effect in the def the handle stays empty, and PostSpawn must cope with that.
    EXPECT_EQ(plain->m_workEffect, kNoEntity);
    ASSERT_TRUE(plain->PostSpawn());
    EXPECT_EQ(plain->CurrentStateId(), Generator::kStateInactive);
}

TEST_F(ButtonGeneratorTest, ASavedGeneratorGoesOnInItsState) {
    CameraAt({0, 0, 5});
    Generator* g = MakeGenerator({{"active", "1"}, {"usable", "true"}});
    Tick();
    auto* copy = SpawnAs<Generator>("generator", "copy");
    // The copy is neither loaded nor post-spawned, so its state can only come from the saved data.
    // The effect handle is restored as it was, replacing the one the copy got when it spawned.
    CopyRuntime(g, copy);
    EXPECT_TRUE(copy->m_active);
    EXPECT_TRUE(copy->m_usable);
    EXPECT_EQ(copy->CurrentStateId(), Generator::kStateActive);
    EXPECT_EQ(copy->m_workEffect, g->m_workEffect);
}

}  // namespace
}  // namespace vk2::ai::test
