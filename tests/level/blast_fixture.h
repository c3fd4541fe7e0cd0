// A world for the blast, breakable, gib, ragdoll and joint tests: the level
// classes, a physics world with the game's collision groups, game materials,
// models of the tests' own and box bodies placed by the tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "entity/animated_entity_fixture.h"
#include "entity/action_events.h"
#include "entity/entity_physics.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "level/level_classes.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace vk2::ai::test {

// Counts the actions it receives.
class EventCounter : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    EventCounter() { SetClassInfo(&s_classInfo); }
    // Accepts whatever action comes, so an event can't get lost for want of a handler. A null
    // action is kept as an empty string, because a std::string can't be built from null.
    bool AcceptEvent(const char* action, BaseEntity* activator, BaseEntity*, const Variant&) override {
        actions.push_back(action ? action : "");
        lastActivator = activator;
        return true;
    }
    std::vector<std::string> actions;
    // A plain pointer to the last sender. A test that reuses the counter resets it between rounds.
    BaseEntity* lastActivator = nullptr;
};
// Inline because the header is included by more than one test source, which must share a single
// definition.
inline ClassInfo EventCounter::s_classInfo("EventCounter", sizeof(EventCounter), &CreateClassInstance<EventCounter>,
                                           &DestroyClassInstance, &BaseEntity::s_classInfo);

// Base of the tests that need bodies as well as entities. SetUp builds the world from the classes
// up and TearDown takes it apart with the entities first, since their bodies and materials belong
// to what is released after them.
class LevelWorldTest : public EntityTest {
protected:
    // Defs every test may use; a test appends its own.
    static constexpr const char* kBaseDefs = R"(
        box = { class = 'BaseEntity', physics = { solid_type = 2, mass = 10 } },
        light_box = { class = 'BaseEntity', physics = { solid_type = 2, mass = 1 } },
        heavy_box = { class = 'BaseEntity', physics = { solid_type = 2, mass = 2 } },
        still_box = { class = 'BaseEntity', physics = { solid_type = 2, kinematic = true } },
        wall = { class = 'BaseEntity', physics = { solid_type = 2, static = true } },
        target = { class = 'BaseEntity', damageable = true, health = 1000, physics = { solid_type = 2 } },
        EffectEntity = { class = 'EffectEntity' },
        counter = { class = 'EventCounter' },
    )";

    void SetUp() override {
        EntityTest::SetUp();
        // Classes must be known before a def can spawn one of them. The counter is the tests' own,
        // so it is registered separately.
        RegisterLevelClasses();
        RegisterClassInfo(EventCounter::s_classInfo);
        Models().clear();
        // The lookup captures nothing and reaches the models through the static map. An unknown or
        // null name gives null, so an entity simply has no model.
        SetEntityModelLookup([](const char* name) -> rend::RenderModel* {
            auto it = Models().find(name ? name : "");
            return it == Models().end() ? nullptr : &it->second->model;
        });
        SeedRandom(1);
        // The clock is global and tests change it, so each one starts again from 0.05 s steps at
        // time 0.
        GameClock::delta = 0.05f;
        GameClock::gameTime = 0.0f;
        PhysicsWorld::Init();
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        ASSERT_TRUE(PhysicsWorld::CreateWorld());
        uint32_t masks[32];
        FillCollisionGroupMasks(masks);
        for (int g = 0; g < 22; ++g) PhysicsWorld::SetCollisionGroupMask(g, masks[g]);
        ReservePhysicsEvents();
        GameMaterialManager::Create();
        // The script has to run first, because LoadFromGlobals reads the Materials table that it
        // defines.
        ASSERT_TRUE(Run("Materials = { Default = { phys = {} }, Flesh = { phys = {} },"
                        " glass = { phys = {}, dmg_explosion = 0.5 } }"));
        ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
        GameMaterialManager::Get()->InitPhysics();
        saved_linear = cvars::game_linearExplosions.GetFloat();
        // A queue that already exists is left to its owner; one made here is destroyed in
        // TearDown.
        if (!GetActionEventQueue()) {
            ActionEventQueue::Create();
            m_ownQueue = true;
        }
    }

    void TearDown() override {
        cvars::game_linearExplosions.SetFloat(saved_linear);
        cvars::cl_debugExplosions.SetInt(0);
        cvars::cl_debugGibs.SetInt(0);
        // Entities go while the physics world still stands, since they give up their bodies to it.
        // Bodies waiting to be deleted are then freed before the world itself.
        m_container->Clear();
        GetAutoFadeRemoveList().Clear();
        FreePhysicsEvents();
        GameMaterialManager::Get()->ReleasePhysics();
        GameMaterialManager::Destroy();
        PhysicsWorld::DeletePendingObjects();
        PhysicsWorld::DestroyWorld();
        SetEntityModelLookup(nullptr);
        if (m_ownQueue) ActionEventQueue::Destroy();
        EntityTest::TearDown();
        // Last, as entities and the lookup may refer to these models until here.
        Models().clear();
    }

    // The script assigns the whole Def table, so a test that calls this a second time must repeat
    // those of its own defs it still needs. The text is pasted in behind the base defs.
    bool Defs(const std::string& own) { return LoadDefs(std::string("Def = {") + kBaseDefs + own + "}"); }

    static std::map<std::string, std::unique_ptr<AnimModel>>& Models() {
        static std::map<std::string, std::unique_ptr<AnimModel>> models;
        return models;
    }
    // A model of the same name is replaced, which frees the old one. Each model is allocated on
    // its own, so a reference stays good while others are added.
    AnimModel& MakeModel(const std::vector<BoneShape>& bones, const char* name) {
        auto& slot = Models()[name];
        slot = std::make_unique<AnimModel>(name, bones);
        return *slot;
    }

    // An entity of the def at the position with a box of the half extents
    // and its body.
    BaseEntity* Place(const char* def, const Vec3& at, const Vec3& half = {0.5f, 0.5f, 0.5f},
                      const char* name = nullptr) {
        BaseEntity* e = m_container->SpawnEntityByDefName(def, name);
        EXPECT_NE(e, nullptr) << def;
        if (!e) return nullptr;
        // Position and bounds come before CreatePhysics, which needs them to build the body.
        e->SetPosition(at);
        e->SetLocalBounds(-half, half);
        EXPECT_TRUE(e->CreatePhysics()) << def;
        return e;
    }
    // A static wall that blocks sight (collision group 1).
    BaseEntity* Wall(const Vec3& at, const Vec3& half) {
        BaseEntity* w = Place("wall", at, half);
        // The group is set on the finished body, so it can't be done before Place.
        if (w && w->GetPhysicsObject()) w->GetPhysicsObject()->SetCollisionGroup(1);
        return w;
    }
    template <typename T>
    T* SpawnAs(const char* def, const char* name = nullptr) {
        // The cast is unchecked: the def must be of class T or one derived from it. An unknown def
        // gives null.
        return static_cast<T*>(m_container->SpawnEntityByDefName(def, name));
    }
    // Gives zero for a missing entity or body as well as for one at rest.
    static Vec3 Velocity(BaseEntity* e) {
        return e && e->GetPhysicsObject() ? e->GetPhysicsObject()->GetLinearVelocity() : Vec3{};
    }
    // Fixed physics sub-steps of the world, then the hand-over to the entities.
    static void StepPhysics(int steps) {
        for (int i = 0; i < steps; ++i) {
            PhysicsWorld::Step(PhysicsWorld::kSubStep);
            PhysicsWorld::FetchResult();
        }
        // Done once after all sub-steps, so the entities see the final state and not those in
        // between.
        UpdateEntitiesFromPhysics();
    }

    // An entry of the event list that removes the named entity.
    static void WireRemove(ActionList& list, const char* target) { Wire(list, target, "Remove"); }
    static void Wire(ActionList& list, const char* target, const char* action) {
        FireAction* f = list.PushFront();
        f->target = target;
        f->action = action;
        f->timesToFire = -1;
    }
    static void Deliver() {
        // An update by zero seconds hands over what is already due without letting time pass.
        if (ActionEventQueue* q = GetActionEventQueue()) q->Update(0.0f);
    }

    float saved_linear = 1.0f;
    bool m_ownQueue = false;
};

}  // namespace vk2::ai::test
