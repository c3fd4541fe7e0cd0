// A level world with the characters' classes, a player model of the tests'
// own, player defs, a floor to stand on and the bus messages posted.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "actors/actor_classes.h"
#include "actors/player_character.h"
#include "actors/player_state.h"
#include "core/kernel/message_bus.h"
#include "core/registry/global_objects.h"
#include "entity/relationship_table.h"
#include "entity/save_game.h"
#include "level/blast_fixture.h"

namespace vk2::ai::test {

// The comparison is strict and per component, so a NaN in either vector makes it false.
inline bool NearVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// Collects the messages of the ids it subscribed to.
struct PostedProbe : BusListener {
    void OnMessage(const BusMessage& m) override { got.push_back(m); }
    // Reading leaves the collected messages in place and in order of arrival, so several ids can
    // be looked up from the same batch.
    std::vector<BusMessage> Of(int32_t id) const {
        std::vector<BusMessage> out;
        for (const BusMessage& m : got)
            if (m.id == id) out.push_back(m);
        return out;
    }
    std::vector<BusMessage> got;
};

// The base of the player tests: SetUp provides the classes, the relationship table, the bus and
// the models, but no defs and no player. A test loads the defs with PlayerDefs and then calls
// SpawnPlayer.
class PlayerTest : public LevelWorldTest {
protected:
    // The player's model: bones b0 (root) .. b3, with sequences for IDLE.
    static constexpr const char* kPlayerDefs = R"(
        Player = { class = 'PlayerCharacter', model = 'human', health = 100, damageable = true },
        MutantPlayer = { class = 'PlayerCharacter', model = 'human', mutantModel = 'mutant',
                         transitionModel = 'change', health = 100 },
        BigPlayer = { class = 'PlayerCharacter', model = 'human', health = 200 },
        NoMeleePlayer = { class = 'PlayerCharacter', model = 'human', health = 100, use_melee_weapon = false },
        Angles1 = { class = 'PlayerCharacter', stop_rotation_angle = 30, start_rotation_angle = 90,
                    safe_fall_height = 4, fatal_fall_height = 3 },
        Angles2 = { class = 'PlayerCharacter', stop_rotation_angle = 2, safe_fall_height = -1 },
        NotAPlayer = { class = 'BaseEntity' },
        Weapon = { class = 'BaseEntity' },
        EnvPlayerState = { class = 'EnvPlayerState' },
        LogicChangePlayer = { class = 'LogicChangePlayer' },
    )";

    void SetUp() override {
        LevelWorldTest::SetUp();
        RegisterActorClasses();
        m_table = static_cast<RelationshipTable*>(RelationshipTable::s_classInfo.create());
        RegisterGlobalObject("RelationshipTable", m_table);
        // A bus that was already there belongs to someone else. Remembering this lets TearDown
        // destroy only the one created here.
        m_hadBus = GetMessageBus() != nullptr;
        m_bus = m_hadBus ? GetMessageBus() : CreateMessageBus();
        m_probeSlot = m_bus->AddListener(&m_probe);
        // These ids are heard in every test; others need a further Subscribe on m_probeSlot before
        // the message is sent.
        for (int32_t id : {50009, 50014, 50025, 50026}) m_bus->Subscribe(m_probeSlot, id);
        // The three names match model, mutantModel and transitionModel in the defs. All share one
        // skeleton, and the idle sequence slides bone 1 from its rest offset to the same offset,
        // so it does not move the body.
        for (const char* name : {"human", "mutant", "change"})
            MakeModel({{-1, {}, {}}, {0, {0, 0.9f, 0}, {}}, {1, {0.3f, 0.5f, 0}, {}}, {1, {-0.3f, 0.5f, 0}, {}}},
                      name)
                .Add({"idle", 1, 1.0f, {Slide(1, {0, 0.9f, 0}, {0, 0.9f, 0})}});
    }
    // Taken down in reverse: the entities go first, while the bus and the table still exist. The
    // probe must be unhooked because it dies with the fixture, whereas a bus found at SetUp lives
    // on.
    void TearDown() override {
        m_container->Clear();
        m_bus->RemoveListener(m_probeSlot);
        if (!m_hadBus) DestroyMessageBus();
        UnregisterGlobalObject("RelationshipTable");
        RelationshipTable::s_classInfo.destroy(m_table);
        LevelWorldTest::TearDown();
        // Looked at last, after everything is gone: a pointer left here would reach into the next
        // test.
        EXPECT_EQ(PlayerCharacter::s_player, nullptr);
        EXPECT_EQ(EnvPlayerState::s_instance, nullptr);
    }

    // The caller's defs are appended to the same text, which works because the last shared entry
    // ends with a comma.
    bool PlayerDefs(const std::string& own = "") { return Defs(std::string(kPlayerDefs) + own); }

    PlayerCharacter* SpawnPlayer(const char* def = "Player", const char* name = "Player") {
        return PlayerCharacter::Cast(m_container->SpawnEntityByDefName(def, name));
    }
    // The messages posted since the last call.
    std::vector<BusMessage> Posted(int32_t id) {
        // Queued messages arrive first, then one id is picked and the whole probe is emptied,
        // other ids included. To see two ids of one batch, read the first with m_probe.Of and call
        // this last.
        m_bus->DispatchQueued();
        std::vector<BusMessage> out = m_probe.Of(id);
        m_probe.got.clear();
        return out;
    }
    // A static floor whose top is at height y.
    void Floor(float y) {
        Matrix44 at;
        // The box is 0.5 high on each side of its centre, so for y = 0 the centre sits at -0.5 and
        // the top at 0.
        at.SetTranslation({0, y - 0.5f, 0});
        ASSERT_NE(PhysicsWorld::CreateStaticBox(PhysicsWorld::DefaultMaterial(), {50, 0.5f, 50}, at, 0), nullptr);
    }
    // Reads level entities; PostSpawn for each when asked (false when one fails).
    bool ReadLevel(const std::string& entities, bool postSpawn = true) {
        // The document is a member, so its nodes stay valid after the return, until the next call
        // resets it.
        m_doc.reset();
        if (!m_doc.load_string(("<EntityContainer>" + entities + "</EntityContainer>").c_str())) return false;
        if (!m_container->ReadEntities(m_doc.document_element())) return false;
        bool ok = true;
        // This walks the whole container, so entities spawned earlier get PostSpawn too. PostSpawn
        // stands to the left of ok, so that one failure does not keep the rest from being called.
        if (postSpawn)
            for (int i = 0; i < m_container->Entities().Count(); ++i)
                ok = m_container->Entities().At(i)->PostSpawn() && ok;
        return ok;
    }
    // The queued level events delivered.
    void Deliver() { GetActionEventQueue()->Update(0.0f); }
    // The whole run-time image of an entity, ready to be read.
    static SaveGame Image(BaseEntity* e) {
        SaveGame save;
        save.Begin();
        e->SaveRuntime(save);
        save.Finish();
        return save;
    }

    RelationshipTable* m_table = nullptr;
    MessageBus* m_bus = nullptr;
    bool m_hadBus = false;
    PostedProbe m_probe;
    pugi::xml_document m_doc;
    int m_probeSlot = -1;
};

}  // namespace vk2::ai::test
