// A level world for the melee weapon, shield and grenade tests: the actor
// classes, a particle backend whose effects play, a blade model with a
// "bloody" skin and a grenade model with a collision model.
#pragma once

#include <map>
#include <string>

#include "actors/weapons/grenades.h"
#include "actors/weapons/melee_weapon.h"
#include "actors/character_fixture.h"
#include "entity/effect_entity.h"
#include "entity/particle_effect.h"
#include "physics/collision_writer.h"
#include "physics/model_physics.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai::test {

// Effects that play and keep no particles; every name is known.
class PlayingSystems : public ParticleSystems {
public:
    uint32_t GetSystemCount() const override { return 1; }
    uint32_t GetParticleCount() const override { return 0; }
    void Update(ParticleEffectInstance&, float, const Vec3&) override {}
    void Draw(const ParticleEffectInstance&) override {}
    void Teleport(const Matrix44&, const Matrix44&) override {}
    void SetTransform(const Matrix44&, const Matrix44&) override {}
    void StartEmitting() override {}
    void PauseEmitting() override {}
    void StopEmitting() override {}
    void Restart() override {}
    void Reset() override {}
    void Save(SaveGame& save) const override { save.WriteUInt(0); }
    bool Load(SaveGame& save) override {
        uint32_t n = 0;
        return save.ReadUInt(n);
    }
};

class PlayingBackend : public ParticleBackend {
public:
    const EffectSet* FindEffect(const char* name) override {
        return reinterpret_cast<const EffectSet*>(&names[name ? name : ""]);
    }
    const char* GetEffectName(const EffectSet* set) const override {
        for (const auto& [n, v] : names)
            if (reinterpret_cast<const EffectSet*>(&v) == set) return n.c_str();
        return "";
    }
    void GetEffectBounds(const EffectSet*, Vec3& lo, Vec3& hi) const override {
        lo = {-1, -1, -1};
        hi = {1, 1, 1};
    }
    ParticleSystems* CreateSystems(const EffectSet*, const Matrix44&) override { return new PlayingSystems; }
    void SpawnEffect(const Matrix44&, const char*, float) override {}
    std::map<std::string, int> names;
};

class WeaponsTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        SetParticleBackend(&m_particles);
        rend::Scene::ResetLights();
        // The blade: b0 the root, b1 the hilt, b2 the tip; skins 0 and "bloody".
        auto& slot = Models()["blade"];
        slot = std::make_unique<AnimModel>("blade", std::vector<BoneShape>{{-1, {}}, {0, {0, 0, -0.2f}}, {1, {0, 0, -0.8f}}}, 2);
        AnimModel& blade = *slot;
        blade.model.skins[1].name = "bloody";
        const float bounds[6] = {-0.1f, -0.1f, -1.0f, 0.1f, 0.1f, 0.2f};
        std::copy(bounds, bounds + 6, blade.model.bounds);
        // The grenade: a 0.2 box with its collision model; a twin without one.
        AnimModel& grenade = SkinnedModel("grenade");
        const float g[6] = {-0.1f, -0.1f, -0.1f, 0.1f, 0.1f, 0.1f};
        std::copy(g, g + 6, grenade.model.bounds);
        CollisionWriter image;
        image.bodies.push_back(CollisionWriter::Body());
        image.shapes.push_back(CollisionWriter::Box(0.1f, 0.1f, 0.1f));
        const std::vector<uint8_t> bytes = image.Build();
        m_grenadePhysics = LoadModelPhysics(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_NE(m_grenadePhysics, nullptr);
        grenade.model.physics = m_grenadePhysics;
        AnimModel& bare = SkinnedModel("bare_grenade");
        std::copy(g, g + 6, bare.model.bounds);
    }
    void TearDown() override {
        m_container->Clear();
        if (Models().count("grenade")) Models()["grenade"]->model.physics = nullptr;
        ReleaseModelPhysics(m_grenadePhysics);
        m_grenadePhysics = nullptr;
        rend::Scene::ResetLights();
        SetParticleBackend(nullptr);
        CharacterTest::TearDown();
    }

    // A model of one bone and one skin.
    AnimModel& SkinnedModel(const char* name) {
        auto& slot = Models()[name];
        slot = std::make_unique<AnimModel>(name, std::vector<BoneShape>{{-1, {}}}, 1);
        return *slot;
    }
    // Advances the game clock, thinks every updating entity once and
    // deletes what was removed.
    void Step(float dt) {
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        Frame(dt);
    }

    PlayingBackend m_particles;
    rend::ModelPhysics* m_grenadePhysics = nullptr;
};

}  // namespace vk2::ai::test
