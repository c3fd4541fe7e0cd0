// A running script server, the entity class records, definitions and the
// container for each test, with entity classes of the tests' own.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "script/script_fixture.h"

namespace vk2::ai::test {

// What the test entities did, in order ("precache <name>", "spawn <name>", ...).
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// An entity that records its calls; its Load and Save answer as told.
class Crate : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    static inline int s_alive = 0;
    static inline bool s_loadResult = true;
    static inline bool s_saveResult = true;

    Crate() {
        SetClassInfo(&s_classInfo);
        ++s_alive;
    }
    ~Crate() override { --s_alive; }

    bool Precache() override {
        Journal().push_back("precache " + std::string(GetName()));
        return true;
    }
    void Spawn(const ScriptDict&) override { Journal().push_back("spawn " + std::string(GetName())); }
    void Think() override {
        Journal().push_back("think " + std::string(GetName()));
        ++thinks;
        if (nextDelay >= 0.0f) SetThinkDelay(nextDelay);
    }
    bool Load(xml::Node node) override {
        Journal().push_back("load " + std::string(GetName()));
        loadedFrom = node.attribute("Extra").value();
        return s_loadResult;
    }
    bool Save(xml::Node node) override {
        node.append_attribute("Name") = GetName();
        return s_saveResult;
    }
    bool CreatePhysics() override {
        Journal().push_back("physics " + std::string(GetName()));
        return true;
    }

    void MarkSpawnedByParent() { SetFlag(EntityFlags::kSpawnedByParent, true); }
    void SetParentHandle(EntityHandle parent) { m_parent = parent; }
    void SetNetIdForLoad(EntityHandle id) { m_netId = id; }

    int thinks = 0;
    float nextDelay = -1.0f;  // a delay set after each think, when not negative
    std::string loadedFrom;
};

inline ClassInfo Crate::s_classInfo("Crate", sizeof(Crate), &CreateClassInstance<Crate>, &DestroyClassInstance,
                                    &BaseEntity::s_classInfo);

// A class that is not an entity.
class Pebble : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    static inline int s_alive = 0;
    Pebble() {
        SetClassInfo(&s_classInfo);
        ++s_alive;
    }
    ~Pebble() override { --s_alive; }
};

inline ClassInfo Pebble::s_classInfo("Pebble", sizeof(Pebble), &CreateClassInstance<Pebble>, &DestroyClassInstance,
                                     &vk2Unk::s_classInfo);

class EntityTest : public vk2::test::ScriptTest {
protected:
    void SetUp() override {
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        ResetClassRegistry();
        RegisterEntityClasses();
        RegisterClassInfo(Crate::s_classInfo);
        RegisterClassInfo(Pebble::s_classInfo);
        ScriptTest::SetUp();
        Journal().clear();
        Crate::s_loadResult = true;
        Crate::s_saveResult = true;
        SetNetworkRole(NetworkRole::SinglePlayer);
        SetGameplayMask(0xFFFFFFFFu);
        CreateEntityDefs();
        m_container = CreateEntityContainer();
    }

    void TearDown() override {
        DestroyEntityContainer();
        DestroyEntityDefs();
        SetNetworkRole(NetworkRole::SinglePlayer);
        SetGameplayMask(0xFFFFFFFFu);
        ScriptTest::TearDown();
        EXPECT_EQ(Crate::s_alive, 0);
    }

    // Runs the script that fills `Def`, then loads the definitions.
    bool LoadDefs(const std::string& script) {
        EXPECT_TRUE(Run(script)) << g_scriptServer.GetLastError();
        return GetEntityDefs()->Load();
    }

    Crate* Spawn(const char* defName, const char* name) {
        return static_cast<Crate*>(m_container->SpawnEntityByDefName(defName, name));
    }

    // One frame: the think pass, then the end-of-frame deletion.
    void Frame(float dt = 0.125f) {
        m_container->Think(dt);
        m_container->DeleteRemovedEntities();
        ++GameClock::frameCount;
    }

    EntityContainer* m_container = nullptr;
};

}  // namespace vk2::ai::test
