// The vehicle entity: the AI manager's list, player control, the actions,
// skins, hiding, the minimap, the repair and the lightning's interface.
#include "vehicle_fixture.h"

namespace vk2::ai::test {
namespace {

// Builds vehicles in the world that VehicleWorldTest sets up, drives them through their fields,
// methods and named actions, and reads the outcome from the vehicle, the recorded log, the message
// bus and the entity container. Several tests first put a field into a state that the tested call
// has to change or leave alone, so that a call doing nothing shows up. Where the order of effects
// matters, a hook on the bus or an overridden method records it while the call is still running.
class VehicleEntityTest : public VehicleWorldTest {};

TEST_F(VehicleEntityTest, VehiclesJoinTheListAndThe513thIsRefused) {
    std::vector<std::unique_ptr<Vehicle>> vehicles;
    // The constructor itself enters the vehicle in the manager's list. Filling the list to exactly
    // kMaxVehicles must not log, so the limit is inclusive.
    for (int i = 0; i < AIManager::kMaxVehicles; ++i) vehicles.push_back(std::make_unique<Vehicle>());
    EXPECT_EQ(AIManager::Get()->VehicleCount(), AIManager::kMaxVehicles);
    EXPECT_FALSE(m_log.Contains(LogLevel::FATAL, "overflow"));
    // With the list full, construction still completes: the object exists, but the count stays and
    // no list index returns it.
    auto extra = std::make_unique<Vehicle>();
    EXPECT_TRUE(m_log.Has(LogLevel::FATAL, "Ai manager: monsters overflow!!!"));
    EXPECT_EQ(AIManager::Get()->VehicleCount(), AIManager::kMaxVehicles);
    for (int i = 0; i < AIManager::Get()->VehicleCount(); ++i) EXPECT_NE(AIManager::Get()->GetVehicle(i), extra.get());
    // Leaving keeps the order; the refused one leaves nothing.
    Vehicle* second = vehicles[1].get();
    // Destroying the first vehicle closes the gap, so the former index 1 is now index 0. An index
    // must not be held across a vehicle's destruction.
    vehicles[0].reset();
    EXPECT_EQ(AIManager::Get()->GetVehicle(0), second);
    // The count is already one below the maximum here. Destroying a vehicle that was never listed
    // must not lower it a second time.
    extra.reset();
    EXPECT_EQ(AIManager::Get()->VehicleCount(), AIManager::kMaxVehicles - 1);
    vehicles.clear();
    EXPECT_EQ(AIManager::Get()->VehicleCount(), 0);
}

TEST_F(VehicleEntityTest, ConstructionDefaults) {
    Vehicle v;
    EXPECT_TRUE(v.boostLocked);
    EXPECT_TRUE(v.aiMayBoost);
    EXPECT_FLOAT_EQ(v.boostFuel, 0.0f);
    EXPECT_FLOAT_EQ(v.handicapCoef, 1.0f);
    EXPECT_FLOAT_EQ(v.glassImpulse, FLT_MAX);
    EXPECT_FLOAT_EQ(v.hitDamage[2], 8.0f);
    EXPECT_FLOAT_EQ(v.headlightFovX, 1.1f);
    EXPECT_FLOAT_EQ(v.groundClearance[1], 100.0f);
    EXPECT_TRUE(v.engineSoundEnabled);
    // The first think time is checked as a range from 0 to 0.5 and not as one value.
    EXPECT_GE(v.nextAiThink, 0.0f);
    EXPECT_LE(v.nextAiThink, 0.5f);
    // An empty slot has two marks: kNoEntity for the part and -1 for its def. partDefs holds def
    // indices, so an empty slot needs a value outside them.
    for (int i = 0; i < kVehiclePartSlots; ++i) {
        EXPECT_EQ(v.parts[i], kNoEntity);
        EXPECT_EQ(v.partDefs[i], -1);
    }
}

// A vehicle that records the sound ids it stops.
class SoundRecordingVehicle : public Vehicle {
public:
    // Records the id first and then forwards it, so the vehicle still stops the sound as usual.
    void StopSoundsWithId(int id) override {
        stopped.push_back(id);
        Vehicle::StopSoundsWithId(id);
    }
    std::vector<int> stopped;
};

TEST_F(VehicleEntityTest, ReleasingControlClearsTheInputsOnlyWhenThePlayerHeldThem) {
    auto owned = std::make_unique<SoundRecordingVehicle>();
    SoundRecordingVehicle* v = owned.get();
    // Gives all six inputs a value other than the released one, so an input that the release
    // misses shows up.
    auto press = [v] {
        v->throttle = 1.0f, v->steering = -0.5f, v->handbrake = v->horn = v->flipping = v->boostRequested = true;
    };
    press();
    // The player does not hold the vehicle yet, so this release changes nothing and the inputs set
    // by other code survive.
    v->SetControlledByPlayer(false);
    EXPECT_FLOAT_EQ(v->throttle, 1.0f);
    EXPECT_TRUE(v->horn);
    v->SetControlledByPlayer(true);
    EXPECT_TRUE(v->IsControlledByPlayer());
    // Taking control a second time neither resets the inputs nor stops a sound.
    v->SetControlledByPlayer(true);
    EXPECT_FLOAT_EQ(v->steering, -0.5f);
    EXPECT_TRUE(v->stopped.empty());
    v->SetControlledByPlayer(false);
    // Comparing the whole vector fixes the number and the order: the tire sound once, then the
    // horn once.
    EXPECT_EQ(v->stopped, (std::vector<int>{kTireSoundId, kVehicleHornSoundId}));
    EXPECT_FALSE(v->controlledByPlayer);
    EXPECT_FLOAT_EQ(v->throttle, 0.0f);
    EXPECT_FLOAT_EQ(v->steering, 0.0f);
    EXPECT_FALSE(v->handbrake || v->horn || v->flipping || v->boostRequested);
    // A dead vehicle is not player-driven.
    v->SetControlledByPlayer(true);
    // IsControlledByPlayer also looks at the dead flag, so its answer can turn false without a
    // call to SetControlledByPlayer.
    v->SetFlag(EntityFlags::kDead, true);
    EXPECT_FALSE(v->IsControlledByPlayer());
    // The race rules reach it through its interface.
    EXPECT_EQ(AsRaceVehicle(v), static_cast<RaceVehicle*>(v));
    // The expected side is an upcast pointer, because with several bases an interface part can lie
    // at another address than the Vehicle itself.
    EXPECT_EQ(AsDrivenVehicle(v), static_cast<PlayerDrivenVehicle*>(v));
    EXPECT_EQ(AsHudVehicle(v), static_cast<HudVehicle*>(v));
}

TEST_F(VehicleEntityTest, ActionsWaitForALiveVehicleExceptHidingAndShowing) {
    Vehicle* v = SpawnVehicle("bare_car");
    ASSERT_NE(v, nullptr);
    v->SetFlag(EntityFlags::kDead, true);
    // Throttle and AI start at the opposite of what DisableAI leaves behind, so the ignored action
    // can be told from one that ran.
    v->throttle = 1.0f;
    v->m_aiEnabled = true;
    for (const char* action : {"EnableHeadlight", "StartAlarm", "SetPath", "DisableAI", "AddToMiniMap"})
        v->AcceptEvent(action, nullptr, nullptr, Variant());
    EXPECT_FALSE(v->m_headlight);
    EXPECT_FALSE(v->alarmOn);
    EXPECT_TRUE(v->m_aiEnabled);
    EXPECT_FLOAT_EQ(v->throttle, 1.0f);
    EXPECT_EQ(Count(kMsgMinimapAdd), 0);
    v->AcceptEvent("HideVehicle", nullptr, nullptr, Variant());
    EXPECT_TRUE(v->HasFlag(EntityFlags::kHidden));
    v->AcceptEvent("ShowVehicle", nullptr, nullptr, Variant());
    EXPECT_FALSE(v->HasFlag(EntityFlags::kHidden));
    // The same vehicle is made alive again and now accepts the actions it ignored before, which
    // shows that the dead flag alone held them back.
    v->SetFlag(EntityFlags::kDead, false);
    v->AcceptEvent("EnableHeadlight", nullptr, nullptr, Variant());
    v->AcceptEvent("DisableAI", nullptr, nullptr, Variant());
    v->AcceptEvent("AddToMiniMap", nullptr, nullptr, Variant());
    EXPECT_TRUE(v->m_headlight);
    EXPECT_FALSE(v->m_aiEnabled);
    EXPECT_FLOAT_EQ(v->throttle, 0.0f);
    ASSERT_EQ(Count(kMsgMinimapAdd), 1);
    // The minimap message carries the vehicle's handle in its first value and 1 in its second.
    EXPECT_EQ(m_bus.messages.back().a, v->GetHandle());
    EXPECT_EQ(m_bus.messages.back().b, 1);
    // The keyed properties.
    EXPECT_TRUE(v->SetProperty("ai_enabled", "true"));
    EXPECT_TRUE(v->m_aiEnabled);
}

TEST_F(VehicleEntityTest, TheMinimapColourIsItsSlotsOrOpaqueBlack) {
    Vehicle* v = SpawnVehicle("bare_car");
    ASSERT_NE(v, nullptr);
    // No player slot refers to the vehicle yet, so the answer is black with full alpha,
    // 0xFF000000.
    EXPECT_EQ(v->GetMinimapColor(0), 0xFF000000u);
    // The slot is found by the entity handle it holds. Slot 3 answers although the argument of
    // GetMinimapColor is 0, so that argument is not the slot's index.
    m_logic->playerSlots[3].entity = v->GetHandle();
    m_logic->playerSlots[3].colour = 0xFF12AB34u;
    EXPECT_EQ(v->GetMinimapColor(0), 0xFF12AB34u);
    EXPECT_TRUE(v->IsAlwaysVisibleOnMinimap(0));
}

TEST_F(VehicleEntityTest, ASkinTheBodyLacksIsRefusedAndPartsWithoutTheSkinKeepTheirs) {
    Vehicle* v = SpawnVehicle("car");
    ASSERT_NE(v, nullptr);
    BaseEntity* wheel = v->GetPart(0);
    ASSERT_NE(wheel, nullptr);
    // The wheel starts on skin 2, so ending on 1 proves that SetSkin on the vehicle reached its
    // parts.
    wheel->SetSkinIndex(2);
    // A refused skin returns false, logs the name and leaves the body on the index it had, here 0.
    EXPECT_FALSE(v->SetSkin("skin2"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Vehicle 'car' dont have skin 'skin2'"));
    EXPECT_EQ(v->GetSkinIndex(), 0);
    EXPECT_TRUE(v->SetSkin("skin1"));
    EXPECT_EQ(v->GetSkinIndex(), 1);
    EXPECT_EQ(wheel->GetSkinIndex(), 1);
}

TEST_F(VehicleEntityTest, RestoreAnnouncesThePartsBeforeTheFirstIsMadeAgain) {
    Vehicle* v = SpawnVehicle("car");
    ASSERT_NE(v, nullptr);
    // Drops the messages of the spawn, so the counts below belong to Restore alone.
    m_bus.messages.clear();
    v->Restore();
    EXPECT_EQ(Count(kMsgVehiclePartsChanging), 0);  // every part alive
    // Two wheels broke off.
    v->GetPart(0)->Remove();
    v->GetPart(2)->Remove();
    // Remove only marks an entity. The slots read as empty once the container has deleted the
    // marked ones.
    m_container->DeleteRemovedEntities();
    // Health goes to 100 and then down to 10. Restore has to bring back 100, not the last value.
    v->SetHealth(100.0f);
    v->SetHealth(10.0f);
    v->fullyBroken = true;
    v->dustClean = 0.2f;
    v->lastGroundColor = 7;
    bool emptyAtAnnouncement = false;
    // The hook runs while the message is being sent, so it sees the slots at that moment. A check
    // after Restore could not tell whether the parts were made before or after the announcement.
    m_bus.hook = [&](const BusMessage& m) {
        if (m.id == static_cast<int32_t>(kMsgVehiclePartsChanging))
            emptyAtAnnouncement = !v->GetPart(0) && !v->GetPart(2);
    };
    v->Restore();
    EXPECT_TRUE(emptyAtAnnouncement);
    EXPECT_EQ(Count(kMsgVehiclePartsChanging), 1);
    ASSERT_NE(v->GetPart(0), nullptr);
    ASSERT_NE(v->GetPart(2), nullptr);
    EXPECT_FALSE(v->GetPart(0)->IsRemoved());
    EXPECT_EQ(v->partDefs[0], v->GetPart(0)->GetDef()->index);
    EXPECT_FLOAT_EQ(v->GetHealth(), 100.0f);
    EXPECT_FALSE(v->fullyBroken);
    EXPECT_FLOAT_EQ(v->dustClean, 1.0f);
    EXPECT_EQ(v->lastGroundColor, -1);
    // The two clears match the two Restore calls, the first of which had no part to make again.
    EXPECT_EQ(BoundParams::Get().clears, 2);
}

TEST_F(VehicleEntityTest, HidingReachesTheChildrenAndShowingBringsTheCabinBack) {
    AddDefs("Def.cabin_car = { class = 'Vehicle', model = 'car', settings = 'test', cabin_def = 'cabin',"
                    " driver_def = 'driver' }");
    Vehicle* v = SpawnVehicle("cabin_car");
    ASSERT_NE(v, nullptr);
    BaseEntity* cabin = v->GetCabin();
    BaseEntity* driver = GetEntityByHandle(v->driver);
    ASSERT_NE(cabin, nullptr);
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(cabin->HasFlag(EntityFlags::kSpawnedByParent));
    EXPECT_TRUE(cabin->HasFlag(EntityFlags::kHidden));
    EXPECT_EQ(driver->GetParent(), v);
    // In the cabin view the body and the driver carry the hidden flag while the cabin stands in
    // for them. The flag on the vehicle therefore does not by itself mean that nothing is shown.
    v->ShowCabin(true);
    EXPECT_TRUE(v->cabinShown);
    EXPECT_TRUE(v->HasFlag(EntityFlags::kHidden));
    EXPECT_TRUE(driver->HasFlag(EntityFlags::kHidden));
    // Hiding the whole vehicle takes the cabin along, but cabinShown has to outlast it, because
    // showing the vehicle again returns to the view that was active.
    v->SetHidden(true);
    EXPECT_TRUE(cabin->HasFlag(EntityFlags::kHidden));
    v->SetHidden(false);
    // The cabin view is back: the body hidden behind the shown cabin.
    EXPECT_TRUE(v->cabinShown);
    EXPECT_TRUE(v->HasFlag(EntityFlags::kHidden));
    v->ShowCabin(false);
    EXPECT_FALSE(v->HasFlag(EntityFlags::kHidden));
}

TEST_F(VehicleEntityTest, ALightningStrikeParalysesItAndPushesItsBody) {
    AddDefs("Def.bolt = { class = 'Lightning', shock_damage = 30, paralyze_time = 5, shock_radius = 10,"
            " warp_force = 2000 }");
    // With the clock at 20, the bolt's paralyze_time of 5 gives an end at 25.
    GameClock::gameTime = 20.0f;
    Vehicle* v = SpawnVehicle("bare_car", Vec3(2.0f, 1.0f, 0.0f));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->CreatePhysics());
    EXPECT_EQ(AsShockableVehicle(v), static_cast<ShockableVehicle*>(v));
    StepPhysics(1);
    auto* bolt = static_cast<Lightning*>(m_container->SpawnEntityByDefName("bolt", "bolt"));
    ASSERT_NE(bolt, nullptr);
    // The bolt is 2 units from the vehicle at the same height, well within its radius of 10. The
    // vehicle lies on the +x side, so the push must give a positive x velocity.
    bolt->SetPosition(Vec3(0.0f, 1.0f, 0.0f));
    bolt->Strike();
    EXPECT_FLOAT_EQ(v->paralyzeUntil, 25.0f);
    EXPECT_TRUE(v->IsParalyzed());
    // The vehicle's health does not change through damage records.
    EXPECT_FLOAT_EQ(v->GetHealth(), 0.0f);
    StepPhysics(1);
    EXPECT_GT(v->GetPhysicsObject()->GetLinearVelocity().x, 0.0f);
    // Paralyze keeps the later end.
    v->Paralyze(1.0f);
    // One second counted from about 20 would end near 21, before 25, so the stored end stays.
    EXPECT_FLOAT_EQ(v->paralyzeUntil, 25.0f);
}

TEST_F(VehicleEntityTest, DamagePartsReachesTheDamageableSlots) {
    Vehicle* v = SpawnVehicle("car");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->SetPart(4, "wing", false, false));
    // Slots 0 and 4 are marked and slot 1 is not, so one call shows both outcomes.
    for (int s : {0, 4}) v->GetPart(s)->SetFlag(EntityFlags::kDamageable, true);
    DamageInfo info;
    info.Init(nullptr, nullptr, 5.0f, 1u);
    v->DamageParts(info);
    EXPECT_EQ(static_cast<TestPart*>(v->GetPart(0))->hits, 1);
    EXPECT_EQ(static_cast<TestPart*>(v->GetPart(1))->hits, 0);  // not damageable
    EXPECT_EQ(static_cast<TestPart*>(v->GetPart(4))->hits, 1);
    // On a client the same call skips the wheel in slot 0, which stays at one hit, but still
    // reaches the wing in slot 4, which goes to two.
    m_logic->isClient = true;
    v->DamageParts(info);
    EXPECT_EQ(static_cast<TestPart*>(v->GetPart(0))->hits, 1);  // wheels: the server's
    EXPECT_EQ(static_cast<TestPart*>(v->GetPart(4))->hits, 2);
    m_logic->isClient = false;
}

}  // namespace
}  // namespace vk2::ai::test
