// Fuzz target: bytes as the saved run-time state of an animated entity
// whose model has a skeleton, a mover bone, a jiggle bone and two sequences
// with frame commands; the entity then thinks a few frames and predicts a
// bone. The first byte's bit 7 puts a valid entity block the entity wrote
// itself before the bytes, so that the animated entity's own part is
// reached. Nothing may read past the image, index past the skeleton, hang
// or crash.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "entity/animated_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/save_game.h"
#include "render/model/model_writer.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"
#include "script/script_server.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

rend::RenderModel g_model;
rend::ModelBone g_bones[3];
rend::Sequence g_walk, g_idle;
rend::SourceAnimation g_walkAnim;

void AddCommand(rend::Sequence& s, float time, uint32_t kind, const char* text) {
    rend::FrameCommand c;
    c.position = time;
    c.command = kind;
    const size_t n = std::strlen(text);
    c.text = s.commandText + s.commandTextUsed;
    std::memcpy(s.commandText + s.commandTextUsed, text, n + 1);
    s.commandTextUsed += static_cast<uint32_t>(n + 1);
    s.frameCommands.push_back(c);
}

void BuildModel() {
    g_model.Init(true);
    g_model.name = "fuzz";
    for (int i = 0; i < 3; ++i) {
        g_bones[i] = rend::ModelBone{};
        std::snprintf(g_bones[i].name, sizeof g_bones[i].name, "b%d", i);
        g_bones[i].parent = i - 1;
        g_bones[i].bindPosition[1] = i ? 1.0f : 0.0f;
        g_bones[i].bindRotation[3] = 1.0f;
        g_bones[i].localBind = Matrix44::FromTranslation({0, i ? 1.0f : 0.0f, 0});
    }
    g_bones[0].dependants.Set(1);
    g_bones[0].dependants.Set(2);
    g_bones[1].dependants.Set(2);
    g_model.skeleton.bones = g_bones;
    const uint32_t count = 3;
    std::memcpy(g_model.skeleton.header, &count, 4);
    g_model.moverBone = 0;
    g_model.jiggleBoneCount = 1;
    g_model.jiggleBones[0] = rend::ModelJiggleBone{2, 0.5f, 50.0f, 2.0f, -1, 1, -1, 1, -1, 1};
    g_model.refCount = 1 << 20;

    rend::writer::Animation a;
    a.tracks = {{0, 1, {{0.0f, {0, 0, 0}, {}}, {1.0f, {0, 0, 2}, {}}}},
                {2, 2, {{0.0f, {}, Quat::FromAxisAngle({1, 0, 0}, 0.5f)}}},
                {200, 1, {{0.0f, {1, 1, 1}, {}}}}};  // a bone the skeleton does not have
    const std::vector<uint8_t> bytes = rend::writer::BuildAnimationFile(a);
    g_walkAnim.LoadImage("walk", "fuzz.anim", bytes.data(), static_cast<uint32_t>(bytes.size()));

    g_walk.name = "walk";
    g_walk.activity = 9;
    g_walk.files.push_back(&g_walkAnim);
    g_walk.defaultBlendTime = 0.2f;
    AddCommand(g_walk, 0.0f, 41, "idle");
    AddCommand(g_walk, 0.5f, 10, "0x7");
    g_idle.name = "idle";
    g_idle.activity = 1;
    g_idle.duration = 0.0f;
    AddCommand(g_idle, 0.3f, 7, "1");
    g_model.sequences = {&g_walk, &g_idle};
}

AnimatedEntity* Setup() {
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    g_scriptServer.Init();
    ResetClassRegistry();
    RegisterEntityClasses();
    g_scriptServer.ExecString("Def = { anim = { class = 'AnimatedEntity', model = 'fuzz' } }", "fuzz");
    BuildModel();
    SetEntityModelLookup([](const char*) { return &g_model; });
    CreateEntityDefs()->Load();
    EntityContainer* container = CreateEntityContainer();
    auto* entity = static_cast<AnimatedEntity*>(container->SpawnEntityByDefName("anim", "fuzzed"));
    entity->PlayActivity(9, true);
    return entity;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AnimatedEntity* entity = Setup();
    if (size < 1) return 0;
    SaveGame save;
    if (data[0] & 0x80) entity->BaseEntity::SaveRuntime(save);
    save.Write(data + 1, size - 1);
    save.SetReadPos(0);
    entity->LoadRuntime(save);
    GameClock::delta = 1.0f / 30.0f;
    for (int i = 0; i < 3; ++i) {
        GameClock::gameTime += GameClock::delta;
        entity->Think();
    }
    entity->GetBoneTransformAtTime(data[0] & 3 ? 2 : -1, 0.25f);
    // Back to a known state for the next input.
    entity->SetModel(&g_model, 0);
    entity->SetTransform(Matrix44{});
    entity->PlayActivity(9, true);
    entity->m_speedFactor = 1.0f;
    entity->m_blendSequence = nullptr;
    return 0;
}
