// Hurt triggers (rhythm, who joins, the list's limits, saving, a hit that
// removes its victim) and clip volumes (groups, materials, rebuilding).
#include <cstring>
#include <initializer_list>

#include "level/clip.h"
#include "level/filters.h"
#include "level/hurt_trigger.h"
#include "trigger_fixture.h"

namespace vk2::ai::test {
namespace {

// Drives TriggerHurt and BaseClip through the level fixture and checks what they do to Victim
// entities and to physics bodies. A hurt test gives its trigger victims through SetTouching and
// Step or by calling StartTouch directly, then runs updates with Tick or Think. Victims record
// their hits, so a test can compare the trigger's own list with the damage that came of it.
// MakeHurt runs PostSpawn before CreatePhysics; a test that needs fields set before then builds
// the trigger by hand. Listed reads the update slot, which a trigger takes when a victim joins and
// gives up once its list is empty.
class HurtTest : public LevelTest {
protected:
    TriggerHurt* MakeHurt(const char* name = "hurt") {
        auto* t = Make<TriggerHurt>("TriggerHurt", name);
        t->PostSpawn();
        EXPECT_TRUE(t->CreatePhysics());
        return t;
    }
    bool Listed(const BaseEntity* e) const { return e->GetUpdateSlot() != kNoEntity; }
};

// A new entry is due at once, so the first Tick takes the crate from 20 to 15. The timer then
// holds 0.5 s, four ticks of 0.125, which puts the next hits on ticks 5 and 9: four readings of
// 15, four of 10, then 5. Both steps are exact in binary, so float timers can be compared for
// equality here and below.
TEST_F(HurtTest, HalfTheRateEveryHalfSecondFromTheFirstUpdate) {
    TriggerHurt* t = MakeHurt();
    EXPECT_FALSE(t->HasFlag(EntityFlags::kDamageable));
    EXPECT_FALSE(Listed(t));
    auto* crate = Make<Victim>("victim", "crate");
    SetTouching({{t, crate}});
    Step();
    EXPECT_EQ(t->VictimCount(), 1);
    EXPECT_TRUE(Listed(t));
    // Joining costs no health by itself; the damage waits for the trigger's update.
    EXPECT_EQ(crate->GetHealth(), 20.0f);
    std::vector<float> health;
    for (int frame = 0; frame < 9; ++frame) {
        Tick(0.125f);
        health.push_back(crate->GetHealth());
    }
    EXPECT_EQ(health, (std::vector<float>{15, 15, 15, 15, 10, 10, 10, 10, 5}));
    ASSERT_FALSE(crate->hits.empty());
    const DamageInfo& hit = crate->hits[0];
    EXPECT_EQ(hit.amount, 5.0f);
    EXPECT_EQ(hit.attacker, t);
    EXPECT_EQ(hit.inflictor, nullptr);
    EXPECT_EQ(hit.type, DamageType::kGeneric);
}

// A victim that leaves before its first update is still owed one hit, and the end of the touch
// pays it: no Tick runs between the two Steps, yet one hit is recorded. Without this a fast body
// could cross the volume unhurt.
TEST_F(HurtTest, EnteringAndLeavingBetweenThinksStillHitsOnce) {
    TriggerHurt* t = MakeHurt();
    auto* crate = Make<Victim>("victim", "crate");
    SetTouching({{t, crate}});
    Step();
    SetTouching({});
    Step();
    EXPECT_EQ(crate->hits.size(), 1u);
    EXPECT_EQ(t->VictimCount(), 0);
    // The empty trigger has left the update list after this update, and the hit paid on leaving is
    // not paid again.
    Tick();
    EXPECT_FALSE(Listed(t));
    EXPECT_EQ(crate->hits.size(), 1u);

    // Leaving after a hit and before the timer runs out owes nothing.
    SetTouching({{t, crate}});
    Step();
    Tick();
    EXPECT_EQ(crate->hits.size(), 2u);
    SetTouching({});
    Step();
    EXPECT_EQ(crate->hits.size(), 2u);
}

// Covers three refusals: an inactive trigger, an entity that fails the filter and a touch by an
// entity already listed. StartTouch is called directly so that the trigger's own checks decide,
// not the touch detection.
TEST_F(HurtTest, WhoNeverJoins) {
    auto* filter = Make<FilterName>("FilterName", "onlyCrates");
    filter->m_entityName = "crate*";
    TriggerHurt* t = Make<TriggerHurt>("TriggerHurt", "hurt");
    t->m_filterName = "onlyCrates";
    // The filter name and the disabled start are set before PostSpawn, which is why MakeHurt is
    // not used here.
    t->m_startDisabled = true;
    t->PostSpawn();
    ASSERT_TRUE(t->CreatePhysics());
    auto* crate = Make<Victim>("victim", "crate");
    auto* barrel = Make<Victim>("victim", "barrel");
    // Its name matches "crate*", so when it is turned away below, the name filter cannot be the
    // cause; the barrel is the one that fails on its name.
    auto* prop = Make<Victim>("prop", "crateProp");
    // Inactive: the touch is ignored (a live body would give none).
    t->StartTouch(crate);
    EXPECT_EQ(t->VictimCount(), 0);
    EXPECT_TRUE(t->AcceptEvent("ActivateTrigger", nullptr, nullptr, Variant()));
    for (BaseEntity* e : {static_cast<BaseEntity*>(barrel), static_cast<BaseEntity*>(prop)}) t->StartTouch(e);
    EXPECT_EQ(t->VictimCount(), 0);
    EXPECT_FALSE(Listed(t));
    t->StartTouch(crate);
    // The repeated touch must not add a second entry, which would double the crate's damage.
    t->StartTouch(crate);
    EXPECT_EQ(t->VictimCount(), 1);
}

TEST_F(HurtTest, DamageTypeIsABitIndex) {
    TriggerHurt* t = MakeHurt();
    // The property holds a bit number, not a mask: "4" becomes 1 << 4 = 0x10 in the hit's type. A
    // mask written here by mistake would select a different bit.
    ASSERT_TRUE(t->SetProperty("damage_type", "4"));
    auto* crate = Make<Victim>("victim", "crate");
    t->StartTouch(crate);
    Tick();
    ASSERT_EQ(crate->hits.size(), 1u);
    EXPECT_EQ(crate->hits[0].type, 0x10u);
    EXPECT_EQ(crate->hits[0].type, DamageType::kExplosion);
}

// Both victims are hit in the same update, but the event is queued for the hero alone, with the
// hero as activator. The hooks decide who counts as the player.
TEST_F(HurtTest, TheHurtPlayerEventFollowsHitsOnThePlayer) {
    TriggerHurt* t = MakeHurt();
    Wire(t->m_hurtPlayerEvent, "hud", "Flash");
    auto* hero = Make<Victim>("victim", "hero");
    auto* crate = Make<Victim>("victim", "crate");
    TestPlayerHooks hooks;
    hooks.entity = hero;
    SetPlayerCharacterHooks(&hooks);
    t->StartTouch(hero);
    t->StartTouch(crate);
    Tick();
    EXPECT_EQ(QueuedActivators(), (std::vector<std::string>{"hero"}));
    // The hooks object is local to this test, so the global pointer must be cleared before it goes
    // out of scope.
    SetPlayerCharacterHooks(nullptr);
}

// The list holds 64 entries. One more touch is refused with an error and leaves the 64 in place;
// it does not push out an older victim. Deactivating empties the list and gives up the update slot
// at once, without waiting for an update.
TEST_F(HurtTest, The65thVictimIsRefusedAndDeactivatingForgetsAll) {
    TriggerHurt* t = MakeHurt("full");
    for (int i = 0; i < 64; ++i) t->StartTouch(Make("victim", ("v" + std::to_string(i)).c_str()));
    EXPECT_EQ(t->VictimCount(), 64);
    auto* late = Make<Victim>("victim", "late");
    {
        LogCapture log;
        t->StartTouch(late);
        EXPECT_EQ(log.Count(LogLevel::ERROR, "TriggerHurt::AddToDamageList: Too many entities in TriggerHurt 'full'"),
                  1);
    }
    EXPECT_EQ(t->VictimCount(), 64);
    EXPECT_TRUE(t->AcceptEvent("DeactivateTrigger", nullptr, nullptr, Variant()));
    EXPECT_EQ(t->VictimCount(), 0);
    EXPECT_FALSE(Listed(t));
    Tick();
    // The refused victim is not remembered anywhere, so it takes no hit later either.
    EXPECT_TRUE(late->hits.empty());
}

TEST_F(HurtTest, AVictimThatGoesIsDropped) {
    TriggerHurt* t = MakeHurt();
    auto* a = Make<Victim>("victim", "a");
    auto* b = Make<Victim>("victim", "b");
    t->StartTouch(a);
    t->StartTouch(b);
    a->Remove();
    // Think is called directly here, so the clock's delta has to be set by hand first.
    GameClock::delta = 0.125f;
    t->Think();
    EXPECT_TRUE(a->hits.empty());
    EXPECT_EQ(b->hits.size(), 1u);
    EXPECT_EQ(t->VictimCount(), 1);
    // The survivor has moved down to index 0: the list closes its gaps, so an index into it does
    // not stay with one victim.
    EXPECT_EQ(t->VictimAt(0).entity, b->GetHandle());
}

// The first hit of 25 kills the crate of 20 while Think is still walking the list. Its removal
// ends the touch, which takes an entry out under the loop: "next" slides from index 1 to 0 and
// "last" from 2 to 1. A loop that simply moved on to index 1 would pass over "next".
TEST_F(HurtTest, AHitThatRemovesItsVictimKeepsTheListInStep) {
    TriggerHurt* t = MakeHurt();
    t->m_maxDamage = 50.0f;  // 25 a hit: the first kills a crate of 20
    auto* doomed = Make<Victim>("victim", "doomed");
    auto* next = Make<Victim>("victim", "next");
    auto* last = Make<Victim>("victim", "last");
    // High health keeps the other two alive through a 25-point hit, so one removal alone happens
    // in this pass.
    next->SetHealth(1000.0f);
    last->SetHealth(1000.0f);
    SetTouching({{t, doomed}, {t, next}, {t, last}});
    Step();
    ASSERT_EQ(t->VictimCount(), 3);
    GameClock::delta = 0.125f;
    t->Think();
    // The removal ended the touch inside the pass: no second hit, and the
    // entries after it were each hit once.
    EXPECT_TRUE(doomed->IsRemoved());
    EXPECT_EQ(doomed->hits.size(), 1u);
    EXPECT_EQ(next->hits.size(), 1u);
    EXPECT_EQ(last->hits.size(), 1u);
    ASSERT_EQ(t->VictimCount(), 2);
    EXPECT_EQ(t->VictimAt(0).entity, next->GetHandle());
    EXPECT_EQ(t->VictimAt(1).entity, last->GetHandle());
    // Full timers of 0.5 show that both entries were hit and reset in this pass, and that the
    // pass's own 0.125 was not taken off afterwards.
    EXPECT_EQ(t->VictimAt(0).timer, 0.5f);
    EXPECT_EQ(t->VictimAt(1).timer, 0.5f);
}

// The rhythm has to survive a load. A load that reset the timers to zero would hit both victims at
// once, and one that set them to 0.5 would delay the first.
TEST_F(HurtTest, ASaveKeepsTheListAndTheTimers) {
    TriggerHurt* t = MakeHurt("saved");
    auto* a = Make<Victim>("victim", "a");
    auto* b = Make<Victim>("victim", "b");
    t->StartTouch(a);
    Tick();
    t->StartTouch(b);
    Tick();  // a at 0.375, b at 0.5
    SaveGame save;
    save.Begin();
    t->SaveRuntime(save);
    save.Finish();

    TriggerHurt* copy = Make<TriggerHurt>("TriggerHurt", "copy");
    ASSERT_TRUE(save.CheckHeader());
    copy->LoadRuntime(save);
    EXPECT_FALSE(save.Refused());
    // Nothing left over means that the load read as many bytes as the save wrote; a mismatch would
    // shift whatever follows in a larger image.
    EXPECT_EQ(save.Remaining(), 0u);
    ASSERT_EQ(copy->VictimCount(), 2);
    EXPECT_EQ(copy->VictimAt(0).entity, a->GetHandle());
    EXPECT_EQ(copy->VictimAt(0).timer, 0.375f);
    EXPECT_EQ(copy->VictimAt(1).entity, b->GetHandle());
    EXPECT_EQ(copy->VictimAt(1).timer, 0.5f);
    EXPECT_TRUE(Listed(copy));
    // The original must go, or its own hits would mix with the copy's in the same victims. The
    // copy needs three ticks to run 0.375 down to zero and four for 0.5.
    t->Remove();
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(a->hits.size(), 2u);  // the copy's rhythm: 0.375 s after the save
    EXPECT_EQ(b->hits.size(), 1u);
    Tick();
    EXPECT_EQ(b->hits.size(), 2u);
}

// Each image is a valid base part followed by a damaged victim list. A refusal must leave no
// victims and no update slot, so a half-read list is never put to use.
TEST_F(HurtTest, ABadSavedListRefusesTheImage) {
    TriggerHurt* t = MakeHurt("src");
    SaveGame base;
    base.Begin();
    // The qualified call skips the override, so this image stops where the victim count would
    // begin.
    t->TriggerBase::SaveRuntime(base);
    base.Finish();
    struct Case {
        uint32_t count;
        int entries;  // 8-byte entries that follow
    };
    // 65 has all its entries present, so the limit of 64 alone can refuse it. 0xFFFFFFFF is -1 if
    // read as signed, and times 8 it wraps in 32 bits. 3 is within the limit but needs 24 bytes
    // where 16 follow.
    for (const Case& c : {Case{65, 65}, Case{0xFFFFFFFFu, 2}, Case{3, 2}}) {
        SaveGame save;
        save.Assign(base.Bytes().data(), base.Bytes().size());
        save.WriteUInt(c.count);
        for (int i = 0; i < c.entries; ++i) {
            save.WriteInt(i);
            save.WriteFloat(0.25f);
        }
        save.Finish();
        TriggerHurt* copy = Make<TriggerHurt>("TriggerHurt", nullptr);
        ASSERT_TRUE(save.CheckHeader());
        LogCapture log;
        copy->LoadRuntime(save);
        EXPECT_TRUE(save.Refused()) << c.count;
        EXPECT_EQ(copy->VictimCount(), 0);
        EXPECT_FALSE(Listed(copy));
        copy->Remove();
    }
    // A short image: the count itself is cut.
    SaveGame cut;
    cut.Assign(base.Bytes().data(), base.Bytes().size());
    cut.WriteByte(1);
    cut.Finish();
    TriggerHurt* copy = Make<TriggerHurt>("TriggerHurt", nullptr);
    ASSERT_TRUE(cut.CheckHeader());
    LogCapture log;
    copy->LoadRuntime(cut);
    EXPECT_TRUE(cut.Refused());
}

// --- Clips.

using ClipTest = LevelTest;

// The pit spans y 0.5 to 2.5, the player clip 2.5 to 3.5, and the floor's top is at 0.5. The crate
// starts at 6 and must fall through the player clip to be hurt at all; resting on the floor, its
// centre would be at 1.0, inside the range checked at the end.
TEST_F(ClipTest, AFallingCrateHitsTheTriggerPassesAPlayerClipAndRestsOnAPhysicsClip) {
    // Touches now come from the physics bodies, so no SetTouching call is made in this test.
    UseBodyTouches();
    auto* floor = Make<BaseClip>("BaseClip", "floor");
    floor->m_clipType = 3;
    floor->m_size = Vec3{20, 1, 20};
    auto* playerClip = Make<BaseClip>("BaseClip", "playerClip");
    playerClip->m_size = Vec3{20, 1, 20};
    playerClip->SetPosition(Vec3{0, 3, 0});
    TriggerHurt* pit = Make<TriggerHurt>("TriggerHurt", "pit");
    pit->m_size = Vec3{20, 2, 20};
    pit->SetPosition(Vec3{0, 1.5f, 0});
    auto* crate = Make<Victim>("victim", "crate");
    crate->SetLocalBounds(Vec3{-0.5f, -0.5f, -0.5f}, Vec3{0.5f, 0.5f, 0.5f});
    crate->SetPosition(Vec3{0, 6, 0});
    crate->UseBoxBody(true);
    for (BaseEntity* e : std::initializer_list<BaseEntity*>{floor, playerClip, pit}) ASSERT_TRUE(e->PostSpawn());
    for (BaseEntity* e : std::initializer_list<BaseEntity*>{floor, playerClip, pit, crate})
        ASSERT_TRUE(e->CreatePhysics()) << e->GetName();
    // The order matters: bodies move, the touches they caused are delivered, then the trigger
    // updates. Its timer runs on the 0.125 given to Tick, not on the physics steps, so the second
    // hit comes four passes after the first. The cap of 240 ends the loop if the crate never
    // arrives.
    for (int i = 0; i < 240 && crate->hits.size() < 2; ++i) {
        for (int s = 0; s < 4; ++s) PhysicsWorld::Step(PhysicsWorld::kSubStep);
        ProcessTouchEvents();
        Tick(0.125f);
    }
    Vec3 at;
    crate->GetPhysicsObject()->GetPosition(at);
    EXPECT_GT(at.y, 0.5f);   // on the floor clip (its top at 0.5)
    EXPECT_LT(at.y, 1.2f);   // below the player clip
    EXPECT_EQ(pit->VictimCount(), 1);
    EXPECT_EQ(crate->hits.size(), 2u);
    EXPECT_EQ(crate->GetHealth(), 0.0f + 20.0f - 2 * 5.0f);
}

// Types 0 to 6 map to fixed groups, and values outside that range, such as 7 and -1, fall back to
// group 1, which type 2 also uses. Type 6 takes the "Water" material even though "Metal" was asked
// for.
TEST_F(ClipTest, ClipTypesChooseTheGroupAndWaterItsMaterial) {
    struct Case {
        int type;
        int group;
    };
    int n = 0;
    for (const Case& c : {Case{0, 10}, Case{1, 11}, Case{2, 1}, Case{3, 9}, Case{4, 8}, Case{5, 18}, Case{6, 21},
                          Case{7, 1}, Case{-1, 1}}) {
        auto* clip = Make<BaseClip>("BaseClip", ("clip" + std::to_string(n++)).c_str());
        clip->m_clipType = c.type;
        clip->m_matName = "Metal";
        ASSERT_TRUE(clip->PostSpawn()) << c.type;
        // The group is settled by PostSpawn, before there is a body; CreatePhysics then hands it
        // on.
        EXPECT_EQ(clip->GetCollisionGroupIndex(), c.group) << c.type;
        LogCapture log;
        ASSERT_TRUE(clip->CreatePhysics()) << c.type << log.All();
        ASSERT_NE(clip->GetPhysicsObject(), nullptr);
        EXPECT_EQ(clip->GetPhysicsObject()->GetCollisionGroup(), c.group) << c.type;
        EXPECT_STREQ(clip->MaterialName(), c.type == 6 ? "Water" : "Metal");
        EXPECT_EQ(GameMaterialManager::FromPhysics(clip->GetPhysicsObject()->GetMaterial()),
                  GameMaterialManager::Get()->Find(c.type == 6 ? "Water" : "Metal"));
    }
    auto* plain = Make<BaseClip>("BaseClip", "plain");
    EXPECT_STREQ(plain->MaterialName(), "Default");
    Vec3 min, max;
    plain->GetLocalBounds(min, max);
    EXPECT_EQ(max, (Vec3{1.5f, 1.5f, 1.5f}));
}

// Here false does not mean that there is no body: the body is built and kept although its material
// was not found. Callers that need to know must look at GetPhysicsObject.
TEST_F(ClipTest, AMissingMaterialLogsAndKeepsTheBody) {
    auto* clip = Make<BaseClip>("BaseClip", "odd");
    clip->m_matName = "Cheese";
    clip->PostSpawn();
    LogCapture log;
    EXPECT_FALSE(clip->CreatePhysics());
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Could not find game material 'Cheese' for BaseClip 'odd'"), 1);
    EXPECT_NE(clip->GetPhysicsObject(), nullptr);
}

// "2 2 8" is a full size, so the bounds reach half of it, 1, 1 and 4. The body is fetched anew
// after each property change, because a rebuild would leave an old pointer dangling.
TEST_F(ClipTest, SettingTheClipTypeRebuildsTheBody) {
    auto* clip = Make<BaseClip>("BaseClip", "live");
    ASSERT_TRUE(clip->SetProperty("box_size", "2 2 8"));
    Vec3 min, max;
    clip->GetLocalBounds(min, max);
    EXPECT_EQ(max, (Vec3{1, 1, 4}));
    clip->PostSpawn();
    ASSERT_TRUE(clip->CreatePhysics());
    EXPECT_EQ(clip->GetPhysicsObject()->GetCollisionGroup(), 10);
    EXPECT_TRUE(clip->SetProperty("clip_type", "4"));
    ASSERT_NE(clip->GetPhysicsObject(), nullptr);
    EXPECT_EQ(clip->GetPhysicsObject()->GetCollisionGroup(), 8);
    // Text that is no number is accepted and acts as type 0, which gives group 10.
    EXPECT_TRUE(clip->SetProperty("clip_type", "junk"));
    EXPECT_EQ(clip->GetPhysicsObject()->GetCollisionGroup(), 10);

    // Disabling sets a flag on the body and leaves its group alone, so enabling has no group to
    // restore.
    EXPECT_TRUE(clip->AcceptEvent("DisableClip", nullptr, nullptr, Variant()));
    EXPECT_TRUE(clip->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
    EXPECT_EQ(clip->GetPhysicsObject()->GetCollisionGroup(), 10);
    EXPECT_TRUE(clip->AcceptEvent("EnableClip", nullptr, nullptr, Variant()));
    EXPECT_FALSE(clip->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
}

// The copy gets neither PostSpawn nor CreatePhysics: LoadRuntime alone restores the type, builds
// the body in group 9 and applies the saved disabled state.
TEST_F(ClipTest, ALoadedClipBuildsItsBodyInItsOwnGroup) {
    auto* clip = Make<BaseClip>("BaseClip", "saved");
    clip->m_clipType = 3;
    clip->PostSpawn();
    ASSERT_TRUE(clip->CreatePhysics());
    EXPECT_TRUE(clip->AcceptEvent("DisableClip", nullptr, nullptr, Variant()));
    SaveGame save;
    save.Begin();
    clip->SaveRuntime(save);
    save.Finish();
    auto* copy = Make<BaseClip>("BaseClip", "copy");
    ASSERT_TRUE(save.CheckHeader());
    copy->LoadRuntime(save);
    EXPECT_FALSE(save.Refused());
    EXPECT_EQ(copy->GetCollisionGroupIndex(), 9);
    ASSERT_NE(copy->GetPhysicsObject(), nullptr);
    EXPECT_EQ(copy->GetPhysicsObject()->GetCollisionGroup(), 9);
    EXPECT_TRUE(copy->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
    // A rebuild keeps the clip switched off as well.
    EXPECT_TRUE(copy->SetProperty("clip_type", "0"));
    EXPECT_TRUE(copy->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
}

// The size is written straight to the field, so it is CreatePhysics that has to turn down the zero
// height. Unlike a missing material, this leaves no body behind.
TEST_F(ClipTest, ABadLevelSizeBuildsNoBody) {
    auto* clip = Make<BaseClip>("BaseClip", "flat");
    clip->m_size = Vec3{4, 0, 4};
    clip->PostSpawn();
    LogCapture log;
    EXPECT_FALSE(clip->CreatePhysics());
    EXPECT_EQ(clip->GetPhysicsObject(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::ERROR, ""), 1) << log.All();
}

// No body is created here, so the obstacle box comes from the clip's local bounds and not from
// physics.
TEST_F(ClipTest, AnNpcClipAsksToBeAnObstacle) {
    auto* clip = Make<BaseClip>("BaseClip", "npc");
    clip->m_clipType = 1;
    EXPECT_TRUE(clip->PostSpawn());
    // Its local box is its one obstacle box.
    ObstacleBox boxes[4];
    ASSERT_EQ(clip->GetObstacleBoxes(boxes, 4), 1);
    Vec3 lo, hi;
    clip->GetLocalBounds(lo, hi);
    EXPECT_EQ(boxes[0].min.x, lo.x);
    EXPECT_EQ(boxes[0].max.z, hi.z);
}

}  // namespace
}  // namespace vk2::ai::test
