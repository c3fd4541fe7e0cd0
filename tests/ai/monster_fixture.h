// A level world with the player's and the monsters' classes, the AI manager,
// the stimulus list and a monster class of the tests' own that records what
// BaseMonster asks of it: pains, knock-backs, lost enemies, and the answers
// it gives (gibbing, the death and fatality activities, its character type).
#pragma once

#include <string>
#include <vector>

#include "actors/player_fixture.h"
#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "ai/monster_classes.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/stimulus_list.h"
#include "render/model/anim_names.h"

namespace vk2::ai::test {

class RecordingMonster : public BaseMonster {
public:
    static ClassInfo s_classInfo;
    RecordingMonster() { SetClassInfo(&s_classInfo); }

    void PlayPain() override { ++pains; }
    void OnHitImpulse(const DamageInfo& info) override {
        ++impulses;
        BaseMonster::OnHitImpulse(info);
    }
    void OnEnemyLost() override { ++enemiesLost; }
    bool ShouldGib(const DamageInfo& info, bool corpse) override {
        (void)corpse;
        return gibs || (info.type & DamageType::kAlwaysGib) != 0;
    }
    int GetDeathActivity(const DamageInfo& info) override {
        (void)info;
        return deathActivity;
    }
    int GetFatalityActivity() override { return fatalityActivity; }
    int GetCharacterType() override { return characterType; }
    int GetHearingMask() override { return hearingMask; }

    int pains = 0;
    int impulses = 0;
    int enemiesLost = 0;
    bool gibs = false;
    int deathActivity = 0;
    int fatalityActivity = 0;
    int characterType = 4;
    int hearingMask = 7;
};
// The parent is the BaseMonster record, set at SetUp.
inline ClassInfo RecordingMonster::s_classInfo("RecordingMonster", sizeof(RecordingMonster),
                                               &CreateClassInstance<RecordingMonster>, &DestroyClassInstance, nullptr);

// Records the decals it receives.
class DecalCatcher : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    DecalCatcher() { SetClassInfo(&s_classInfo); }
    void AddDecal(const char* name, const Vec3& point, const Vec3& normal, const Vec3& tangent, float size,
                  int bone) override {
        (void)point;
        (void)normal;
        (void)tangent;
        (void)bone;
        decals.push_back(name ? name : "");
        lastSize = size;
    }
    std::vector<std::string> decals;
    float lastSize = 0.0f;
};
inline ClassInfo DecalCatcher::s_classInfo("DecalCatcher", sizeof(DecalCatcher), &CreateClassInstance<DecalCatcher>,
                                           &DestroyClassInstance, &BaseEntity::s_classInfo);

class MonsterTest : public PlayerTest {
protected:
    // Monsters are in group 1, the player in 0; a second kind of monster in
    // group 2. Group 1 is hostile to 0 and neutral to 2.
    static constexpr const char* kMonsterDefs = R"(
        monster = { class = 'RecordingMonster', model = 'beast', damageable = true, health = 100, relationship_group = 1,
                    blood_splat = { { decal = 'blood_a', size = 2 } }, death_sound = 'beast_dies',
                    gibs = { { model = 'gib', joint = 'b1' }, { model = 'gib', joint = 'b1' } } },
        dry_monster = { class = 'RecordingMonster', model = 'beast', damageable = true, health = 100, relationship_group = 1 },
        empty_blood = { class = 'RecordingMonster', model = 'beast', damageable = true, health = 100, relationship_group = 1,
                        blood_splat = {} },
        rich = { class = 'RecordingMonster', model = 'beast', damageable = true, corpse_genes = 3, fatality_disp = Vec3(0, 0, -2),
                 chest_bone = 'b1' },
        stranger = { class = 'RecordingMonster', model = 'beast', damageable = true, health = 100, relationship_group = 2 },
        simple_gib = { class = 'SimpleGib', physics = { solid_type = 2, mass = 10 } },
        catcher = { class = 'DecalCatcher', physics = { solid_type = 2, static = true } },
        Explosions_IsolateFromSwarm = { class = 'PhysExplosion' },
    )";

    void SetUp() override {
        PlayerTest::SetUp();
        RegisterMonsterClasses();
        RecordingMonster::s_classInfo.parent = BaseMonster::s_record;
        RegisterClassInfo(RecordingMonster::s_classInfo);
        RegisterClassInfo(DecalCatcher::s_classInfo);
        AIManager::Create();
        StimulusList::Create();
        // The beast: b0 root, b1 the chest; it can die and be thrown back.
        MakeModel({{-1, {}, {}}, {0, {0, 1.0f, 0}, {}}}, "beast")
            .Add({"idle", 1, 1.0f, {Slide(1, {0, 1, 0}, {0, 1, 0})}});
        Models()["beast"]->Add({"die", rend::GetActivityId("DIE"), 1.0f, {Slide(1, {0, 1, 0}, {0, 0.2f, 0})}});
        Models()["beast"]->Add({"thrown", 128, 1.0f, {Slide(1, {0, 1, 0}, {0, 1, 0})}});
        MakeModel({}, "gib");
        ASSERT_TRUE(PlayerDefs(kMonsterDefs));
        m_table->Set(1, 0, 2);
        GameClock::gameTime = 10.0f;
        GameClock::delta = 0.05f;
    }
    void TearDown() override {
        cvars::lowViolence.SetInt(0);
        cvars::dbg_alwaysGib.SetInt(0);
        cvars::dbg_alwaysFatality.SetInt(0);
        cvars::npc_ignoreSounds.SetInt(0);
        m_container->Clear();
        StimulusList::Destroy();
        AIManager::Destroy();
        PlayerTest::TearDown();
    }

    // The model "boxed" with a hit-box table of its own: b0 the root with
    // the legs' box, b1 the chest 1.3 above it with the chest's box.
    static constexpr const char* kBoxedDef = R"(
        boxed = { class = 'RecordingMonster', model = 'boxed', damageable = true, health = 100,
                  relationship_group = 1 },
    )";
    void MakeBoxedModel() {
        AnimModel& m = MakeModel({{-1, {}, {}}, {0, {0, 1.3f, 0}, {}}}, "boxed");
        m.Add({"idle", 1, 1.0f});
        rend::RenderModel& r = m.model;
        r.hitBoxCount = 2;
        r.hitBoxes[0].bone = 0;
        r.hitBoxes[0].boneName = "b0";
        SetBox(r.hitBoxes[0], {0, 0.5f, 0}, {0.3f, 0.5f, 0.3f});
        r.hitBoxes[1].bone = 1;
        r.hitBoxes[1].boneName = "b1";
        SetBox(r.hitBoxes[1], {0, 0, 0}, {0.25f, 0.25f, 0.25f});
    }
    static void SetBox(rend::ModelHitBox& box, const Vec3& centre, const Vec3& half) {
        for (int a = 0; a < 3; ++a) {
            box.origin[a] = centre[a];
            box.halfExtents[a] = half[a];
        }
    }
    // A monster of the def at the point, facing -z.
    RecordingMonster* Monster(const Vec3& at, const char* def = "monster", const char* name = nullptr) {
        auto* m = static_cast<RecordingMonster*>(m_container->SpawnEntityByDefName(def, name));
        EXPECT_NE(m, nullptr) << def;
        if (m) m->SetPosition(at);
        return m;
    }
    PlayerCharacter* PlayerAt(const Vec3& at) {
        PlayerCharacter* p = SpawnPlayer();
        EXPECT_NE(p, nullptr);
        if (p) p->SetPosition(at);
        return p;
    }
    static void Advance(float seconds) { GameClock::gameTime += seconds; }
    // A perception tick of the monster's senses.
    static void Sense(BaseMonster* m) {
        m->m_flagsA &= static_cast<uint8_t>(~MonsterFlagA::kLightFrame);
        m->UpdateSenses();
    }
    static DamageInfo Hit(float amount, uint32_t type, BaseEntity* attacker = nullptr, const Vec3& point = {0, 1, 0},
                          const Vec3& direction = {1, 0, 0}) {
        DamageInfo info;
        info.InitWithDirection(direction, point, amount, attacker, attacker, type);
        return info;
    }
    // The live entities of the def.
    std::vector<BaseEntity*> OfDef(const char* def) const {
        std::vector<BaseEntity*> out;
        for (int i = 0; i < m_container->Entities().Count(); ++i) {
            BaseEntity* e = m_container->Entities().At(i);
            const char* name = e ? e->GetEntityDefName() : nullptr;
            if (e && !e->IsRemoved() && name && std::string(name) == def) out.push_back(e);
        }
        return out;
    }
};

}  // namespace vk2::ai::test
