// A world for the door, lever, valve, button and generator tests: the
// level-world fixture with a game logic (the valve asks it for a player),
// frames on the game clock, level-file nodes and a counter that notes the
// events wired to it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/xml/xml_document.h"
#include "entity/entity_list.h"
#include "entity/game_logic.h"
#include "entity/save_game.h"
#include "level/blast_fixture.h"

namespace vk2::ai::test {

class MechanismTest : public LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        m_logic = CreateGameLogic();
        GetAlwaysThinkList().Clear();
        GameClock::frameCount = 1;
    }
    void TearDown() override {
        GetAlwaysThinkList().Clear();
        DestroyGameLogic();
        LevelWorldTest::TearDown();
    }

    // One frame of dt seconds: the think pass (the always-think list with
    // it), then the events and the deletions.
    void Tick(float dt = 0.05f) {
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        m_container->Think(dt);
        Deliver();
        m_container->DeleteRemovedEntities();
        ++GameClock::frameCount;
    }
    void Ticks(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) Tick(dt);
    }
    // Frames until the condition holds, at most `seconds` of game time.
    template <typename F>
    bool TickUntil(F done, float seconds = 10.0f) {
        for (float t = 0.0f; t < seconds; t += 0.05f) {
            if (done()) return true;
            Tick();
        }
        return done();
    }

    // Loads the entity from an "Entity" node of these attributes ("Pos"
    // added), as a level file would.
    bool LoadNode(BaseEntity* e, const std::map<std::string, std::string>& attributes) {
        m_doc.Pugi().reset();
        xml::Node node = m_doc.Pugi().append_child("Entity");
        node.append_attribute("Pos") = "0 0 0";
        for (const auto& [key, value] : attributes) node.append_attribute(key.c_str()) = value.c_str();
        return e->Load(node);
    }

    static bool Listed(const BaseEntity* e) {
        const AlwaysThinkList& list = GetAlwaysThinkList();
        for (int i = 0; i < list.Count(); ++i)
            if (list.At(i) == e->GetHandle()) return true;
        return false;
    }

    // Each event of the list wired to the counter under its own name.
    EventCounter* Counter() {
        if (!m_counter) m_counter = SpawnAs<EventCounter>("counter", "counter");
        return m_counter;
    }
    void WireToCounter(ActionList& list, const char* name) {
        Counter();
        Wire(list, "counter", name);
    }

    // The player slot's entity (the valve runs back only with a player).
    void SetPlayer(BaseEntity* e) { m_logic->playerSlots[m_logic->localSlot].entity = e ? e->GetHandle() : -1; }

    // Save image of the entity's runtime block, loaded into another entity.
    static void CopyRuntime(BaseEntity* from, BaseEntity* to) {
        SaveGame save;
        save.Begin();
        from->SaveRuntime(save);
        save.Finish();
        ASSERT_TRUE(save.CheckHeader());
        to->LoadRuntime(save);
        EXPECT_FALSE(save.Refused());
        EXPECT_EQ(save.Remaining(), 0u);
    }

    GameLogic* m_logic = nullptr;
    EventCounter* m_counter = nullptr;
    xml::Document m_doc;
};

}  // namespace vk2::ai::test
