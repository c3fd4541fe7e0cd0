// libFuzzer target for the level entity classes. The first byte picks the
// reader:
//   even: the rest is "Scene.xml" text whose entities name a level class as
//         their def (one def a class, named as the class; "fuzz_ragdoll" a
//         ragdoll of a three-bone model, for its "Bone" nodes): read, bound
//         (PostSpawn), given bodies and joints, written back, the joint
//         block saved and read again, and cleared;
//   1 modulo 16: the rest is the run-time state of a hurt trigger after a
//         valid entity block, read back by LoadRuntime and thought on;
//   13 modulo 16: the next byte picks a flare, a beam, a laser or a tracer;
//         the rest is its run-time state after a valid entity block, read
//         back, thought on and drawn; then a tracer is shot from the
//         first floats of the input;
//   9 modulo 16: the next byte picks a light or sound class, the rest is its
//         run-time state after a valid entity block: read back, thought on,
//         drawn and saved again;
//   3 modulo 4: the rest is the joint manager's save block, read with two
//         joint entities and a box standing, then the joints are made;
//   5 modulo 16: the next byte picks a mechanism (door, lever, valve, monster
//         button, generator on "fuzz_machine", a model with OPEN, CLOSE and
//         IDLE) whose run-time state is the rest after a valid entity block;
//         it is read back, used, hit, sent its actions and thought on.
// Classes join by name as their records are filled; nothing may read past
// the input, hang or crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pugixml.hpp>

#include "app/clock/game_clock.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/save_game.h"
#include "entity/entity_list.h"
#include "entity/entity_render.h"
#include "entity/damage_info.h"
#include "entity/variant.h"
#include "level/level_classes.h"
#include "level/tracer.h"
#include "level/point_lights.h"
#include "level/projector.h"
#include "level/sound_entities.h"
#include "level/phys_joints.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"
#include "level/reverb_volumes.h"
#include "script/script_server.h"

#include "fuzz_entity_world.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

// The classes of the level library, by record name.
const char* const kClasses[] = {
    "Touchable", "TriggerBase", "Location", "TriggerRemove", "CheckPoint", "BaseFilter", "FilterClass",
    "FilterName", "FilterPlayer", "FilterPlayerVehicle", "TriggerHurt", "BaseClip", "LogicBase", "LogicCounter",
    "LogicTimer", "LogicMapLoad", "LogicRelay", "LogicBranch", "LogicHudMessage", "LogicConsoleCommand",
    "LogicEvalScript", "LogicChangeRelationship", "LogicChangeLevel", "LogicAutoSave", "LogicCorpseManager",
    "LogicLevelRules", "TagPoint", "SpawnSpot", "CameraEntity", "PathObject", "BlastWave", "PhysExplosion",
    "DirectedBlastWave", "BreakableEntity", "SimpleGib", "RagdollEntity", "PhysJointEntity_Base",
    "PhysSphericalJointEntity",
    // Lens flares, beams and tracers.
    "Flare", "BeamEntity", "EnvBeam", "Tracer",
};

// Lens flares, beams and tracers: a run-time block of one of them, then a
// tracer shot with the speed and flight time the input gives.
void ReadFlareBeamRuntime(const uint8_t* data, size_t size) {
    static const char* const kRuntimeClasses[] = {"Flare", "BeamEntity", "EnvBeam", "Tracer"};
    if (size < 1) return;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container->SpawnEntityByDefName(kRuntimeClasses[data[0] % 4], "fuzzFlare");
    if (!e) return;
    e->PostSpawn();
    SaveGame save;
    save.Begin();
    e->BaseEntity::SaveRuntime(save);
    save.Write(data + 1, size - 1);
    save.SetReadPos(SaveGame::kHeaderSize);
    e->LoadRuntime(save);
    for (int i = 0; i < 3; ++i) {
        e->Think();
        e->PrepareRender();
        ++GameClock::frameCount;
    }
    e->SetFlag(EntityFlags::kRemoved, false);
    e->Remove();
    float shot[2] = {0.0f, 0.0f};
    std::memcpy(shot, data + 1, std::min(sizeof shot, size - 1));
    SpawnTracer(nullptr, Matrix44{}, shot[0], shot[1]);
    for (int i = 0; i < 3; ++i) {
        container->Think(GameClock::delta);
        ++GameClock::frameCount;
    }
}
// The sky dome and the weather.
const char* const kWeatherClasses[] = {"SkyDome", "Tornado", "Snowstorm", "Lightning"};
// The environment effects, plants and animals, by record name.
const char* const kEnvFxClasses[] = {
    "EnvShake", "EnvFade", "PhysPusher", "BloodSplatDecal", "StaticShield", "Vegetation", "Animal",
};

// The mechanisms: doors, levers, valves, monster buttons, generators.
const char* const kMechanismClasses[] = {"SimpleDoor", "SwitchLever", "Valve", "MonsterButton", "Generator"};
const char* const kMechanismActions[] = {"Open",     "Close",    "Toggle",     "Use",        "SetUsable",
                                         "SetUnusable", "ActivateAndClose", "Activate", "Deactivate"};

// The light and sound classes, which run-time blocks are read into too.
const char* const kLightSoundClasses[] = {
    "PointLight", "Projector", "AmbientSound", "EnvSoundGroupVolume", "EnvSoundscape",
};

// A model of three bones ("b0" to "b2") for the ragdoll's "Bone" nodes.
rend::RenderModel* BodyModel() {
    static rend::ModelBone bones[3];
    static rend::RenderModel* model = [] {
        auto* m = new rend::RenderModel();
        m->Init(true);
        m->name = "fuzz_body";
        for (int i = 0; i < 3; ++i) {
            bones[i] = rend::ModelBone{};
            std::snprintf(bones[i].name, sizeof bones[i].name, "b%d", i);
            bones[i].parent = i - 1;
            bones[i].bindRotation[3] = 1.0f;
        }
        m->skeleton.bones = bones;
        const uint32_t count = 3;
        std::memcpy(m->skeleton.header, &count, 4);
        m->refCount = 1 << 20;  // never released through a manager
        return m;
    }();
    return model;
}

// Two bones with OPEN (carrying the frame command "open"), CLOSE and IDLE
// sequences and a hit box on each bone, for the mechanisms.
rend::RenderModel* MachineModel() {
    static rend::ModelBone bones[2];
    static rend::Sequence sequences[3];
    static rend::RenderModel* model = [] {
        auto* m = new rend::RenderModel();
        m->Init(true);
        m->name = "fuzz_machine";
        for (int i = 0; i < 2; ++i) {
            bones[i] = rend::ModelBone{};
            std::snprintf(bones[i].name, sizeof bones[i].name, "b%d", i);
            bones[i].parent = i - 1;
            bones[i].bindRotation[3] = 1.0f;
            m->hitBoxes[i].bone = i;
            for (float& h : m->hitBoxes[i].halfExtents) h = 0.5f;
        }
        m->hitBoxCount = 2;
        m->skeleton.bones = bones;
        const uint32_t count = 2;
        std::memcpy(m->skeleton.header, &count, 4);
        const int activities[3] = {7, 8, 1};
        const char* const names[3] = {"open", "close", "idle"};
        for (int i = 0; i < 3; ++i) {
            sequences[i].name = names[i];
            sequences[i].activity = activities[i];
            sequences[i].duration = 0.25f;
            m->sequences.push_back(&sequences[i]);
        }
        rend::FrameCommand open;
        open.position = 0.5f;
        open.command = 36;
        sequences[0].frameCommands.push_back(open);
        m->refCount = 1 << 20;
        return m;
    }();
    return model;
}

// A mechanism's run-time block from the input, then everything that drives it.
void RunMechanism(const uint8_t* data, size_t size) {
    if (size < 1) return;
    EntityContainer* container = GetEntityContainer();
    const char* def = kMechanismClasses[data[0] % (sizeof kMechanismClasses / sizeof kMechanismClasses[0])];
    BaseEntity* e = container->SpawnEntityByDefName(def, "fuzzMechanism");
    if (!e) return;
    e->PostSpawn();
    SaveGame save;
    save.Begin();
    e->BaseEntity::SaveRuntime(save);
    save.Write(data + 1, size - 1);
    save.SetReadPos(SaveGame::kHeaderSize);
    e->LoadRuntime(save);
    e->SetFlag(EntityFlags::kRemoved, false);
    for (int i = 0; i < 4; ++i) {
        e->Use(e, e, 0);
        DamageInfo hit;
        hit.InitAtPoint(e->GetPos(), 1.0f, e, e, 0x4);
        e->TakeDamage(hit);
        e->AcceptEvent(kMechanismActions[(size + i) % (sizeof kMechanismActions / sizeof kMechanismActions[0])], e,
                       e, Variant{});
        container->Think(GameClock::delta);
        GameClock::gameTime += GameClock::delta;
        ++GameClock::frameCount;
        GetActionEventQueue()->Update(0.0f);
    }
    e->SetFlag(EntityFlags::kRemoved, false);
    e->Remove();
}

bool Setup() {
    fuzz::StartEntityEngine({RegisterEntityClasses, RegisterLevelClasses});
    std::string defs = "Def = {";
    for (const char* name : kClasses) defs += std::string(" ") + name + " = { class = '" + name + "' },";
    for (const char* name : kWeatherClasses) defs += std::string(" ") + name + " = { class = '" + name + "' },";
    for (const char* name : kEnvFxClasses) defs += std::string(" ") + name + " = { class = '" + name + "' },";
    for (const char* name : kLightSoundClasses) defs += std::string(" ") + name + " = { class = '" + name + "' },";
    defs += " Lights_PointLight = { class = 'PointLight', flicker = 'amz', expand = 'zza' },";
    defs += " fuzz_ragdoll = { class = 'RagdollEntity', model = 'fuzz_body' },";
    defs += " fuzz_box = { class = 'BaseEntity', physics = { solid_type = 2 } },";
    for (const char* name : kMechanismClasses)
        defs += std::string(" ") + name + " = { class = '" + name +
                "', model = 'fuzz_machine', work_effect = 'fuzz', effect_joint = 'b1' },";
    defs += " EffectEntity = { class = 'EffectEntity' },";
    defs += " }";
    g_scriptServer.ExecString(defs.c_str(), "fuzz");
    SetEntityModelLookup([](const char* name) -> rend::RenderModel* {
        if (name && std::strcmp(name, "fuzz_machine") == 0) return MachineModel();
        return name && std::strcmp(name, "fuzz_body") == 0 ? BodyModel() : nullptr;
    });
    fuzz::StartEntityWorld("Materials = { Default = { phys = {} }, Water = { phys = {} } }");
    GameClock::delta = 0.125f;
    return fuzz::EntityWorldReady();
}

void ReadScene(const uint8_t* data, size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return;
    EntityContainer* container = GetEntityContainer();
    const pugi::xml_node scene = doc.child("Scene");
    container->ReadEntities(scene.child("EntityContainer"));
    for (int i = 0; i < container->GetNumEntities(); ++i) container->Entities().At(i)->PostSpawn();
    for (int i = 0; i < container->GetNumEntities(); ++i) container->Entities().At(i)->CreatePhysics();
    ReverbVolumeList::LevelAt(Vec3{0, 0, 0});
    for (int i = 0; i < 3; ++i) {
        container->Think(GameClock::delta);
        ++GameClock::frameCount;
    }
    PhysJointManager::Get().CreateJoints();
    pugi::xml_document out;
    container->WriteEntities(out.append_child("Scene").append_child("EntityContainer"));
    SaveGame joints;
    joints.Begin();
    PhysJointManager::Get().Save(joints);
    joints.SetReadPos(SaveGame::kHeaderSize);
    PhysJointManager::Get().Load(joints);
    PhysJointManager::Get().CreateJoints();
    for (int i = 0; i < container->GetNumEntities(); ++i) {
        SaveGame save;
        save.Begin();
        container->Entities().At(i)->SaveRuntime(save);
    }
}

// A light or sound entity's run-time block after a valid entity block.
void ReadLightSoundRuntime(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const char* def = kLightSoundClasses[data[0] % (sizeof kLightSoundClasses / sizeof kLightSoundClasses[0])];
    BaseEntity* e = GetEntityContainer()->SpawnEntityByDefName(def, "fuzzLight");
    if (!e) return;
    e->PostSpawn();
    SaveGame save;
    save.Begin();
    e->BaseEntity::SaveRuntime(save);
    save.Write(data + 1, size - 1);
    save.SetReadPos(SaveGame::kHeaderSize);
    e->LoadRuntime(save);
    for (int i = 0; i < 3 && !e->IsRemoved(); ++i) {
        GameClock::gameTime += GameClock::delta;
        if (e->HasFlag(EntityFlags::kUpdating)) e->Think();
        e->PrepareRender();
        ++GameClock::frameCount;
    }
    SaveGame again;
    again.Begin();
    e->SaveRuntime(again);
    if (!e->IsRemoved()) e->Remove();
    SpawnExplosionLight(Vec3{0, 0, 0}, 1.0f, 4.0f, 0xFFFFFFFFu, float(data[0]) / 64.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready || size < 1 || size > (1u << 20)) return 0;
    EntityContainer* container = GetEntityContainer();
    if (data[0] % 2 == 0) {
        ReadScene(data + 1, size - 1);
    } else if (data[0] % 16 == 5) {
        RunMechanism(data + 1, size - 1);
    } else if (data[0] % 4 == 3) {
        BaseEntity* box = container->SpawnEntityByDefName("fuzz_box", "box");
        if (box) box->CreatePhysics();
        for (const char* name : {"j0", "j1"})
            if (BaseEntity* j = container->SpawnEntityByDefName("PhysSphericalJointEntity", name))
                j->SetProperty("entity1", "box");
        SaveGame save;
        save.Begin();
        save.Write(data + 1, size - 1);
        save.SetReadPos(SaveGame::kHeaderSize);
        PhysJointManager::Get().Load(save);
        PhysJointManager::Get().CreateJoints();
    } else if (data[0] % 16 == 13) {
        ReadFlareBeamRuntime(data + 1, size - 1);
    } else if (data[0] % 16 == 9) {
        ReadLightSoundRuntime(data + 1, size - 1);
    } else if (BaseEntity* hurt = container->SpawnEntityByDefName("TriggerHurt", "fuzzHurt")) {
        SaveGame save;
        save.Begin();
        hurt->BaseEntity::SaveRuntime(save);
        save.Write(data + 1, size - 1);
        save.SetReadPos(SaveGame::kHeaderSize);
        hurt->LoadRuntime(save);
        for (int i = 0; i < 3; ++i) {
            hurt->Think();
            ++GameClock::frameCount;
        }
        // The image may have set the removed bit: the entity goes either way.
        hurt->SetFlag(EntityFlags::kRemoved, false);
        hurt->Remove();
    }
    GetActionEventQueue()->Clear();
    GetAlwaysThinkList().Clear();
    container->Clear();
    ClearTracerList();
    ReverbVolumeList::Clear();
    return 0;
}
