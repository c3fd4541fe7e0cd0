// The explorer's, the sparg's and the gunner's tests: the monster world with
// the kinds' records, models whose bones carry the kinds' bone names, a
// render hook that records pins and material parameters, a camera, the
// local player's slot and a PostEffects table that counts its blinds.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ai/disrupter_projectile.h"
#include "ai/monster_fixture.h"
#include "ai/monsters/explorer.h"
#include "ai/monsters/gunner.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/sparg.h"
#include "ai/squad.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "platform/random.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/material/technique.h"

namespace vk2::ai::test {

// Builds the world the explorer, sparg and gunner tests run in and gives them helpers to stage a
// fight. SetUp swaps the global render hooks for ones that write into the one shared PinLog, makes
// the models before loading the records that name them, and creates game logic if there is none. A
// test then spawns a monster with Kind, seats a player with LocalPlayer and writes the monster's
// view of its enemy with Face. TearDown undoes the globals in an order that matters, since
// entities must go while hooks and logic still stand.
struct PinLog {
    // Kept in call order with repeats. The hooks drop the instance pointer, so entries of several
    // entities mix here.
    std::vector<std::pair<int, uint32_t>> pins;
    std::vector<std::pair<int, float>> params;
    // One instance for the whole program, reachable from hooks that capture nothing. It outlives
    // each test, so SetUp empties it.
    static PinLog& Get() {
        static PinLog log;
        return log;
    }
};

class LightKindsTest : public MonsterTest {
protected:
    // GunnerShield is absent because SetUp appends it with the class from ShieldClass. In
    // narrow_explorer the minimum flash distance, 6, exceeds the maximum, 4, so no distance meets
    // both.
    static constexpr const char* kKindDefs = R"(
        explorer = { class = 'Explorer', model = 'explorer_model', damageable = true, health = 100,
                     relationship_group = 1, attack_dist = 2, sector_to_face = 90, panic_damage = 30,
                     panic_timeout = 10, hit_bone = 'Rwrist', hit_bone2 = 'Lwrist' },
        narrow_explorer = { class = 'Explorer', model = 'explorer_model', damageable = true, health = 100,
                            relationship_group = 1, flash_dist_min = 6, flash_dist_max = 4 },
        sparg = { class = 'Sparg', model = 'sparg_model', damageable = true, health = 100, relationship_group = 1 },
        ghost = { class = 'Sparg', model = 'sparg_model', damageable = true, health = 100, relationship_group = 1,
                  spawn_invisible = true },
        gunner = { class = 'Gunner', model = 'gunner_model', damageable = true, health = 100, relationship_group = 1 },
        left_gunner = { class = 'Gunner', model = 'gunner_model', damageable = true, health = 100,
                        relationship_group = 1, left_shield_bone = 'LArm' },
        PlasmaProjectileSparg = { class = 'DisrupterProjectile', speed = 50, range = 60, damage = 5 },
        DisrupterProjectile = { class = 'DisrupterProjectile', speed = 50, range = 60, damage = 5 },
        Squad = { class = 'Squad' },
        ExplorePoint = { class = 'TagPoint' },
    )";

    void SetUp() override {
        MonsterTest::SetUp();
        RegisterMonsterKindClasses();
        // Must be read before SetEntityRenderHooks below, or TearDown would put the fakes back.
        m_savedRender = GetEntityRenderHooks();
        PinLog::Get() = PinLog{};
        EntityRenderHooks r;
        // A heap int serves as a non-null render object; release has to cast back to int* because
        // deleting a void* is undefined.
        r.create = []() -> void* { return new int(0); };
        r.release = [](void* p) { delete static_cast<int*>(p); };
        r.setPin = [](void*, int pin, uint32_t value) { PinLog::Get().pins.emplace_back(pin, value); };
        r.setMaterialParam = [](void*, int slot, float value) { PinLog::Get().params.emplace_back(slot, value); };
        SetEntityRenderHooks(r);
        // A fixed seed makes the random draws repeat from run to run.
        plat::SeedRandom(11);
        // Bones: 0 root, 1 body at eye height, then the kind's named bones
        // pointing along -z.
        Named(MakeModel({{-1, {}, {}}, {0, {0, 1.5f, 0}, {}}, {1, {0.3f, 0, -0.3f}, {}}, {1, {-0.3f, 0, -0.3f}, {}}},
                        "explorer_model"),
              {"root", "eye", "Rwrist", "Lwrist"});
        Named(MakeModel({{-1, {}, {}}, {0, {0, 1.2f, 0}, {}}, {1, {0.4f, 0, 0}, {}}, {1, {-0.4f, 0, 0}, {}},
                         {1, {0.3f, 0, -0.5f}, {}}, {1, {-0.3f, 0, -0.5f}, {}}},
                        "sparg_model"),
              {"root", "body", "RightBB", "LeftBB", "Fire_01", "Fire_02"});
        // Offsets are relative to the parent: LArm hangs from body, so it rests at (-0.6, 1.0, 0),
        // 1.2 less 0.2 high.
        Named(MakeModel({{-1, {}, {}}, {0, {0, 1.2f, 0}, {}}, {1, {0, 0, -0.5f}, {}}, {1, {-0.5f, 0, 0}, {}},
                         {1, {0.5f, 0, 0}, {}}, {1, {-0.6f, -0.2f, 0}, {}}},
                        "gunner_model"),
              {"root", "body", "Fire_01", "LShield", "RShield", "LArm"});
        // Looks the models up by name, so it has to follow the MakeModel calls. Activity 135, for
        // example, gets a sequence called "act135".
        for (const char* model : {"explorer_model", "sparg_model", "gunner_model"}) {
            AnimModel& m = *Models()[model];
            m.Add({"idle", 1, 1.0f});
            for (int activity : {9, 12, 13, 14, 16, 26, 34, 35, 135, 145, 146, 175}) {
                m.Add({"act" + std::to_string(activity), activity, 1.0f});
            }
        }
        // A failure here leaves SetUp at once, but TearDown still runs; m_ownLogic is then still
        // false, so it destroys no logic.
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + kKindDefs + "GunnerShield = { class = '" +
                               ShieldClass() + "' },"));
        m_table->Set(1, 0, 2);
        // Remembers whether the logic is this fixture's own, so that TearDown leaves one made
        // elsewhere alone.
        m_ownLogic = GetGameLogic() == nullptr;
        if (m_ownLogic) CreateGameLogic();
        // A static shared by all explorers; a cooldown left by an earlier test would otherwise
        // carry over.
        Explorer::s_flashCooldown = 0.0f;
    }
    // The camera is withdrawn first because it is a member of this fixture and dies with it. The
    // player slot is emptied before its entity goes.
    void TearDown() override {
        rend::PublishActiveCamera(nullptr);
        if (GameLogic* logic = GetGameLogic()) logic->playerSlots[0].entity = kNoEntity;
        // Has to come before the hooks are restored, so that the fake render objects never reach
        // the real release.
        m_container->Clear();
        if (m_ownLogic) DestroyGameLogic();
        SetEntityRenderHooks(m_savedRender);
        Explorer::s_flashCooldown = 0.0f;
        MonsterTest::TearDown();
    }

    // The class of the "GunnerShield" def.
    virtual const char* ShieldClass() const { return "Shield"; }

    // Gives names[i] to bone i, so the list must not be longer than the skeleton. Names too long
    // for the buffer are cut and still terminated.
    static void Named(AnimModel& model, std::vector<const char*> names) {
        for (size_t i = 0; i < names.size(); ++i) {
            rend::ModelBone& b = model.model.skeleton.bones[i];
            std::snprintf(b.name, sizeof b.name, "%s", names[i]);
        }
    }

    // Returns null after recording a failure, since a fatal assertion cannot be used in a function
    // that returns a value; callers check the result.
    template <typename T>
    T* Kind(const char* def, const Vec3& at = {0, 0, 0}, const char* name = nullptr) {
        BaseEntity* e = m_container->SpawnEntityByDefName(def, name);
        EXPECT_NE(e, nullptr) << def;
        if (!e) return nullptr;
        e->SetPosition(at);
        T* kind = T::Cast(e);
        EXPECT_NE(kind, nullptr) << def;
        return kind;
    }

    // The player in the local slot, seen by a camera behind it looking
    // along -z (toward the monsters placed at negative z).
    PlayerCharacter* LocalPlayer(const Vec3& at) {
        PlayerCharacter* p = PlayerAt(at);
        if (!p) return nullptr;
        GameLogic* logic = GetGameLogic();
        logic->localSlot = 0;
        logic->playerSlots[0].entity = p->GetHandle();
        m_camera.position = at + Vec3{0, 1.6f, 2};
        m_camera.target = at + Vec3{0, 1.6f, -10};
        // Publishes a pointer: LookAway later turns this same object without publishing again.
        rend::PublishActiveCamera(&m_camera);
        return p;
    }
    // The camera turned away from the monsters.
    void LookAway() {
        m_camera.target = m_camera.position + Vec3{0, 0, 10};
    }
    // The monster's enemy as the senses would leave it.
    static void Face(BaseMonster* m, BaseEntity* enemy, uint8_t senses) {
        m->m_enemy = enemy->GetHandle();
        m->m_enemyLastKnownPos = enemy->GetPos();
        Vec3 d = enemy->GetPos() - m->GetPos();
        // Measured before y is dropped: an enemy at (0, 3, -4) from the origin gives 5 here and 4
        // for the flat distance.
        m->m_distToEnemy = d.Length();
        d.y = 0;
        m->m_distToEnemy2d = d.Length();
        // Zero wherever the enemy stands, so a test that needs another angle sets it afterwards.
        m->m_yawToEnemy = 0.0f;
        m->m_flagsC = static_cast<uint8_t>((m->m_flagsC & ~MonsterFlagC::kEnemySenses) | senses);
    }
    // The PostEffects table the flash calls (counting into blinds).
    void PostEffects(const char* timeout) {
        // The timeout is pasted in as script text, so a test may pass any expression. Each call
        // also sets the count back to 0.
        ASSERT_TRUE(Run(std::string("blinds = 0\nPostEffects = { flash_timeout = ") + timeout +
                        " }\nfunction PostEffects.StartBlind() blinds = blinds + 1 end\n"));
    }
    // The count is wrapped in a table because it is fetched through GetGlobalTable. A result of -1
    // means it could not be read, as distinct from no blinds.
    int Blinds() {
        ScriptDict globals;
        float n = -1.0f;
        if (!Run("BlindCount = { n = blinds }")) return -1;
        if (ScriptDict::GetGlobalTable(globals, "BlindCount")) globals.GetFloat("n", n);
        return static_cast<int>(n);
    }
    static uint32_t PinValue(BaseEntity* e, int pin) {
        EntityRenderInstance* instance = e->GetRenderInstance();
        if (!instance) return 0xffffffffu;
        const uint32_t mask = rend::PinMask(pin);
        uint32_t v = instance->pinWord & mask;
        // Shifts the field down to bit 0: mask 0x30 with word 0x20 gives 2. The test of m ends the
        // loop for an empty mask.
        for (uint32_t m = mask; m && !(m & 1u); m >>= 1) v >>= 1;
        return v;
    }

    rend::Camera m_camera;
    EntityRenderHooks m_savedRender;
    bool m_ownLogic = false;
};

}  // namespace vk2::ai::test
