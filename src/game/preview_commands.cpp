// The model preview and test commands: animations and render pins of the
// "modelPreview" entity, its material parameters, the test effect
// "particleCom", physics boxes and stacks in front of the camera, and the
// post effects' reload.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/cameras/cameras.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/text/text_parse.h"
#include "entity/animated_entity.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/environment_settings.h"
#include "game/game_app.h"
#include "game/game_commands.h"
#include "game/tool_targets.h"
#include "physics/physics_object.h"
#include "render/material/technique.h"
#include "render/model/anim_names.h"
#include "render/model/render_model.h"
#include "render/post_effects/post_effects.h"

namespace vk2 {

namespace {

using game_commands::Entry;
// Handlers here take console arguments, find their target by entity name, by spawning or by a pick
// under the cursor, and change it directly. They keep no state between calls. A missing container,
// entity, camera or render instance ends a handler early, often without any message. Those that
// spawn entities or rebuild the post effects first sync with the render job. The table near the
// end ties command names to handlers and completers, and the lookup after it is the way in from
// outside; the material parameter callback is reached through console variables instead.
constexpr const char* kSource = "GameAppCommands";

// Gives null both when there is no entity container and when the name is unknown. Callers pass the
// result straight to dynamic_cast, which turns null into null, so one test covers no container, no
// entity and an entity of another type.
ai::BaseEntity* Named(const char* name)
{
    ai::EntityContainer* container = ai::GetEntityContainer();
    return container ? container->GetEntityByName(name) : nullptr;
}

// Sends the render sync message with no payload, so that what follows does not change entities or
// effects under a running render job. Without a message bus it does nothing.
void WaitForRenderJob()
{
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{kMsgRenderSync, 0, 0});
}

ai::EffectEntity* TestEffect()
{
    return dynamic_cast<ai::EffectEntity*>(Named("particleCom"));
}

void CmdParticlesStop(const CommandArgs&)
{
    if (ai::EffectEntity* effect = TestEffect())
        effect->StopPlaying();
}

void CmdParticlesStart(const CommandArgs&)
{
    if (ai::EffectEntity* effect = TestEffect())
        effect->StartPlaying(false);
}

void CmdParticlesRestart(const CommandArgs&)
{
    if (ai::EffectEntity* effect = TestEffect())
        effect->RestartPlaying(false);
}

// Count() includes the command word, so args[1] is the activity name and args[2] the loop flag.
// With no arguments, activity 1 plays once.
void CmdAnimPlay(const CommandArgs& args)
{
    auto* preview = dynamic_cast<ai::AnimatedEntity*>(Named("modelPreview"));
    if (!preview)
        return;
    if (args.Count() > 3) {
        ConsolePrintf("Usage: /animPlay [<animIdx>]\n");
        return;
    }
    int activity = 1;  // IDLE
    if (args.Count() > 1) {
        activity = rend::GetActivityId(args[1]);
        // An unknown name comes back as an id at or past the count, so this test has to run before
        // the id reaches PlayActivity.
        if (activity >= rend::kActivityCount) {
            ConsolePrintf("No activity with name '%s'\n", args[1]);
            return;
        }
    }
    const bool loop = args.Count() > 2 && StrToBool(args[2]);
    preview->PlayActivity(activity, loop, true, true);
}

// Each candidate repeats the typed command word, so that accepting one replaces the whole line and
// not just the argument.
void CompleteActivities(const CommandArgs& typed, CompletionList& list)
{
    for (int i = 0; i < rend::kActivityCount; ++i)
        list.AddFormatted("%s %s", typed[0], rend::GetActivityName(i));
}

void CmdSetPin(const CommandArgs& args)
{
    ai::BaseEntity* preview = Named("modelPreview");
    if (!preview)
        return;
    if (args.Count() != 2 && args.Count() != 3) {
        ConsolePrintf("Usage: /set_pin <pinName> [<pinValue>]\n");
        return;
    }
    const int pin = rend::FindPin(args[1]);
    ai::EntityRenderInstance* instance = preview->GetRenderInstance();
    if (pin >= rend::kPinCount || !instance)
        return;
    // A pin named without a value is set to 1; "setPin Light 0" is the way to write a zero.
    const uint32_t value = args.Count() == 3 ? uint32_t(std::atoi(args[2])) : 1u;
    // Two fields change together: the mask is updated through the pointer and the new word is
    // returned. The changed flag is raised after both are written.
    instance->pinWord = rend::SetPinMasked(&instance->pinMask, value, instance->pinWord, pin);
    instance->changed = true;
}

void CompletePins(const CommandArgs& typed, CompletionList& list)
{
    static constexpr const char* kPins[] = {"Textured", "InfluenceBones", "Morph",   "ViewMode", "Light",  "ProjLights",
                                            "ShadowCast", "Transparent",  "Type",    "Cubepass", "NotDraw", "User0",
                                            "User1",    "User2",          "User3",   "User4"};
    for (const char* pin : kPins)
        list.AddFormatted("%s %s", typed[0], pin);
}

// The order matters: the render job is synced before the effects are torn down, and the
// environment settings are applied last because they have to reach the newly initialised effects.
// A map without that entity skips the last step.
void CmdReloadPostEffects(const CommandArgs&)
{
    WaitForRenderJob();
    rend::PostEffects::Shutdown();
    rend::PostEffects::Initialize();
    if (auto* settings = dynamic_cast<ai::EnvironmentSettings*>(Named("map_env_settings")))
        settings->ApplySettings();
}

// Null without a game, without a camera manager, or when the manager has no active camera.
rend::Camera* CurrentCamera()
{
    GameApp* game = GetGameApp();
    return game && game->cameras ? game->cameras->ActiveCamera() : nullptr;
}

void CmdPhysicsCube(const CommandArgs& args)
{
    if (args.Count() != 2 && args.Count() != 3) {
        ConsolePrintf("physics_cube <entity_def_name> [impulse]");
        return;
    }
    float impulse = 0.0f;
    // The impulse is checked before anything is spawned, so a malformed number leaves the world
    // unchanged.
    if (args.Count() == 3 && !ReadFiniteFloat(args[2], &impulse)) {
        ConsolePrintf("physics_cube <entity_def_name> [impulse]");
        return;
    }
    ai::EntityContainer* container = ai::GetEntityContainer();
    rend::Camera* camera = CurrentCamera();
    if (!container || !camera)
        return;
    WaitForRenderJob();
    ai::BaseEntity* entity = container->SpawnEntityByDefName(args[1], nullptr);
    if (!entity) {
        Log(LogLevel::ERROR, kSource, __LINE__, "physics_cube: failed to spawn entity '%s'!", args[1]);
        return;
    }
    const Vec3 d = camera->target - camera->position;
    // The small term under the root keeps the division finite when the target equals the position;
    // the direction is then zero, and so is the force.
    const Vec3 direction = d * (1.0f / std::sqrt(d.LengthSq() + 1.1920929e-7f));
    entity->SetPositionDirection(direction, camera->position);
    entity->CreatePhysics();
    // The body exists only after CreatePhysics and may still be null, in which case the entity
    // stays where it was placed without a push.
    if (PhysicsObject* body = entity->GetPhysicsObject())
        body->AddForce(direction * impulse, 1);
}

void CmdPhysicsStack(const CommandArgs& args)
{
    if (args.Count() != 3) {
        ConsolePrintf("physics_stack <entity_def_name> [stack size]");
        return;
    }
    ai::EntityContainer* container = ai::GetEntityContainer();
    ai::EntityDefs* defs = ai::GetEntityDefs();
    if (!container || !defs)
        return;
    const ai::EntityDef* def = defs->Find(args[1]);
    if (!def) {
        Log(LogLevel::ERROR, kSource, __LINE__, "physics_stack: invalid entity def '%s'!", args[1]);
        return;
    }
    WaitForRenderJob();
    const rend::RenderModel* model = ai::LookupEntityModel(def->model.CStr());
    if (!model) {
        Log(LogLevel::ERROR, kSource, __LINE__, "physics_stack: invalid model for entity def '%s'!", args[1]);
        return;
    }
    // Text that is not a number reads as 0 and is refused by the next test. The 64-bit type keeps
    // n * (n + 1) from overflowing for any int: a size of 4 gives 10 entities.
    const int64_t n = std::atoi(args[2]);
    if (n < 1)
        return;
    // The whole stack or nothing: rows of n, n - 1, ... 1.
    const int64_t total = n * (n + 1) / 2;
    // Counted before the first spawn, so a stack too large for the container is refused whole
    // instead of stopping halfway.
    const int64_t room = int64_t(ai::EntityContainer::kMaxSpawned) - container->GetNumEntities();
    if (total > room) {
        Log(LogLevel::ERROR, kSource, __LINE__, "physics_stack: a stack of %lld entities does not fit (room for %lld)",
            static_cast<long long>(total), static_cast<long long>(room));
        return;
    }
    // Half the model's extent along x. It serves as the half height too, so rows meet exactly only
    // for models as tall as they are wide.
    const float s = (model->bounds[3] - model->bounds[0]) * 0.5f;
    for (int64_t r = 0; r < n; ++r)
        for (int64_t k = 0; k < n - r; ++k) {
            ai::BaseEntity* entity = container->SpawnEntityByDefName(args[1], nullptr);
            if (!entity) {
                Log(LogLevel::ERROR, kSource, __LINE__, "physics_cube: failed to spawn entity '%s'!", args[1]);
                continue;
            }
            // Each row starts half a box further right than the one below. With n = 3 and s = 0.5
            // the bottom row sits at x = -1.5, -0.5, 0.5, the next at -1, 0 and the top at -0.5,
            // with heights 0.5, 1.5 and 2.5.
            const float x = -float(n) * s + float(r) * s + 2.0f * s * float(k);
            entity->SetPosition(Vec3{x, s + 2.0f * s * float(r), 0.0f});
            entity->CreatePhysics();
        }
}

// A warp mark on an entity's render object.
void AddWarp(ai::BaseEntity* entity, const Vec3& point, float size, float strength, int kind)
{
    // Accepts a null entity, so callers can pass a failed lookup. The hook is optional and is
    // tested before the call.
    ai::EntityRenderInstance* instance = entity ? entity->GetRenderInstance() : nullptr;
    const ai::EntityRenderHooks& hooks = ai::GetEntityRenderHooks();
    if (!instance || !instance->renderEntity || !hooks.addDecal)
        return;
    const float at[3] = {point.x, point.y, point.z};
    hooks.addDecal(instance->renderEntity, at, size, strength, 0, kind);
}

void CmdAddWarp(const CommandArgs& args)
{
    if (!ai::GetEntityContainer())
        return;
    float size = 1.0f;
    if (args.Count() > 1 && !ReadFiniteFloat(args[1], &size))
        return;
    const unsigned long word = args.Count() > 2 ? std::strtoul(args[2], nullptr, 0) : 0;
    // Base 0 above lets the word be decimal, hex or octal. Values 0 and 1 pass through and
    // anything larger becomes 2, so "7" gives 2.
    const int kind = word > 1 ? 2 : int(word);
    Vec3 hit;
    ai::BaseEntity* entity = nullptr;
    if (!PickUnderCursor(8192, 8000.0f, &hit, &entity) || !entity) {
        // With nothing under the cursor the mark goes to the preview entity at the origin, at a
        // quarter of the strength used for a hit.
        AddWarp(Named("modelPreview"), Vec3{0, 0, 0}, size, 0.1f, kind);
        return;
    }
    AddWarp(entity, hit, size, 0.4f, kind);
    // Direct children get the same mark at the same hit point; deeper descendants are not visited.
    for (ai::BaseEntity* child = entity->GetFirstChild(); child; child = child->GetNextSibling())
        AddWarp(child, hit, size, 0.4f, kind);
}

// A decal (size, name; 1 and "decal1" when not given) on the entity under
// the cursor, at the hit point and facing out of the surface there.
void CmdAddDecal(const CommandArgs& args)
{
    if (!ai::GetEntityContainer())
        return;
    float size = 1.0f;
    // Written as a negated comparison, this refuses zero and negative sizes.
    if (args.Count() > 1 && (!ReadFiniteFloat(args[1], &size) || !(size > 0.0f)))
        return;
    const char* name = args.Count() > 2 ? args[2] : "decal1";
    Vec3 hit, normal;
    ai::BaseEntity* entity = nullptr;
    if (!PickUnderCursor(131, 8000.0f, &hit, &entity, &normal) || !entity)
        return;
    // A tangent for every normal: the bias on y keeps the cross product off zero.
    const Vec3 biased{normal.x, normal.y + 1e-4f, normal.z};
    // For a normal of (0, 0, 1) the bias gives a cross product of (0.0001, 0, 0), whose squared
    // length 1e-8 passes the test below and normalises to (1, 0, 0). Only a normal whose y cancels
    // the bias while x is near zero needs the second axis.
    Vec3 tangent = biased.Cross(Vec3{0, 0, 1});
    if (tangent.LengthSq() < 1e-12f)
        tangent = biased.Cross(Vec3{1, 0, 0});
    entity->AddDecal(name, hit, normal, tangent.GetNormalized(), size, 0);
}

constexpr Entry kEntries[] = {
    {"add_decal", CmdAddDecal, nullptr},
    {"add_warp", CmdAddWarp, nullptr},
    {"particles_stop", CmdParticlesStop, nullptr},
    {"particles_start", CmdParticlesStart, nullptr},
    {"particles_restart", CmdParticlesRestart, nullptr},
    {"anim_play", CmdAnimPlay, CompleteActivities},
    {"r_reloadPostEffects", CmdReloadPostEffects, nullptr},
    {"physics_cube", CmdPhysicsCube, nullptr},
    {"physics_stack", CmdPhysicsStack, nullptr},
    {"setPin", CmdSetPin, CompletePins},
};

}  // namespace

// The last character of the variable's name picks the parameter, so a name ending in "3" sets
// index 3, and indices stay within 0 to 9. Every path returns true, even when there is no preview
// entity to receive the value.
bool OnMaterialParamChanged(CVar* variable, uint32_t)
{
    if (!variable || !ai::GetEntityContainer())
        return true;
    const char* name = variable->Name();
    const size_t length = std::strlen(name);
    if (length == 0 || name[length - 1] < '0' || name[length - 1] > '9')
        return true;
    const int index = name[length - 1] - '0';
    ai::BaseEntity* preview = Named("modelPreview");
    ai::EntityRenderInstance* instance = preview ? preview->GetRenderInstance() : nullptr;
    const ai::EntityRenderHooks& hooks = ai::GetEntityRenderHooks();
    if (instance && instance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(instance->renderEntity, index, variable->GetFloat());
    return true;
}

namespace game_commands {
// Exact, case-sensitive match; the name must not be null. The returned entry lives in the constant
// table, so the caller may keep the pointer, and null means the command is not one of these.
const Entry* FindPreviewCommand(const char* name)
{
    for (const Entry& e : kEntries)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}
}  // namespace game_commands

}  // namespace vk2
