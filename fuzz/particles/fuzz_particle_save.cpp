// libFuzzer target: saved running effects of any content must be loaded or
// refused cleanly, both as the free-standing effects of the particle
// storage and as an effect entity's run-time block. The first byte picks
// the reader (even: the storage; odd: the entity, behind a valid entity
// block of its own); the effect has two systems, the first with trails.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/save_game.h"
#include "particles/particles_storage.h"
#include "script/script_server.h"
#include "world/scene.h"

using namespace vk2;
using namespace vk2::ai;

namespace {

const char* kEffect =
    "effect { system s { lifetime 10 move_type free trails { } } system t { lifetime 1 } "
    "omni_emitter e { rate 30 } binders {\n e s\n e t\n } }";

EffectEntity* Setup() {
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    Lexan::InitPools();
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vk2_fuzz_particle_save_" + std::to_string(getpid()));
    fs::create_directories(root / "particles");
    std::ofstream(root / "particles" / "fuzz.psys") << kEffect;
    std::ofstream(root / "sources.txt") << root.string() << "\n";
    FileServer::Init((root / "sources.txt").c_str());
    rend::Scene::ResetItems();
    rend::ParticlesStorage::Create();
    g_scriptServer.Init();
    ResetClassRegistry();
    RegisterEntityClasses();
    g_scriptServer.ExecString("Def = { EffectEntity = { class = 'EffectEntity' } }", "fuzz");
    CreateEntityDefs()->Load();
    EntityContainer* container = CreateEntityContainer();
    EffectEntity* e = EffectEntity::Cast(container->SpawnEntityByDefName("EffectEntity", "fx"));
    e->SetEffectByName("particles/fuzz");
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EffectEntity* entity = Setup();
    if (size < 1 || size > 65536) return 0;
    rend::ParticlesStorage* storage = rend::GetParticlesStorage();
    SaveGame save;
    if (data[0] & 1) entity->BaseEntity::SaveRuntime(save);
    save.Write(data + 1, size - 1);
    save.SetReadPos(0);
    if (data[0] & 1) {
        entity->LoadRuntime(save);
        entity->Think();
    } else {
        storage->LoadRuntime(save);
        storage->Update(1.0f / 30.0f);
        storage->KillUnattachedEffects();
    }
    return 0;
}
