// The level world of the character tests with the monsters' classes: a test
// monster that moves by its animation and counts the operations the base
// calls on it, a squad that hands out attack slots, a camera the dormancy
// measures against, and a model with the activities the monster plays.
#pragma once

#include <string>
#include <vector>

#include "actors/character_fixture.h"
#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "ai/monster_classes.h"
#include "ai/squad_link.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_container.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/anim_names.h"

namespace vk2::ai::test {

// A monster kind of the tests: walks by its animation (MoveCharacter) and
// records what the base class asks of it.
class TestMonster : public BaseMonster {
public:
    static ClassInfo s_classInfo;
    TestMonster() { SetClassInfo(&s_classInfo); }

    // Turns the velocity into the displacement of this frame before moving: 2 units per second
    // over 0.02 s becomes 0.04 units.
    void MoveByVelocity(const Vec3& velocity, float dt) override {
        ++moves;
        MoveCharacter(velocity * dt, dt);
    }
    // Records before handing over to the base, so the light-frame flag is read as the think loop
    // set it for this frame. Frames without that flag are the perception ticks, and their times go
    // into tickTimes.
    void Update() override {
        ++updates;
        if (!(m_flagsA & MonsterFlagA::kLightFrame)) tickTimes.push_back(GameClock::gameTime);
        BaseMonster::Update();
    }
    // The hooks from here on count or record without calling the base, so whatever the base does
    // in them does not happen for a TestMonster.
    void PostThink() override { ++postThinks; }
    void UpdateCorpse() override { ++corpseUpdates; }
    void OnInactiveChanged(bool inactive) override { inactiveCalls.push_back(inactive); }
    void OnActiveChanged(bool active) override { activeCalls.push_back(active); }

    int moves = 0;
    int updates = 0;
    int postThinks = 0;
    int corpseUpdates = 0;
    std::vector<float> tickTimes;
    std::vector<bool> inactiveCalls;
    std::vector<bool> activeCalls;
};
// The parent is the BaseMonster record, set at SetUp.
inline ClassInfo TestMonster::s_classInfo("TestMonster", sizeof(TestMonster), &CreateClassInstance<TestMonster>,
                                          &DestroyClassInstance, nullptr);

// A squad of the tests: members and per-enemy slot masks as a squad keeps
// them (16 members; 16 enemies and the entry of no enemy).
class TestSquad : public BaseEntity, public SquadLink {
public:
    static ClassInfo s_classInfo;
    TestSquad() { SetClassInfo(&s_classInfo); }

    // Adding a monster whose handle already names this squad succeeds without a second list entry.
    // A full squad returns false and leaves the monster's handle as it was.
    bool AddMember(BaseMonster* monster) override {
        if (monster->m_squad == GetHandle()) return true;
        if (members.size() >= static_cast<size_t>(kMaxMembers)) return false;
        members.push_back(monster);
        monster->m_squad = GetHandle();
        return true;
    }
    // Logs the death flag only when the monster was found, so removals counts real removals.
    // Returning right after the erase keeps the loop from running on over shifted indices.
    void RemoveMember(BaseMonster* monster, bool death) override {
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i] == monster) {
                members.erase(members.begin() + static_cast<long>(i));
                removals.push_back(death);
                return;
            }
    }
    void ShareTarget(BaseMonster*, BaseEntity*, const Vec3&) override {}
    // Gives out the lowest free slot of first..last and keeps a held slot that already lies in the
    // range. With mask 0b0101, range 0..3 and slot -1, slot 1 is taken and the mask becomes
    // 0b0111. Slots are shift counts into 32 bits, so the range must stay within 0..31.
    bool TakeSlot(EntityHandle enemy, int first, int last, int32_t& slot) override {
        if (slot >= first && slot <= last && slot != -1) return true;
        // Null when 16 other enemies hold slots. An entry claimed here stays reusable until a bit
        // is set in it, so leaving early on an empty range costs nothing.
        Entry* entry = Find(enemy, true);
        if (!entry || last < first) return false;
        for (int s = first; s <= last; ++s)
            if (!(entry->mask & (1u << s))) {
                // The old slot is given back only once a new one is found, so a failed call leaves
                // both the mask and the caller's slot unchanged.
                if (slot != -1) entry->mask &= ~(1u << slot);
                entry->mask |= 1u << s;
                slot = s;
                return true;
            }
        return false;
    }
    // Clearing the last bit also frees the entry for another enemy, as Find() treats an empty mask
    // as unused. An enemy without an entry is ignored.
    void ReleaseSlot(EntityHandle enemy, int slot) override {
        if (Entry* entry = Find(enemy, false)) entry->mask &= ~(1u << slot);
    }
    // True as soon as one slot of the range is held, not when all are: mask 0b0100 gives true for
    // 1..3 and false for 3..4.
    bool IsSlotRangeTaken(EntityHandle enemy, int first, int last) override {
        const uint32_t mask = GetEnemySlotMask(enemy);
        for (int s = first; s <= last; ++s)
            if (mask & (1u << s)) return true;
        return false;
    }
    uint32_t GetEnemySlotMask(EntityHandle enemy) override {
        Entry* entry = Find(enemy, false);
        return entry ? entry->mask : 0u;
    }
    int CountActiveMembers() override { return static_cast<int>(members.size()); }
    // Compares squared lengths, which order the same as distances and need no root. On a tie the
    // earlier member stays, and an empty squad gives null.
    BaseMonster* GetNearestMember(const Vec3& point) override {
        BaseMonster* best = nullptr;
        float bestDistance = 0.0f;
        for (BaseMonster* m : members) {
            const float d = (m->GetPos() - point).LengthSq();
            if (!best || d < bestDistance) best = m, bestDistance = d;
        }
        return best;
    }

    struct Entry {
        EntityHandle enemy = kNoEntity;
        uint32_t mask = 0;
    };
    // The entry of no enemy first, then up to 16 enemies; an empty mask is
    // reused.
    Entry* Find(EntityHandle enemy, bool create) {
        if (enemy == kNoEntity) return &entries[0];
        // The mask is tested along with the handle because released entries keep their old enemy,
        // and such a leftover must not count as a match.
        for (int i = 1; i <= kMaxEnemies; ++i)
            if (entries[i].enemy == enemy && entries[i].mask != 0) return &entries[i];
        if (!create) return nullptr;
        // Runs after the whole search has failed, so an enemy already listed further on is not
        // given a second entry.
        for (int i = 1; i <= kMaxEnemies; ++i)
            if (entries[i].mask == 0) {
                entries[i].enemy = enemy;
                return &entries[i];
            }
        return nullptr;
    }

    // Plain pointers that the squad does not own.
    std::vector<BaseMonster*> members;
    std::vector<bool> removals;
    Entry entries[kMaxEnemies + 1];
};
inline ClassInfo TestSquad::s_classInfo("TestSquad", sizeof(TestSquad), &CreateClassInstance<TestSquad>,
                                        &DestroyClassInstance, &BaseEntity::s_classInfo);

class MonsterWorldTest : public CharacterTest {
protected:
    static constexpr const char* kMonsterDefs = R"(
        monster = { class = 'TestMonster', health = 100, model = 'monster_model', sector_to_face = 120 },
        bare_monster = { class = 'TestMonster', health = 100 },
        squad = { class = 'TestSquad' },
        tag = { class = 'TagPoint' },
    )";

    void SetUp() override {
        CharacterTest::SetUp();
        // Has to come before the next line, which reads BaseMonster::s_record as the parent. The
        // parent in turn is set before TestMonster is registered, as its static initializer leaves
        // it null.
        RegisterMonsterClasses();
        TestMonster::s_classInfo.parent = BaseMonster::s_record;
        RegisterClassInfo(TestMonster::s_classInfo);
        RegisterClassInfo(TestSquad::s_classInfo);
        AIManager::Create();
        // At height 1, the height the think tests place their monsters at, so a monster's distance
        // is simply its offset in x and z.
        m_camera.position = Vec3{0.0f, 1.0f, 0.0f};
        m_camera.target = Vec3{0.0f, 1.0f, -1.0f};
        rend::PublishActiveCamera(&m_camera);
        m_savedThink = cvars::npc_think.GetInt();
        m_savedDistance = cvars::ai_monsterDistToUpdate.GetFloat();
    }
    void TearDown() override {
        cvars::npc_think.SetInt(m_savedThink);
        cvars::ai_monsterDistToUpdate.SetFloat(m_savedDistance);
        cvars::npc_ignoreDormant.SetInt(0);
        cvars::npc_dbgHealth.SetInt(0);
        cvars::npc_dbgSquad.SetInt(0);
        // The published pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture goes away.
        rend::PublishActiveCamera(nullptr);
        // The entities go while the AI manager still exists; destroying the manager first would
        // leave monsters to be torn down without it.
        m_container->Clear();
        AIManager::Destroy();
        CharacterTest::TearDown();
    }

    // The defs with the monster model: idle, walk, run and the four rotate
    // activities unless told otherwise.
    bool MonsterDefs(const std::string& own = "", bool backTurns = true) {
        // The name must match the model field of the monster def. The bare_monster def names no
        // model and so does not use these activities.
        AnimModel& model = MakeModel({{-1, {}, {}}}, "monster_model");
        model.Add({"idle", kActivityIdle});
        model.Add({"walk", MonsterActivity::kWalk});
        model.Add({"run", MonsterActivity::kRun});
        model.Add({"rot_left", MonsterActivity::kRotLeft});
        model.Add({"rot_right", MonsterActivity::kRotRight});
        if (backTurns) {
            model.Add({"rot_back_left", MonsterActivity::kRotBackLeft});
            model.Add({"rot_back_right", MonsterActivity::kRotBackRight});
        }
        // The caller's own defs are appended as text after the shared ones, so they must be
        // complete entries in the same syntax.
        return CharacterDefs(std::string(kMonsterDefs) + own);
    }

    TestMonster* Monster(const Vec3& at, const char* name = "m", const char* def = "monster") {
        // The cast is unchecked, so def has to name an entry whose class is TestMonster.
        auto* m = static_cast<TestMonster*>(m_container->SpawnEntityByDefName(def, name));
        // Not fatal, since gtest's ASSERT macros cannot be used in a function that returns a
        // value. Callers get the null and must check it themselves.
        EXPECT_NE(m, nullptr);
        if (m) {
            // Placed before PostSpawn(), so that whatever runs there already finds the monster at
            // its test position.
            m->SetPosition(at);
            m->PostSpawn();
        }
        return m;
    }

    // Runs the monster's think for frames of dt.
    void Think(BaseMonster* m, int frames, float dt = 0.02f) {
        // The clock moves before each think, so the monster sees the time at the end of its frame.
        // It is shared and keeps its value between calls: thinking for two monsters in turn puts
        // the second one later in time.
        GameClock::delta = dt;
        for (int i = 0; i < frames; ++i) {
            GameClock::gameTime += dt;
            m->Think();
        }
    }

    // Unlike Monster(), this does not call PostSpawn(); a test that needs it must do so itself.
    BaseEntity* Named(const char* def, const char* name, const Vec3& at) {
        BaseEntity* e = m_container->SpawnEntityByDefName(def, name);
        EXPECT_NE(e, nullptr) << def;
        if (e) e->SetPosition(at);
        return e;
    }

    rend::Camera m_camera;
    // The initial values of these two are placeholders; SetUp() overwrites them with the current
    // settings, which TearDown() puts back.
    int m_savedThink = 1;
    float m_savedDistance = 30.0f;
};

}  // namespace vk2::ai::test
