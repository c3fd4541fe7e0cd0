// The level classes over the entity fixture, with a physics world whose
// touch pairs the tests set (fake bodies fed to the pair tracker each
// sub-step), the event queue, game materials and test classes: a damageable
// victim, a vehicle the player may drive, a character and a monster.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../entity/entity_fixture.h"
#include "entity/action_events.h"
#include "entity/damage_info.h"
#include "entity/entity_physics.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "entity/player_input.h"
#include "entity/save_game.h"
#include "level/level_classes.h"
#include "level/reverb_volumes.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "support/log_capture.h"

namespace vk2::ai::test {

using vk2::test::LogCapture;

// Records the hits it takes; a hit that kills it removes it when asked.
class Victim : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    Victim() { SetClassInfo(&s_classInfo); }
    void TakeDamage(const DamageInfo& info) override {
        hits.push_back(info);
        BaseEntity::TakeDamage(info);
    }
    void Killed(const DamageInfo& info) override {
        BaseEntity::Killed(info);
        if (removeWhenKilled) Remove();
    }
    // A box body of the local bounds: dynamic or static.
    void UseBoxBody(bool dynamic) {
        m_physicsDesc = 2;
        m_physicsFlags = dynamic ? 0u : 1u;
    }
    std::vector<DamageInfo> hits;
    bool removeWhenKilled = true;
};
inline ClassInfo Victim::s_classInfo("Victim", sizeof(Victim), &CreateClassInstance<Victim>, &DestroyClassInstance,
                                     &BaseEntity::s_classInfo);

// Under the registry's "Vehicle" record (the parent is set at set-up).
class TestVehicle : public BaseEntity, public PlayerDrivenVehicle {
public:
    static ClassInfo s_classInfo;
    TestVehicle() { SetClassInfo(&s_classInfo); }
    VehicleControls& Controls() override { return controls; }
    bool IsControlBlocked() const override { return false; }
    float ForwardSpeed() override { return 0.0f; }
    void StopSoundsWithId(int) override {}
    VehicleControls controls;
};
inline ClassInfo TestVehicle::s_classInfo("TestVehicle", sizeof(TestVehicle), &CreateClassInstance<TestVehicle>,
                                          &DestroyClassInstance, nullptr);

// Under "BaseCharacter".
class TestCharacter : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    TestCharacter() { SetClassInfo(&s_classInfo); }
};
inline ClassInfo TestCharacter::s_classInfo("TestCharacter", sizeof(TestCharacter),
                                            &CreateClassInstance<TestCharacter>, &DestroyClassInstance, nullptr);

// Under "BaseMonster".
class TestMonster : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    TestMonster() { SetClassInfo(&s_classInfo); }
};
inline ClassInfo TestMonster::s_classInfo("TestMonster", sizeof(TestMonster), &CreateClassInstance<TestMonster>,
                                          &DestroyClassInstance, nullptr);

// The current player character, as the actors library will provide it.
class TestPlayerHooks : public PlayerCharacterHooks {
public:
    BaseEntity* Entity() override { return entity; }
    bool IsDead() override { return entity && entity->HasFlag(EntityFlags::kDead); }
    bool HasMeleeWeapon() override { return false; }
    bool HasRangedWeapon() override { return false; }
    void GiveWeapon(const char*) override {}
    void FillAmmo() override {}
    float Energy() override { return 0.0f; }
    float MaxEnergy() override { return 0.0f; }
    void SetEnergy(float) override {}
    void AddGrenades(int) override {}
    void SetAbility(int, bool) override {}
    BaseEntity* entity = nullptr;
};

inline std::vector<std::pair<EntityHandle, EntityHandle>>& TouchingPairs() {
    static std::vector<std::pair<EntityHandle, EntityHandle>> pairs;
    return pairs;
}

inline const char* kLevelTestDefs = R"(Def = {
  Touchable = { class = 'Touchable' }, Location = { class = 'Location' },
  TriggerRemove = { class = 'TriggerRemove' }, CheckPoint = { class = 'CheckPoint' },
  BaseFilter = { class = 'BaseFilter' }, FilterClass = { class = 'FilterClass' },
  FilterName = { class = 'FilterName' }, FilterPlayer = { class = 'FilterPlayer' },
  FilterPlayerVehicle = { class = 'FilterPlayerVehicle' }, TriggerHurt = { class = 'TriggerHurt' },
  BaseClip = { class = 'BaseClip' },
  victim = { class = 'Victim', damageable = true, health = 20 },
  prop = { class = 'Victim', damageable = false },
  vehicle = { class = 'TestVehicle' }, character = { class = 'TestCharacter' },
  monster = { class = 'TestMonster' },
})";

class LevelTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        RegisterLevelClasses();
        TestVehicle::s_classInfo.parent = FindClassInfo("Vehicle");
        TestCharacter::s_classInfo.parent = FindClassInfo("BaseCharacter");
        TestMonster::s_classInfo.parent = FindClassInfo("BaseMonster");
        ASSERT_NE(TestVehicle::s_classInfo.parent, nullptr);
        ASSERT_NE(TestCharacter::s_classInfo.parent, nullptr);
        ASSERT_NE(TestMonster::s_classInfo.parent, nullptr);
        for (ClassInfo* c : {&Victim::s_classInfo, &TestVehicle::s_classInfo, &TestCharacter::s_classInfo,
                             &TestMonster::s_classInfo})
            RegisterClassInfo(*c);
        PhysicsWorld::Init();
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        ASSERT_TRUE(PhysicsWorld::CreateWorld());
        for (int g = 0; g < PhysicsWorld::kGroupCount; ++g) PhysicsWorld::SetCollisionGroupMask(g, 0);
        ReservePhysicsEvents();
        m_bodyHooks = PhysicsWorld::Hooks();
        // The touches come from the tests' pairs, not from the bodies.
        PhysicsWorldHooks hooks = PhysicsWorld::Hooks();
        hooks.collectTouches = &FeedTouches;
        hooks.collectContacts = nullptr;
        PhysicsWorld::SetHooks(hooks);
        TouchingPairs().clear();
        GameMaterialManager::Create();
        ASSERT_TRUE(Run("Materials = { Default = { phys = {} }, Water = { phys = { friction = 0.1 } },"
                        " Metal = { phys = {} } }"));
        ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
        GameMaterialManager::Get()->InitPhysics();
        ActionEventQueue::Create();
        ASSERT_TRUE(LoadDefs(kLevelTestDefs));
        GameClock::delta = 0.125f;
    }
    void TearDown() override {
        SetPlayerCharacterHooks(nullptr);
        TouchingPairs().clear();
        m_container->Clear();
        ReverbVolumeList::Clear();
        ActionEventQueue::Destroy();
        FreePhysicsEvents();
        GameMaterialManager::Destroy();
        PhysicsWorld::DeletePendingObjects();
        PhysicsWorld::DestroyWorld();
        EntityTest::TearDown();
    }

    template <typename T = BaseEntity>
    T* Make(const char* def, const char* name) {
        return static_cast<T*>(m_container->SpawnEntityByDefName(def, name));
    }

    // The pairs that touch from the next step on (by handle, resolved each
    // sub-step, so removed entities drop out).
    void SetTouching(std::vector<std::pair<BaseEntity*, BaseEntity*>> pairs) {
        TouchingPairs().clear();
        for (auto& [a, b] : pairs) TouchingPairs().push_back({a->GetHandle(), b->GetHandle()});
    }
    // One physics sub-step and the touch calls it gives.
    void Step() {
        PhysicsWorld::Step(PhysicsWorld::kSubStep);
        ProcessTouchEvents();
    }
    // A game frame of dt: the think pass and the end-of-frame deletion.
    void Tick(float dt = 0.125f) {
        GameClock::delta = dt;
        Frame(dt);
    }

    // Touches and contacts from the bodies themselves, between the groups
    // that collide in a game.
    void UseBodyTouches() {
        PhysicsWorld::SetHooks(m_bodyHooks);
        uint32_t masks[32];
        FillCollisionGroupMasks(masks);
        for (int g = 0; g < PhysicsWorld::kGroupCount; ++g) PhysicsWorld::SetCollisionGroupMask(g, masks[g]);
    }
    PhysicsWorldHooks m_bodyHooks;

    // A FireAction on the list aimed at target.
    static void Wire(ActionList& list, const char* target, const char* action) {
        FireAction* a = list.PushFront();
        a->target = target;
        a->action = action;
        a->timesToFire = -1;
    }
    // The queued events' activators' names, in order.
    std::vector<std::string> QueuedActivators() const {
        std::vector<std::string> names;
        ActionEventQueue* q = GetActionEventQueue();
        for (int i = 0; q && i < q->Count(); ++i) {
            BaseEntity* e = m_container->GetEntity(q->At(i)->activator);
            names.push_back(e ? e->GetName() : "?");
        }
        return names;
    }

private:
    static PhysicsObject* FakeBody(EntityHandle handle) {
        static std::vector<std::unique_ptr<PhysicsObject>> bodies;
        EntityContainer* c = GetEntityContainer();
        BaseEntity* e = c ? c->GetEntity(handle) : nullptr;
        if (!e) return nullptr;
        for (auto& b : bodies)
            if (b->m_owner == e) return b.get();
        bodies.push_back(std::make_unique<PhysicsObject>());
        bodies.back()->m_owner = e;
        return bodies.back().get();
    }
    static void FeedTouches(int, const ContactRecord*) {
        std::vector<ContactRecord> records;
        EntityContainer* c = GetEntityContainer();
        for (auto& [a, b] : TouchingPairs()) {
            BaseEntity* ea = c ? c->GetEntity(a) : nullptr;
            BaseEntity* eb = c ? c->GetEntity(b) : nullptr;
            if (!ea || !eb || ea->IsRemoved() || eb->IsRemoved()) continue;
            ContactRecord r;
            r.objects[0] = FakeBody(a);
            r.objects[1] = FakeBody(b);
            records.push_back(r);
        }
        RecordTouches(static_cast<int>(records.size()), records.data());
    }
};

}  // namespace vk2::ai::test
