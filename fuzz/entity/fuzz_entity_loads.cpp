// Fuzz target: bytes as the saved run-time state of one entity part. The
// first byte picks the reader (its low bits) and whether the rest follows a
// valid entity block the entity itself wrote (bit 7), so that the reader of
// the class's own part is reached:
//   0 a state thread, 1 an effect entity, 2 the environment settings with its
//   fogscape list, 3 an animated entity (without a model).
// Nothing may read past the image, allocate beyond it, hang or crash.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "entity/animated_entity.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/env_fogscape.h"
#include "entity/environment_settings.h"
#include "entity/particle_effect.h"
#include "entity/save_game.h"
#include "entity/state_thread.h"
#include "script/script_server.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

// One known effect whose systems keep the bytes they are given.
class KeepingSystems : public ParticleSystems {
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
    void Save(SaveGame& save) const override {
        save.WriteUInt(uint32_t(kept.size()));
        save.Write(kept.data(), kept.size());
    }
    bool Load(SaveGame& save) override {
        uint32_t n = 0;
        if (!save.ReadUInt(n) || n > save.Remaining()) return false;
        kept.assign(n, 0);
        return save.ReadBytes(kept.data(), n);
    }
    std::vector<uint8_t> kept;
};

int g_set = 0;
class OneEffect : public ParticleBackend {
public:
    const EffectSet* FindEffect(const char*) override { return reinterpret_cast<const EffectSet*>(&g_set); }
    const char* GetEffectName(const EffectSet*) const override { return "fuzz"; }
    void GetEffectBounds(const EffectSet*, Vec3& lo, Vec3& hi) const override {
        lo = {-1, -1, -1};
        hi = {1, 1, 1};
    }
    ParticleSystems* CreateSystems(const EffectSet*, const Matrix44&) override { return new KeepingSystems; }
    void SpawnEffect(const Matrix44&, const char*, float) override {}
};

struct World {
    EffectEntity* effect = nullptr;
    EnvironmentSettings* env = nullptr;
    AnimatedEntity* animated = nullptr;
};

World Setup() {
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    g_scriptServer.Init();
    ResetClassRegistry();
    RegisterEntityClasses();
    g_scriptServer.ExecString(
        "Def = { EffectEntity = { class = 'EffectEntity' }, env = { class = 'EnvironmentSettings' },"
        " fogscape = { class = 'EnvFogscape' }, anim = { class = 'AnimatedEntity' } }",
        "fuzz");
    static OneEffect backend;
    SetParticleBackend(&backend);
    CreateEntityDefs()->Load();
    EntityContainer* container = CreateEntityContainer();
    World w;
    w.env = static_cast<EnvironmentSettings*>(container->SpawnEntityByDefName("env", "map_env_settings"));
    for (int i = 0; i < 3; ++i) container->SpawnEntityByDefName("fogscape", nullptr)->PostSpawn();
    w.effect = EffectEntity::Cast(container->SpawnEntityByDefName("EffectEntity", "fx"));
    w.effect->SetEffectByName("fuzz");
    w.animated = static_cast<AnimatedEntity*>(container->SpawnEntityByDefName("anim", "walker"));
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world = Setup();
    if (size < 1) return 0;
    const uint8_t pick = data[0] & 0x7F;
    const bool withBase = (data[0] & 0x80) != 0;
    BaseEntity* entities[] = {world.effect, world.effect, world.env, world.animated};
    BaseEntity* entity = entities[pick % 4];

    SaveGame save;
    if (withBase) entity->BaseEntity::SaveRuntime(save);
    save.Write(data + 1, size - 1);
    save.SetReadPos(0);
    switch (pick % 4) {
        case 0: {
            EntityStateThread thread(world.effect);
            thread.Load(save);
            break;
        }
        case 1:
            world.effect->LoadRuntime(save);
            break;
        case 2:
            world.env->LoadRuntime(save);
            world.env->Think();
            break;
        default:
            world.animated->LoadRuntime(save);
            world.animated->Think();
            break;
    }
    return 0;
}
