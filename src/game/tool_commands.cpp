// The navigation and actor tools: world graph nodes, routes and files at the
// point under the mouse, monsters sent or put there, all monsters switched
// off and on, and vehicles driven there.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/cameras/cameras.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/scene_physics_entity.h"
#include "entity/traces.h"
#include "game/game_app.h"
#include "game/game_commands.h"
#include "game/main_window.h"
#include "game/render_pick.h"
#include "game/tool_targets.h"

namespace vk2 {

namespace {

using game_commands::Entry;
// Source label handed to Log with the errors below.
constexpr const char* kSource = "GameAppCommands";
// In the traced pick the mask filters the physics trace alone; the test against drawn geometry
// takes no mask.
constexpr uint32_t kPickMask = 2306;
constexpr uint32_t kVehiclePickMask = 2;

// Borrowed pointers, null until the setters below are called. Handlers test them before use.
WorldGraphTarget* g_graph = nullptr;
ActorTargets* g_actors = nullptr;
CursorPick g_pick = nullptr;

// The current camera's ray through the mouse cursor (unit direction).
bool CursorRay(Vec3* origin, Vec3* direction)
{
    // Fails while there is no game, active camera or main window, so a command typed too early
    // does nothing.
    GameApp* game = GetGameApp();
    rend::Camera* camera = game && game->cameras ? game->cameras->ActiveCamera() : nullptr;
    if (!camera || !game->mainWindow)
        return false;
    const float width = float(cvars::r_width.GetInt()), height = float(cvars::r_height.GetInt());
    if (width <= 0 || height <= 0)
        return false;
    // The projection gives the ray's slope in view space, and the inverse view matrix turns that
    // into a world direction.
    Matrix44 projection, inverseView;
    camera->GetProjectionMatrix(&projection);
    camera->GetInverseViewMatrix(&inverseView);
    // Maps the cursor to -1..1 with y pointing up, while window rows count down. At 1280 by 720
    // the cursor (640, 360) gives (0, 0), straight ahead, and (0, 0) gives (-1, 1), the top left
    // corner.
    const float x = 2.0f * float(game->mainWindow->cursorX) / width - 1.0f;
    const float y = 1.0f - 2.0f * float(game->mainWindow->cursorY) / height;
    // Both scales are divisors in the next step.
    if (projection.m[0][0] == 0.0f || projection.m[1][1] == 0.0f)
        return false;
    const Vec3 d = inverseView.TransformVector(Vec3{x / projection.m[0][0], y / projection.m[1][1], 1.0f});
    *direction = d * (1.0f / std::sqrt(d.LengthSq() + 1.1920929e-7f));
    *origin = camera->position;
    return true;
}

// The nearest of the physics trace and what is drawn along the cursor ray:
// the zones' geometry (which has no bodies: a hit there is the scene's, so
// that a decal on it goes to the scene) and, when the entity is asked for,
// the visible entities' models (the board and its pieces have no bodies).
bool TracedPick(uint32_t mask, float length, Vec3* hit, ai::BaseEntity** entity, Vec3* normal)
{
    // On a miss this returns false and leaves the outputs untouched; PickUnderCursor has already
    // put defaults in the entity and normal.
    Vec3 origin, direction;
    if (!CursorRay(&origin, &direction))
        return false;
    ai::TraceResult result;
    ai::TraceLine(nullptr, origin, origin + direction * length, result, 3, mask);
    float nearest = length;
    bool found = false;
    // The trace hit shortens the range of the drawn-geometry test that follows. With a ray of 2000
    // and a body at 30, only drawn surfaces nearer than 30 can replace it, and a tie stays with
    // the body.
    if (result.count > 0) {
        nearest = (result.point - origin).Length();
        *hit = result.point;
        if (entity)
            *entity = result.entity;
        if (normal)
            *normal = result.normal;
        found = true;
    }
    // A non-null entity pointer does double duty: it receives the result and also brings the
    // visible entities' models into the test.
    RenderPickHit drawn;
    if (PickRenderGeometry(origin, direction, nearest, entity != nullptr, &drawn) &&
        (!found || drawn.distance < nearest)) {
        *hit = drawn.point;
        if (entity)
            *entity = drawn.entity ? drawn.entity : static_cast<ai::BaseEntity*>(ai::GetScenePhysicsEntity());
        if (normal)
            *normal = drawn.normal;
        found = true;
    }
    return found;
}

// The world graph, and for the editing commands only while it is drawn.
WorldGraphTarget* Graph(bool needsDrawing = false)
{
    // Null both when no target is installed and when an edit is asked for with wg_draw off, so
    // callers need a single test.
    return g_graph && (!needsDrawing || cvars::wg_draw.GetBool()) ? g_graph : nullptr;
}

void CmdCreateNode(const CommandArgs&)
{
    Vec3 hit;
    // The graph is tested first, so no ray is cast when there is nothing to edit. The node is
    // placed 0.1 above the surface hit.
    if (WorldGraphTarget* graph = Graph(true); graph && PickPointUnderCursor(kPickMask, &hit))
        graph->CreateNode(hit + Vec3{0, 0.1f, 0});
}

void CmdDeleteNode(const CommandArgs&)
{
    // Hands over the ray itself, not a hit point, so a node can be chosen even where the ray meets
    // no surface.
    Vec3 origin, direction;
    if (WorldGraphTarget* graph = Graph(true); graph && CursorRay(&origin, &direction))
        graph->DeleteNode(origin, direction);
}

void CmdTestRoute(const CommandArgs&)
{
    // Works with wg_draw off as well; only creating and deleting nodes insist on it.
    Vec3 hit;
    if (WorldGraphTarget* graph = Graph(); graph && PickPointUnderCursor(kPickMask, &hit))
        graph->TestRoute(hit);
}

void CmdRebuild(const CommandArgs&)
{
    if (WorldGraphTarget* graph = Graph())
        graph->Rebuild();
}

void CmdDestroy(const CommandArgs&)
{
    if (WorldGraphTarget* graph = Graph())
        graph->Destroy();
}

// The level's graph file "worldgraph.wga".
PathString LevelGraphPath()
{
    // Works on a copy, so callers may swap the extension without touching the cl_levelName
    // variable.
    PathString path = cvars::cl_levelName.GetString();
    PathAppendCStr(path, "worldgraph.wga");
    return path;
}

void CmdSave(const CommandArgs& args)
{
    WorldGraphTarget* graph = Graph();
    // The command's own name counts as an argument: 1 means the level's default file, 2 a given
    // name, and more is refused without a message.
    if (!graph || !ai::GetGameLogic() || args.Count() > 2)
        return;
    if (!graph->IsValid()) {
        Log(LogLevel::ERROR, kSource, __LINE__, "World Graph is invalid. It need br rebuiled before save");
        return;
    }
    PathString path;
    if (args.Count() == 2) {
        // Only a typed name needs the check; the default path is built from the level name.
        if (!CheckCommandFileName(args[0], args[1]))
            return;
        path = args[1];
        PathSetExtension(path, "wga");
    } else {
        path = LevelGraphPath();
    }
    // One save writes two files. For test.wga the text goes out first, then the same path string
    // is changed to test.wgb for the binary, so the text save must come before the extension
    // changes.
    graph->SaveText(path.CStr());
    PathSetExtension(path, "wgb");
    graph->SaveBinary(path.CStr());
}

void CmdLoad(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("usage: wg_load <filename>");
        return;
    }
    WorldGraphTarget* graph = Graph();
    if (!graph || !CheckCommandFileName(args[0], args[1]))
        return;
    // The text after the last dot picks the loader: level.wgb is read as binary, while level.wga,
    // level.txt or a name without a dot goes to the text loader. The comparison is case-sensitive.
    const char* dot = std::strrchr(args[1], '.');
    if (dot && std::strcmp(dot + 1, "wgb") == 0)
        graph->LoadBinary(args[1]);
    else
        graph->LoadText(args[1]);
}

void CompleteLoad(const CommandArgs& typed, CompletionList& list)
{
    // Offers the level's text and binary names as whole command lines, without checking that
    // either file exists.
    PathString path = LevelGraphPath();
    list.AddFormatted("%s %s", typed[0], path.CStr());
    PathSetExtension(path, "wgb");
    list.AddFormatted("%s %s", typed[0], path.CStr());
}

// A non-zero number is an entity id, anything else a name.
int FindMonster(const char* word)
{
    // atoi yields 0 for a word without leading digits, so "guard" is looked up by name and "12" by
    // id. "12abc" also counts as id 12, and "0" as a name. The caller must have checked g_actors.
    const int id = std::atoi(word);
    return id != 0 ? g_actors->FindMonsterById(id) : g_actors->FindMonsterByName(word);
}

void CmdNpcGo(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("usage: npc_go <npc id|name>");
        return;
    }
    Vec3 hit;
    if (!g_actors || !PickPointUnderCursor(kPickMask, &hit))
        return;
    // Negative means no such monster. The hit lies on a surface, so the goal is raised by the
    // monster's own hull offset.
    if (const int monster = FindMonster(args[1]); monster >= 0)
        g_actors->GoTo(monster, hit + Vec3{0, g_actors->HullHeightOffset(monster), 0});
}

void CmdNpcTeleport(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("usage: npc_teleport <npc name>");
        return;
    }
    Vec3 hit;
    if (!g_actors || !PickPointUnderCursor(kPickMask, &hit))
        return;
    // Takes names only: a number typed here is looked up as a name, unlike in npc_go.
    if (const int monster = g_actors->FindMonsterByName(args[1]); monster >= 0)
        g_actors->SetPosition(monster, hit + Vec3{0, g_actors->HullHeightOffset(monster), 0});
}

void CmdDeactivateAll(const CommandArgs&)
{
    // With npc_think off this does nothing; npc_activateAll still works then and treats active
    // monsters too.
    if (!g_actors || !cvars::npc_think.GetBool())
        return;
    // Monsters with the lowest state flag set are passed over, here as well as in activation and
    // completion.
    for (int i = 0; i < g_actors->MonsterCount(); ++i)
        if (g_actors->IsActive(i) && !(g_actors->StateFlags(i) & 1u))
            g_actors->SwitchOff(i);
}

void CmdActivateAll(const CommandArgs&)
{
    if (!g_actors)
        return;
    const bool thinking = cvars::npc_think.GetBool();
    for (int i = 0; i < g_actors->MonsterCount(); ++i) {
        // Read before SwitchOn, which changes it. The value also tells the target whether this
        // monster was really asleep or is only being switched on again because npc_think is off.
        const bool inactive = !g_actors->IsActive(i);
        if ((inactive || !thinking) && !(g_actors->StateFlags(i) & 1u))
            g_actors->SwitchOn(i, inactive);
    }
}

void CompleteMonsters(const CommandArgs& typed, CompletionList& list)
{
    if (!g_actors || !cvars::npc_think.GetBool())
        return;
    // Suggests active monsters only; the commands themselves make no such check.
    for (int i = 0; i < g_actors->MonsterCount(); ++i)
        if (g_actors->IsActive(i) && !(g_actors->StateFlags(i) & 1u))
            list.AddFormatted("%s %s", typed[0], g_actors->MonsterName(i));
}

void CmdVehDrive(const CommandArgs& args)
{
    if (args.Count() < 2) {
        ConsolePrintf("usage: veh_drive <vehicle id|name> [pursuit target]");
        return;
    }
    // A point must be hit in either form of the command, even when a pursuit target is named.
    Vec3 hit;
    if (!g_actors || !PickPointUnderCursor(kVehiclePickMask, &hit))
        return;
    // The same id-or-name rule as FindMonster.
    const int id = std::atoi(args[1]);
    const int vehicle = id != 0 ? g_actors->FindVehicleById(id) : g_actors->FindVehicleByName(args[1]);
    if (vehicle < 0)
        return;
    if (args.Count() == 2) {
        // The goal is lifted 1.0 above the surface hit.
        g_actors->DriveTo(vehicle, hit + Vec3{0, 1.0f, 0}, 1);
        return;
    }
    // A pursuit target is looked up; pursuit itself is the vehicles' own.
    ai::EntityContainer* container = ai::GetEntityContainer();
    const int targetId = std::atoi(args[2]);
    ai::BaseEntity* target = !container ? nullptr
                             : targetId != 0 ? container->GetEntity(ai::EntityHandle(targetId))
                                             : container->GetEntityByName(args[2]);
    if (!target)
        Log(LogLevel::ERROR, kSource, __LINE__, "Can not find target entity '%s'", args[2]);
}

void CompleteVehicles(const CommandArgs& typed, CompletionList& list)
{
    if (g_actors)
        for (int i = 0; i < g_actors->VehicleCount(); ++i)
            list.AddFormatted("%s %s", typed[0], g_actors->VehicleName(i));
}

// Each row holds the command name, its handler and its argument completer, null where there is
// nothing to complete.
constexpr Entry kEntries[] = {
    {"wg_createNode", CmdCreateNode, nullptr},
    {"wg_deleteNode", CmdDeleteNode, nullptr},
    {"wg_rebuild", CmdRebuild, nullptr},
    {"wg_destroy", CmdDestroy, nullptr},
    {"wg_testRoute", CmdTestRoute, nullptr},
    {"wg_save", CmdSave, nullptr},
    {"wg_load", CmdLoad, CompleteLoad},
    {"npc_go", CmdNpcGo, CompleteMonsters},
    {"npc_teleport", CmdNpcTeleport, CompleteMonsters},
    {"npc_deactivateAll", CmdDeactivateAll, nullptr},
    {"npc_activateAll", CmdActivateAll, nullptr},
    {"veh_drive", CmdVehDrive, CompleteVehicles},
};

}  // namespace

// The pointer is kept and not owned, so the target must outlive its installation or be replaced by
// null first.
void SetWorldGraphTarget(WorldGraphTarget* graph) { g_graph = graph; }
WorldGraphTarget* GetWorldGraphTarget() { return g_graph; }
// Same rule as for the graph: borrowed, and null turns the monster and vehicle commands into
// no-ops.
void SetActorTargets(ActorTargets* actors) { g_actors = actors; }
ActorTargets* GetActorTargets() { return g_actors; }

bool PickUnderCursor(uint32_t mask, float length, Vec3* hit, ai::BaseEntity** entity, Vec3* normal)
{
    // Defaults go in before the pick, so a miss leaves a null entity and an upward normal. A
    // replacement pick has no normal parameter, so with one installed the upward normal is what
    // the caller gets.
    if (entity)
        *entity = nullptr;
    if (normal)
        *normal = {0, 1, 0};
    return g_pick ? g_pick(mask, length, hit, entity) : TracedPick(mask, length, hit, entity, normal);
}

bool PickPointUnderCursor(uint32_t mask, Vec3* hit)
{
    // With no entity asked for, visible entities' models are left out of the test, so the point
    // comes from a physics body or the zones' geometry.
    return PickUnderCursor(mask, 2000.0f, hit, nullptr);
}

void SetCursorPick(CursorPick pick) { g_pick = pick; }

namespace game_commands {
// Exact, case-sensitive search. The result points into the constant table and stays valid for the
// whole run; null means the name is not a tool command.
const Entry* FindToolCommand(const char* name)
{
    for (const Entry& e : kEntries)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}
}  // namespace game_commands

}  // namespace vk2
