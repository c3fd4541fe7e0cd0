// The player world with the weapons' classes: a gun model whose barrel
// bone is "Fire_01", a material with the bullet impact entry, a target that
// records its damage, a test monster, and probes of the particle effects,
// decals and ray queries the volleys make.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "actors/monster_link.h"
#include "actors/player_fixture.h"
#include "actors/weapons/firearms.h"
#include "actors/weapons/hitscan.h"
#include "entity/damage_info.h"
#include "entity/game_materials.h"
#include "entity/particle_effect.h"
#include "level/tracer.h"
#include "platform/random.h"
#include "support/log_capture.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai::test {

// Records the damage it takes.
class ShotTarget : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    ShotTarget() { SetClassInfo(&s_classInfo); }
    void TakeDamage(const DamageInfo& info) override { damage.push_back(info); }
    std::vector<DamageInfo> damage;
};
// Being inline, the record can be defined in this header and still be one object across the test
// files that include it.
inline ClassInfo ShotTarget::s_classInfo("ShotTarget", sizeof(ShotTarget), &CreateClassInstance<ShotTarget>,
                                         &DestroyClassInstance, &BaseEntity::s_classInfo);

// A monster of the tests: its record's parent is "BaseMonster".
class TestMonster : public BaseCharacter, public MonsterLink {
public:
    static ClassInfo s_classInfo;
    TestMonster() { SetClassInfo(&s_classInfo); }
    // Keeps the argument for the test to inspect and returns a value the test can set, so the
    // shooter's accuracy is under the test's control.
    float GetShotAccuracy(int shots) override {
        lastShots = shots;
        return accuracy;
    }
    float accuracy = 0.5f;
    // -1 means not asked yet, which stays distinct from a call with 0 shots.
    int lastShots = -1;
};
// The parent is null here because it is looked up by name at run time; SetUp fills it in before it
// registers the record.
inline ClassInfo TestMonster::s_classInfo("TestMonster", sizeof(TestMonster), &CreateClassInstance<TestMonster>,
                                          &DestroyClassInstance, nullptr);

// Counts the free-standing effects played.
class CountingParticles : public ParticleBackend {
public:
    // No effect is ever found and no systems are created, so the calls to SpawnEffect are what
    // this backend records.
    const EffectSet* FindEffect(const char*) override { return nullptr; }
    const char* GetEffectName(const EffectSet*) const override { return ""; }
    void GetEffectBounds(const EffectSet*, Vec3& min, Vec3& max) const override { min = max = Vec3{}; }
    ParticleSystems* CreateSystems(const EffectSet*, const Matrix44&) override { return nullptr; }
    // A null name is kept as an empty string, since building a std::string from a null pointer is
    // undefined; the call still counts.
    void SpawnEffect(const Matrix44&, const char* name, float) override { spawned.push_back(name ? name : ""); }
    std::vector<std::string> spawned;
};

// Prepares the global state a volley touches (class records, materials, particle backend, decal
// hook, tracers, lights, clock, random seed) and undoes its hooks afterwards. Tests call
// WeaponDefs first, then spawn with Weapon and Target, and fire with the parameters from Volley.
class WeaponTest : public PlayerTest {
protected:
    // These are bare table entries, each ending in a comma, so WeaponDefs can append a test's own
    // entries directly. The rifle's two damage values differ, 3 and 7, so a test can tell which
    // one was applied.
    static constexpr const char* kWeaponDefs = R"(
        shot_target = { class = 'ShotTarget', physics = { solid_type = 2, static = true } },
        shot_box = { class = 'ShotTarget', physics = { solid_type = 2, mass = 10 } },
        monster = { class = 'TestMonster' },
        Tracer = { class = 'Tracer' },
        rifle = { class = 'WeaponAKM', model = 'gun', fire_rate = 600, clip_size = 30,
                  bullet_damage = 3, bullet_damage_npc = 7 },
        shotgun = { class = 'WeaponShotgun', model = 'gun', clip_size = 30, default_ammo = 10,
                    shot_dispersion = 10 },
        pistol = { class = 'WeaponPM', model = 'gun' },
        chaingun = { class = 'WeaponChainGun', model = 'gun', fire_rate = 600 },
        plain = { class = 'WeaponBase', model = 'gun', clip_size = 100, fire_rate = 600 },
    )";

    void SetUp() override {
        PlayerTest::SetUp();
        RegisterClassInfo(ShotTarget::s_classInfo);
        TestMonster::s_classInfo.parent = FindClassInfo("BaseMonster");
        RegisterClassInfo(TestMonster::s_classInfo);
        // Materials with the bullet impact entry.
        GameMaterialManager::Get()->ReleasePhysics();
        GameMaterialManager::Destroy();
        GameMaterialManager::Create();
        // Default names both an effect and a decal, while Flesh has the impact entry with neither,
        // so the two materials give different cases to shoot at.
        ASSERT_TRUE(Run("Materials = { Default = { phys = {}, common_bullet = { particle_effect = 'sparks',"
                        " decal = 'hole' } }, Flesh = { phys = {}, common_bullet = {} } }"));
        ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
        GameMaterialManager::Get()->InitPhysics();
        SetParticleBackend(&m_particles);
        // The lambda captures nothing, so it counts in a function-local static. That count
        // outlives a single test and has to be zeroed here.
        SetImpactDecalHook([](BaseEntity*, const ImpactDecal&) { ++DecalCount(); });
        DecalCount() = 0;
        ClearTracerList();
        rend::Scene::ResetLights();
        m_savedFlash = cvars::cl_muzzleFlash.GetInt();
        GameClock::gameTime = 10.0f;
        // A fixed seed makes the random draws repeat from run to run.
        plat::SeedRandom(1);
        // The gun: b0 the grip, b1 the muzzle half a unit ahead (-Z).
        auto& slot = Models()["gun"];
        slot = std::make_unique<AnimModel>("gun", std::vector<BoneShape>{{-1, {}, {}}, {0, {0, 0, -0.5f}, {}}}, 1);
        AnimModel& gun = *slot;
        std::strcpy(gun.model.skeleton.bones[1].name, "Fire_01");
    }
    void TearDown() override {
        cvars::cl_muzzleFlash.SetInt(m_savedFlash);
        // SetUp doesn't install the shield or trace hooks, but a test may; clearing them here
        // keeps them from reaching the next test.
        SetShieldBulletHooks(nullptr, nullptr);
        SetTraceQueryHooks(nullptr);
        // The backend is a member of the fixture, so the global pointer to it must be dropped
        // before the fixture is destroyed.
        SetParticleBackend(nullptr);
        SetImpactDecalHook(nullptr);
        m_container->Clear();
        ClearTracerList();
        rend::Scene::ResetLights();
        PlayerTest::TearDown();
    }

    bool WeaponDefs(const std::string& own = "") { return PlayerDefs(std::string(kWeaponDefs) + own); }

    // The cast to T is unchecked: the def's class must be T or derive from it, as with "rifle" and
    // WeaponAKM.
    template <typename T = WeaponBase>
    T* Weapon(const char* def, const Vec3& at = {}) {
        BaseEntity* e = m_container->SpawnEntityByDefName(def, nullptr);
        EXPECT_NE(e, nullptr) << def;
        // EXPECT_NE records the failure but goes on, so the null has to be caught before
        // SetPosition.
        if (!e) return nullptr;
        e->SetPosition(at);
        return static_cast<T*>(e);
    }
    // The def must be of class ShotTarget, as shot_target and shot_box are, because the cast is
    // not checked.
    ShotTarget* Target(const Vec3& at, const Vec3& half = {1, 1, 0.2f}, const char* def = "shot_target") {
        return static_cast<ShotTarget*>(Place(def, at, half));
    }
    // A volley from the origin along -Z.
    static VolleyParams Volley(BaseEntity* attacker, uint32_t count, float damage = 2.0f) {
        VolleyParams v;
        v.attacker = attacker;
        v.origin = Vec3{0, 0, 0};
        v.direction = Vec3{0, 0, -1};
        v.range = 100.0f;
        v.speed = 0.0f;  // no tracers unless a test wants them
        v.mass = 0.03f;
        v.damage = damage;
        v.count = count;
        return v;
    }
    static int& DecalCount() {
        static int count = 0;
        return count;
    }

    CountingParticles m_particles;
    ShotImpactRecord m_impact;
    int m_savedFlash = 1;
};

// Records the ray and sweep queries of the traces and answers none.
struct QueryRecorder {
    struct Query {
        bool sweep;
        Vec3 from;
        // The displacement, not the end point. A ray from {0, 0, 0} to {0, 0, -100} is stored as
        // {0, 0, -100}; a sweep already arrives in this form.
        Vec3 delta;
        float radius;
    };
    static std::vector<Query>& Queries() {
        static std::vector<Query> q;
        return q;
    }
    static void Install() {
        // Each install starts with an empty list, so queries from an earlier test don't show up.
        Queries().clear();
        // Static because the address is handed over below and has to stay valid after Install
        // returns.
        static const TraceQueryHooks hooks{
            [](const Vec3& from, const Vec3& to, RayHitCallback&, uint32_t, uint32_t) {
                Queries().push_back({false, from, to - from, 0.0f});
            },
            [](const Vec3&, const Vec3&, RayHit&, uint32_t, uint32_t) -> PhysicsObject* { return nullptr; },
            [](const Vec3& from, const Vec3& d, float radius, RayHitCallback&, uint32_t, uint32_t) {
                Queries().push_back({true, from, d, radius});
            },
        };
        SetTraceQueryHooks(&hooks);
    }
};

}  // namespace vk2::ai::test
