// The game logic object: start-up, level loading, the frame, clearing and
// saving the world.
#include "entity/content_manager.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "entity/road_map.h"
#include "entity/vehicle_settings.h"
#include "entity/level_document.h"
#include "app/devtools/debug_draw_queue.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "app/cameras/cinematics.h"
#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "app/input/controller_rumble.h"
#include "app/input/input_devices.h"
#include "audio/audio_banks.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/particle_effect.h"
#include "core/registry/global_objects.h"
#include "core/text/path.h"
#include "core/xml/xml_document.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"
#include "entity/collision_sounds.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/entity_view_world.h"
#include "entity/game_materials.h"
#include "entity/gameplay_rules.h"
#include "entity/physics_shared.h"
#include "entity/relationship_table.h"
#include "entity/save_layouts.h"
#include "entity/scene_physics_entity.h"
#include "entity/vehicle_keys.h"
#include "physics/physics_world.h"
#include "platform/input/gamepads.h"
#include "render/post_effects/post_effects.h"
#include "world/landscape/landscape.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {
// The three hook sets are plain copies filled by the setters below. Members may stay null, so each
// one is tested before its call.
GameLogicChessHooks g_chessHooks;
GameLogicLevelHooks g_levelHooks;
GameLogicAiHooks g_aiHooks;
// Whether this game logic's start made the chess game manager (a start that
// failed earlier never did, and leaves any other manager alone).
bool g_chessCreated = false;
}  // namespace

namespace {

// Owned here: made by CreateGameLogic, deleted by DestroyGameLogic, and null outside that span.
GameLogic* g_gameLogic = nullptr;
RegisterNativesHook g_nativesHook = nullptr;
// Lives from Init to DestroyManagers. Code that can run without it, such as WriteSaveBody, tests
// for null.
RelationshipTable* g_relationships = nullptr;

// Symmetric pair rule for the 22 collision groups. Group 8 behaves as group 1, so (8, 4) is looked
// up as (1, 4) and collides, since 4 is not in the exception list of row 1.
bool Collides(int i, int j) {
    if (i == 8) i = 1;
    if (j == 8) j = 1;
    // Ordering the pair lets one row serve both directions: (9, 4) and (4, 9) both end in case 4.
    // A new rule belongs in the row of its smaller group.
    const int lo = i < j ? i : j, hi = i < j ? j : i;
    auto in = [](int v, std::initializer_list<int> set) {
        for (int s : set)
            if (s == v) return true;
        return false;
    };
    // These five groups collide with nothing, not even group 0 or themselves, so the test must
    // come before the table.
    if (in(lo, {2, 7, 12, 20, 21}) || in(hi, {2, 7, 12, 20, 21})) return false;
    switch (lo) {
        // Rows 0 and 1 list the groups they ignore; the rows from 3 on list the groups they hit.
        case 0: return !in(hi, {10, 11, 16, 18, 19});
        case 1: return !in(hi, {1, 3, 6, 9, 10, 11});
        case 3: return in(hi, {4, 5, 6, 13, 14, 17});
        case 4: return in(hi, {9, 17});
        case 5: return in(hi, {5, 9, 17});
        case 13: return in(hi, {13, 15, 18});
        case 14: return in(hi, {14, 15, 18});
        case 15: return in(hi, {18});
        case 17: return in(hi, {17});
        // Pairs whose smaller group has no row, such as (9, 16) or (18, 18), do not collide.
        default: return false;
    }
}

// Counts over the four pad positions. LoadLevel compares the result with the number of pads split
// screen needs.
int ConnectedPads() {
    InputDevices* devices = GetInputDevices();
    if (!devices) return 0;
    int n = 0;
    for (int i = 0; i < 4; ++i)
        if (devices->PadResult(i) != plat::kPadNotConnected) ++n;
    return n;
}

// Zero picks the primary pad and anything else the secondary. Without input devices the argument
// itself serves as the pad index.
int PadId(int which) {
    InputDevices* devices = GetInputDevices();
    if (!devices) return which;
    return which == 0 ? devices->primaryPad : devices->secondaryPad;
}

void AssignPad(PlayerInputRecord& c, int pad, int mode) {
    // A record that moves to another pad drops its input and vehicle, so nothing held on the old
    // pad carries over. Assigning the same pad again keeps both and just updates the mode.
    if (c.padIndex != pad) {
        c.ClearInput();
        c.vehicle = kNoEntity;
    }
    c.padIndex = pad;
    c.source = mode;
}

// False when the UI table has the function and the call raised an error
// (which the script server has logged).
bool CallUi(const char* function) {
    // A stopped script server, a missing UI table or a missing function counts as success, so
    // saving and loading also work without UI scripts. Just a call that was made and failed gives
    // false.
    if (!g_scriptServer.IsRunning()) return true;
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI")) return true;
    ScriptDict fn;
    if (!ui.GetFunction(fn, function)) return true;
    if (!ui.BeginMethodCall(function)) return true;
    if (ui.Call()) return true;
    VK2_INFO("Script error: %s", g_scriptServer.GetLastError());
    return false;
}

}  // namespace

// Init reads the hook while it registers natives. One set after Init has to wait for the next Init
// that follows a Shutdown.
void SetGameNativesHook(RegisterNativesHook hook) { g_nativesHook = hook; }

// Turns the pair rule into one bit mask per group. Groups 3 and 4 collide, so masks[3] gains bit 4
// (16) and masks[4] gains bit 3 (8). Entries and bits from 22 up stay zero.
void FillCollisionGroupMasks(uint32_t (&masks)[32]) {
    for (uint32_t& m : masks) m = 0;
    for (int i = 0; i < 22; ++i)
        for (int j = i; j < 22; ++j)
            if (Collides(i, j)) {
                masks[i] |= 1u << j;
                masks[j] |= 1u << i;
            }
}

// Both "levels/town/" and "levels/town/scene.xml" give "town". Without the closing separator the
// last part counts as a file name, so "levels/town" gives "levels". A path with no separator, or a
// null one, gives an empty name.
PathString LevelNameOf(const char* path) {
    PathString p(path ? path : "");
    // The directory part ends at the last separator; its last component is
    // the level folder's name.
    int end = static_cast<int>(p.Length());
    while (end > 0 && p.CStr()[end - 1] != '\\' && p.CStr()[end - 1] != '/') --end;
    // Steps over the separator itself, so that the next loop walks back through the folder name
    // instead of stopping at once.
    if (end > 0) --end;
    int start = end;
    while (start > 0 && p.CStr()[start - 1] != '\\' && p.CStr()[start - 1] != '/') --start;
    return PathString(p.CStr() + start, p.CStr() + end);
}

// Repeated calls return the same object.
GameLogic* CreateGameLogic() {
    if (!g_gameLogic) g_gameLogic = new GameLogic();
    return g_gameLogic;
}

// The save image and the script table are let go while the object still exists. A call with no
// object does nothing.
void DestroyGameLogic() {
    if (!g_gameLogic) return;
    g_gameLogic->saveImage.Free();
    g_gameLogic->aiTable.Release();
    delete g_gameLogic;
    g_gameLogic = nullptr;
}

GameLogic* GetGameLogic() { return g_gameLogic; }

// Set the hooks before Init if their create members are to run, because Init calls those once on
// its way through.
void SetGameLogicChessHooks(const GameLogicChessHooks& hooks) { g_chessHooks = hooks; }
void SetGameLogicLevelHooks(const GameLogicLevelHooks& hooks) { g_levelHooks = hooks; }
void SetGameLogicAiHooks(const GameLogicAiHooks& hooks) { g_aiHooks = hooks; }
const GameLogicAiHooks& GetGameLogicAiHooks() { return g_aiHooks; }

// Passing true clears every slot completely, including the name and state that a mere world reset
// would keep for the first two.
GameLogic::GameLogic() { ResetPlayerSlots(true); }

// --- Start-up and shutdown.
bool GameLogic::Init() {
    if (initialised) return true;
    // Set before the work is done, because Shutdown returns at once while this is false and could
    // not undo a start that fails halfway.
    initialised = true;
    // The state values used here are 0 not started, 1 started without a level, 2 loading, 3 loaded
    // and 4 clearing or shutting down.
    state = 1;
    // Managers; the content package records start empty.
    ContentManager::Reset();
    CreateEntityDefs();
    GameMaterialManager::Create();
    ActionEventQueue::Create();
    CreateEntityContainer();
    // Before any level path: each registers itself on the road map.
    CreateRoadMap();
    VehicleSettingsRegistry::Create();
    ReservePhysicsEvents();
    {
        // The current hooks are read, changed and written back, so that members other than the two
        // step callbacks keep their values. DestroyManagers takes the two out again in the same
        // way.
        PhysicsWorldHooks hooks = PhysicsWorld::Hooks();
        hooks.preStep = PhysicsPreStep;
        hooks.postStep = PhysicsPostStep;
        PhysicsWorld::SetHooks(hooks);
    }
    if (!g_relationships) {
        g_relationships = new RelationshipTable();
        // Registered under a name that DestroyManagers must use again to unregister it before the
        // delete.
        RegisterGlobalObject("RelationshipTable", g_relationships);
    }
    if (g_aiHooks.create) g_aiHooks.create();
    SetViewWorld(&GetEntityViewWorld());
    GetPlayerView().Init();
    // The debug draw queue and the editor tool textures level volumes use.
    DebugDraw::Set(&DebugDraw::Shared());
    DebugDraw::Shared().LoadToolTextures();
    Cinematics::Create();
    // Classes, natives.
    RegisterEntityClasses();
    // Natives are registered before the start-up scripts run, so that code in those scripts can
    // already call them.
    if (g_nativesHook) g_nativesHook();
    RegisterSaveGameNatives();
    // The game's console commands (once per process).
    RegisterGameCommands();
    RegisterVehicleKeyCommands();
    // Start-up scripts.
    static const struct {
        const char* path;
        const char* message;
    } kScripts[] = {
        {"scripts/vk2sys.lua", "Failed to load vk2sys.lua: '%s'"},
        {"scripts/vk2debug.lua", "Failed to load vk2debug.lua: '%s'"},
        {"scripts/vk2network.lua", "Failed to load vk2network.lua: '%s'"},
        {"scripts/AI/main.lua", "Failed to load ai/main.lua: '%s'"},
    };
    // Run in table order, and the first failure ends the start. Shutdown then takes down the
    // managers made above and clears the flag, so Init can be tried again.
    for (const auto& s : kScripts)
        if (!g_scriptServer.ExecFile(s.path)) {
            VK2_ERROR(s.message, g_scriptServer.GetLastError());
            Shutdown();
            return false;
        }
    aiTable.Release();
    // Looked up after the scripts, since a table that they create does not exist sooner. A start
    // without a global 'ai' table is a failure.
    if (!ScriptDict::GetGlobalTable(aiTable, "ai")) {
        VK2_ERROR("Failed to acquire global script table 'ai'");
        Shutdown();
        return false;
    }
    // The materials are read first, and if they fail the definitions are not tried.
    if (!LoadGameMaterials() || !LoadEntityDefs()) {
        Shutdown();
        return false;
    }
    if (g_chessHooks.create) {
        g_chessHooks.create();
        g_chessCreated = true;
    }
    // Made early on, but initialised last, when classes, materials and definitions are all loaded.
    if (Cinematics* c = GetCinematics()) c->Init();
    return true;
}

// Shared by Init and by the forced reload in ResetWorld. The material manager must already exist,
// as the pointer is used untested.
bool GameLogic::LoadGameMaterials() {
    if (!GameMaterialManager::Get()->Load()) {
        VK2_ERROR("Failed to load game materials (%s)", GameMaterialManager::kScript);
        return false;
    }
    CollisionSoundsList::Init();
    return true;
}

bool GameLogic::LoadEntityDefs() {
    // A script set on the object replaces the default one, and also appears in the load error
    // below.
    const char* script = entityDefsScript ? entityDefsScript : kDefsScript;
    // Loading has two stages: the script runs first and fills the script side, then Load reads the
    // definitions from there. ResetWorld clears the old definitions before it comes here.
    if (!g_scriptServer.ExecFile(script)) {
        VK2_ERROR("Failed loading EntityDefs: %s", g_scriptServer.GetLastError());
        return false;
    }
    // The content packages' definitions join the table before it is read.
    ContentManager::ReloadContentDefs();
    if (!GetEntityDefs()->Load()) {
        VK2_ERROR("Failed to load EntityDefs (%s)", script);
        return false;
    }
    return true;
}

// Serves both as the normal end and as the undo for a failed Init, so each step has to cope with
// later start-up stages not having run. A second call returns true and does nothing.
bool GameLogic::Shutdown() {
    if (!initialised) return true;
    state = 4;
    if (g_chessCreated && g_chessHooks.destroy) g_chessHooks.destroy();
    // Cleared even when no destroy hook is set, so that a later start begins without a claim on
    // the chess manager.
    g_chessCreated = false;
    aiTable.Release();
    DestroyGameplayRules();
    DestroyManagers();
    SetViewWorld(nullptr);
    DebugDraw::Shared().ReleaseToolTextures();
    DebugDraw::Shared().Clear();
    DebugDraw::Set(nullptr);
    initialised = false;
    state = 0;
    return true;
}

void GameLogic::DestroyManagers() {
    GameClock::timeFactor = 1.0f;
    Cinematics::Destroy();
    GetPlayerView().Shutdown();
    // Entities go first, while the road map, physics world, materials and definitions they may
    // refer to still exist. Moving this down would leave them with dangling references.
    if (EntityContainer* c = GetEntityContainer()) c->Clear();
    DestroyEntityContainer();
    DestroyRoadMap();
    if (g_aiHooks.destroy) g_aiHooks.destroy();
    FreePhysicsEvents();
    VehicleSettingsRegistry::Destroy();
    ActionEventQueue::Destroy();
    {
        // The step callbacks are taken out before the world is destroyed, so no step can call into
        // managers that are gone.
        PhysicsWorldHooks hooks = PhysicsWorld::Hooks();
        hooks.preStep = nullptr;
        hooks.postStep = nullptr;
        PhysicsWorld::SetHooks(hooks);
    }
    if (PhysicsWorld::HasWorld()) PhysicsWorld::DeletePendingObjects();
    GameMaterialManager::Destroy();
    DestroyEntityDefs();
    if (g_relationships) {
        // Unregistered before the delete, so the registry does not hold a pointer to freed memory.
        UnregisterGlobalObject("RelationshipTable");
        delete g_relationships;
        g_relationships = nullptr;
    }
    // The world outlives the entities and materials, and its pending objects have been deleted
    // above.
    if (PhysicsWorld::HasWorld()) PhysicsWorld::DestroyWorld();
    CollisionSoundsList::Free();
}

// --- Levels.
void GameLogic::AssignControllers() {
    if (splitScreen) {
        // Mode 0 gives the primary pad to the second record, mode 1 to the first, and the other
        // record gets -1 instead of a pad. Other values give each record a pad of its own.
        switch (cvars::sv_splitScreenControllerMode.GetInt()) {
            case 0:
                AssignPad(controllers[0], -1, 0);
                AssignPad(controllers[1], PadId(0), 2);
                break;
            case 1:
                AssignPad(controllers[0], PadId(0), 2);
                AssignPad(controllers[1], -1, 0);
                break;
            default:
                AssignPad(controllers[0], PadId(0), 1);
                AssignPad(controllers[1], PadId(1), 2);
                break;
        }
    } else {
        // Without split screen the second record is left as it was.
        AssignPad(controllers[0], PadId(0), 1);
    }
}

// Fails at once if the scene entity cannot be made, which leaves the state at 2. Later failures
// are gathered in result while loading goes on to state 3. The path must end in a separator,
// because the level name and the audio file name are both formed from it. With skipEntities the
// entities are left for a saved game to bring.
bool GameLogic::LoadLevel(const char* path, bool server, bool client, bool keepSplitScreen, bool skipEntities) {
    bool result = true;
    // Update does nothing from here until StartLevel sets this again, so no frame runs on a
    // half-loaded level.
    levelRunning = false;
    state = 2;
    isServer = server;
    isClient = client;
    isNetworkGame = server || client;
    levelPath = path ? path : "";
    levelName = LevelNameOf(levelPath.CStr());
    if (!keepSplitScreen) {
        // With controller mode 2 both players need a pad, otherwise one is enough. With one pad
        // connected, mode 0 can split the screen and mode 2 cannot.
        const int needed = cvars::sv_splitScreenControllerMode.GetInt() == 2 ? 2 : 1;
        splitScreen = cvars::sv_splitScreen.GetInt() != 0 && !isNetworkGame && ConnectedPads() >= needed;
        // The request is used up by this load. The next level starts unsplit unless it is asked
        // for again or keepSplitScreen is passed.
        cvars::sv_splitScreen.SetInt(0);
    }
    cvars::r_splitScreenMode.SetInt(0);
    // Has to follow the split screen decision, which it reads.
    AssignControllers();
    CreateGameplayRules(levelName.CStr());
    if (GameplayRules* rules = GetGameplayRules()) rules->Precache();
    EntityContainer* container = GetEntityContainer();
    // Spawned under a fixed name, by which CreateScenePhysics finds it again. A missing container
    // also ends in the error below, so the code after it can use the container untested.
    BaseEntity* scene = container ? container->SpawnEntityByDefName("ScenePhysicsEntity", kSceneEntityName) : nullptr;
    if (!scene) {
        VK2_ERROR("Failed to spawn entity 'ScenePhysicsEntity' for level!");
        return false;
    }
    if (!scene->IsKindOf(ScenePhysicsEntity::s_classInfo)) {
        VK2_ERROR("Entity 'ScenePhysicsEntity' for level has invalid type!");
        scene->Remove();
        return false;
    }
    // The landscape's surfaces take their game materials by name.
    if (rend::Landscape* land = rend::GetLandscape()) {
        GameMaterialManager* materials = GameMaterialManager::Get();
        for (uint32_t i = 0; i < land->surfaceCount; ++i) {
            const rend::LandscapeSurface& surface = land->surfaces[i];
            GameMaterial* m = materials ? materials->Find(surface.materialName.CStr()) : nullptr;
            // The landscape stores each material in one byte, so an index outside 0 to 255 is
            // treated like a missing material: it is logged, the surface gets 0 and the load goes
            // on.
            if (!m || m->GetIndex() < 0 || m->GetIndex() > 255) {
                VK2_ERROR("Can't find game material '%s', that assigned to landscape surface '%s'",
                          surface.materialName.CStr(), surface.name.CStr());
                land->gameMaterialIds[i] = 0;
                continue;
            }
            land->gameMaterialIds[i] = uint8_t(m->GetIndex());
        }
    }
    // The level's sound bank.
    {
        xml::Document audio;
        const std::string file = std::string(levelPath.CStr()) + "audio_desc.xml";
        bool ok = true;
        // A level without this file simply has no bank of its own, and that is not an error.
        if (audio.Load(file.c_str())) {
            xml::Node root = audio.Root();
            // The project element may be the root itself or a child of the root.
            xml::Node project = std::strcmp(root.name(), "audio_project") == 0 ? root : root.child("audio_project");
            const char* name = project.attribute("name").value();
            const char* bank = project.attribute("file").value();
            if (project && name && *name && bank && *bank) {
                if (!Fmod_LoadBankOnce(name, bank)) {
                    ok = false;
                } else {
                    // Remembered once the load is accepted, so that ClearWorld frees exactly this
                    // bank.
                    levelBankName = name;
                    // Blocks until the banks are ready, polling every 30 ms and calling the
                    // loading hook each time so that the wait is not silent.
                    while (!Fmod_UpdateBanks()) {
                        CallLoadingHook(2);
                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    }
                }
            }
        }
        // Missing sounds are logged but leave result alone, so the level still counts as loaded.
        if (!ok) VK2_ERROR("Failed to load sounds for level '%s'", levelName.CStr());
    }
    if (!skipEntities) {
        xml::Document doc;
        const std::string file = LevelDocumentPath(levelPath.CStr());
        std::string reason;
        // A damaged document fails the load, while a missing one is accepted and leaves the level
        // without entities from a file.
        const LevelDocumentStatus status = LoadLevelDocument(file.c_str(), doc, reason);
        if (status == LevelDocumentStatus::kDamaged) {
            // Nothing of a damaged document is used.
            VK2_ERROR("%s", reason.c_str());
            result = false;
        } else if (status != LevelDocumentStatus::kMissing) {
            xml::Node sceneNode = LevelDocumentScene(doc);
            if (!sceneNode) {
                VK2_ERROR("Could not find 'Scene' node");
                result = false;
            } else {
                xml::Node entities = sceneNode.child("EntityContainer");
                if (entities) {
                    // A network client takes the precached path, and below it also skips the
                    // relationship table and the rules' level-loaded call.
                    const bool onClient = isNetworkGame && !isServer;
                    if (!(onClient ? container->ReadEntitiesPrecached(entities) : container->ReadEntities(entities)))
                        result = false;
                    CallLoadingHook(2);
                } else {
                    VK2_ERROR("Could not find 'EntityContainer' node");
                    result = false;
                }
                if (!(isNetworkGame && !isServer)) {
                    xml::Node table = sceneNode.child("RelationshipTable");
                    if (table && g_relationships && !g_relationships->Load(table)) {
                        VK2_ERROR("Failed to load relationship table");
                        result = false;
                    }
                }
            }
        }
        // Runs after the whole document is read, so that an entity can look up others wherever
        // they stood in the file. The count is read anew each turn, so entities appended during
        // the pass are reached too.
        for (int i = 0; i < container->Entities().Count(); ++i)
            if (!container->Entities().At(i)->PostSpawn()) result = false;
        GameplayRules* rules = GetGameplayRules();
        if (rules && !(isNetworkGame && !isServer) && !rules->OnLevelLoaded()) result = false;
    }
    // The level's world graph, also when a saved game brings the entities.
    if (g_aiHooks.levelLoaded) g_aiHooks.levelLoaded(levelPath.CStr());
    if (isNetworkGame) {
        currentSlot = localSlot;
        networkClock = 0.0f;
    }
    CallLoadingHook(2);
    state = 3;
    return result;
}

// Used by both the normal load and ReadSaveBody, and may run twice for one level: an existing
// world is kept, and a scene that already has bodies ends the call early.
bool GameLogic::CreateScenePhysics() {
    // A same-level reload may have built the world already: never a second
    // world under live bodies.
    if (!PhysicsWorld::HasWorld() && !PhysicsWorld::CreateWorld()) {
        VK2_ERROR("Failed to initialize physics scene!");
        return false;
    }
    // Needs the physics world to exist. ClearWorld releases this part again before it destroys the
    // world.
    if (GameMaterialManager* m = GameMaterialManager::Get()) m->InitPhysics();
    uint32_t masks[32];
    FillCollisionGroupMasks(masks);
    for (int g = 0; g < 22; ++g) PhysicsWorld::SetCollisionGroupMask(g, masks[g]);
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container ? container->GetEntityByName(kSceneEntityName) : nullptr;
    // Saves leave the scene entity out, so it is taken from LoadLevel by name or spawned here.
    if (!e && container) e = container->SpawnEntityByDefName("ScenePhysicsEntity", kSceneEntityName);
    ScenePhysicsEntity* scene = e ? ClassCast<ScenePhysicsEntity>(e, ScenePhysicsEntity::s_classInfo) : nullptr;
    if (scene && !scene->SceneBodies().empty()) return true;  // already built
    if (!ScenePhysicsEntity::BuildLandscapeCollision(scene)) {
        VK2_ERROR("Failed to initialize physics scene!");
        return false;
    }
    return true;
}

// The order matters: world and landscape first, then the entities' bodies, then the joints that
// need those bodies.
bool GameLogic::CreateLevelPhysics() {
    if (!CreateScenePhysics()) return false;
    EntityContainer* container = GetEntityContainer();
    if (container && !container->CreateAllPhysics()) return false;
    // A joint that cannot be made is logged; the level still loads.
    if (g_levelHooks.createJoints) g_levelHooks.createJoints();
    // Bodies begin at rest, so the stack-up of a freshly loaded level does not start moving by
    // itself.
    PhysicsWorld::DeactivateAllBodies();
    return true;
}

void GameLogic::StartLevel(bool restoredFromSave) {
    // A restored game already has its rules state, post effects and player position, and starting
    // afresh would overwrite them.
    if (!restoredFromSave) {
        if (GameplayRules* rules = GetGameplayRules()) {
            if (isNetworkGame && !isServer) rules->OnStart();
            else rules->StartGame();
        }
        if (rend::PostEffects::IsInitialised()) rend::PostEffects::Reset();
        // The player character stands on the ground it was placed above.
        if (PlayerCharacterHooks* player = GetPlayerCharacterHooks()) player->DropToGround();
    }
    levelRunning = true;
}

void GameLogic::Update() {
    if (!levelRunning) return;
    const float dt = GameClock::delta;
    // Events and cinematics advance before input and thinking, so entities see their results in
    // the same frame.
    if (ActionEventQueue* q = GetActionEventQueue()) q->Update(dt);
    if (Cinematics* c = GetCinematics()) c->Update(dt);
    // The input records drive their vehicles; a client predicts only its own.
    if (!(isNetworkGame && !isServer)) {
        for (PlayerInputRecord& c : controllers) ApplyInput(c, true);
    } else if (cvars::test_controllPrediction.GetInt() != 0 && localSlot >= 0 && localSlot < 2) {
        EntityContainer* container = GetEntityContainer();
        BaseEntity* own = container ? container->GetEntity(playerSlots[localSlot].entity) : nullptr;
        if (own && !own->HasFlag(EntityFlags::kDead)) {
            // Re-attaches when the slot's entity has changed, for example after a respawn, so
            // input does not go to the old handle.
            if (controllers[localSlot].vehicle != own->GetHandle()) AttachVehicle(controllers[localSlot], own);
            ApplyInput(controllers[localSlot], false);
        }
    }
    // Entities think after the input is applied, so they react to this frame's controls and not to
    // the last one's.
    if (EntityContainer* c = GetEntityContainer()) c->Think(dt);
    if (g_aiHooks.update) g_aiHooks.update();
    UpdateControllerRumble();
    CollisionSoundsList::Update();
    BreakSoundsList::Update();
    if (g_levelHooks.update) g_levelHooks.update();
    if (g_chessHooks.update) g_chessHooks.update(dt);
    // The rules come last and judge the frame after everything else has moved.
    if (GameplayRules* rules = GetGameplayRules()) {
        if (isNetworkGame && !isServer) rules->UpdateClient();
        else rules->UpdateServer();
    }
}

bool GameLogic::ResetWorld() {
    state = 4;
    levelRunning = false;
    // The world is emptied before the definitions may be cleared below, because live entities hold
    // pointers to their definitions.
    ClearWorld();
    ResetPlayerSlots(false);
    currentSlot = 0;
    state = 1;
    // The forced reload reads materials and definitions again. Otherwise the definitions alone are
    // read again, and just when the content packages have changed.
    if (cvars::dbg_forceReloadDefs.GetInt() != 0) {
        if (!LoadGameMaterials()) return false;
        GetEntityDefs()->Clear();
        if (!LoadEntityDefs()) return false;
    } else if (ContentManager::ContentChanged()) {
        GetEntityDefs()->Clear();
        if (!LoadEntityDefs()) return false;
    }
    ContentManager::LoadPendingParticles();
    return true;
}

// Empties the level but keeps the managers, unlike DestroyManagers, so another level can be loaded
// straight away.
void GameLogic::ClearWorld() {
    GameClock::timeFactor = 1.0f;
    zombieAutoRespawn = true;
    if (Cinematics* c = GetCinematics()) c->StopSequence(true, false);
    GetPlayerView().Reset();
    if (EntityContainer* c = GetEntityContainer()) c->Clear();
    if (RoadMap* roads = GetRoadMap()) roads->Clear();
    ResetPhysicsEvents();
    // Entities removed above may have queued physics objects, which must be deleted while their
    // world still exists.
    if (PhysicsWorld::HasWorld()) PhysicsWorld::DeletePendingObjects();
    CollisionSoundsList::Clear();
    VehicleSettingsRegistry::Clear();
    if (g_levelHooks.clear) g_levelHooks.clear();
    if (g_aiHooks.clear) g_aiHooks.clear();
    if (ActionEventQueue* q = GetActionEventQueue()) q->Clear();
    // Must come before the world is destroyed further down.
    if (GameMaterialManager* m = GameMaterialManager::Get()) m->ReleasePhysics();
    if (g_relationships) g_relationships->Reset();
    if (PhysicsWorld::HasWorld()) PhysicsWorld::DestroyWorld();
    ResetControllerRumble();
    if (g_chessCreated && g_chessHooks.clear) g_chessHooks.clear();
    // The handles in the input records would otherwise refer to entities of the old level.
    for (PlayerInputRecord& c : controllers) {
        c.ClearInput();
        c.vehicle = kNoEntity;
    }
    // Clearing the name makes a second call skip the bank, so it is not freed twice.
    if (!levelBankName.IsEmpty()) {
        Fmod_FreeBank(levelBankName.CStr());
        levelBankName.Clear();
    }
}

// --- Player slots.
void GameLogic::UpdatePlayerInput() {
    if (splitScreen) {
        for (PlayerInputRecord& c : controllers) SamplePad(c);
    } else {
        // A local slot outside 0 and 1 falls back to the first record: slot 3 samples
        // controllers[0].
        SamplePad(controllers[localSlot >= 0 && localSlot < 2 ? localSlot : 0]);
    }
}

// A slot number out of range counts as not ready.
bool GameLogic::IsPlayerReady(int slot) const {
    return slot >= 0 && slot < kPlayerSlots && playerSlots[slot].flags[0] != 0;
}

void GameLogic::SetPlayerReady(bool ready) {
    // The ready mark is set locally first and then sent, so the local view does not wait for the
    // network.
    if (localSlot < 0 || localSlot >= kPlayerSlots) return;
    playerSlots[localSlot].flags[0] = ready ? 1 : 0;
    if (isNetworkGame)
        if (NetworkHooks* network = GetNetworkHooks()) network->SendPlayerReady(localSlot, ready);
}

void GameLogic::ResetPlayerSlots(bool all) {
    for (int i = 0; i < kPlayerSlots; ++i) {
        PlayerSlot& s = playerSlots[i];
        s.entity = kNoEntity;
        s.kind = 0;
        s.values[0] = s.values[1] = 0.0f;
        s.flags[0] = s.flags[1] = s.flags[2] = 0;
        s.colour = 0xFF000000u;
        // On a partial reset the first two slots, if in use, keep their name, definition and other
        // details and go to state 1. Slot 1 in state 4 becomes state 1 with its name, while slot 2
        // in state 4 is emptied to state 0.
        if (!all && i < 2 && s.state != 0) {
            s.state = 1;
            continue;
        }
        s.name.Clear();
        s.state = 0;
        for (int32_t& v : s.extra) v = 0;
        s.definitionName.Clear();
        s.info[0] = s.info[1] = s.info[2] = 0;
        s.text.Clear();
    }
}

bool GameLogic::SetupLocalPlayer(const char* name, uint32_t colour) {
    // The old vehicle is detached before the slot forgets its entity.
    AttachVehicle(controllers[0], nullptr);
    PlayerSlot& s = playerSlots[0];
    s.entity = kNoEntity;
    s.kind = 1;
    s.colour = colour;
    s.values[0] = s.values[1] = 0.0f;
    s.name = name ? name : "";
    s.state = 3;
    s.flags[0] = s.flags[1] = s.flags[2] = 0;
    // Told last, so the rules find the slot already filled in.
    if (GameplayRules* rules = GetGameplayRules()) rules->OnAddRacer(0);
    return true;
}

bool GameLogic::ResetPlayerSlot(int index) {
    if (index < 0 || index >= kPlayerSlots) return true;
    PlayerSlot& s = playerSlots[index];
    EntityContainer* c = GetEntityContainer();
    // The entity must be removed before the slot is overwritten, as the slot holds the handle used
    // to find it.
    if (BaseEntity* e = c ? c->GetEntity(s.entity) : nullptr) e->Remove();
    s = PlayerSlot{};
    GameplayRules* rules = GetGameplayRules();
    if (rules && !(isNetworkGame && !isServer)) rules->OnRemoveRacer(index);
    return true;
}

int GameLogic::CountActivePlayers() const {
    int n = 0;
    // State 4 alone counts, so a slot just filled by SetupLocalPlayer, which is in state 3, does
    // not.
    for (const PlayerSlot& s : playerSlots)
        if (s.state == 4) ++n;
    return n;
}

// Passing 1 means slot 1. Otherwise the current slot is used if it is in state 4, and the local
// slot if not. With local slot 0 and current slot 2 in state 4 the result is slot 2's entity. An
// unusable slot gives null.
BaseEntity* GameLogic::GetPlayerEntity(int which) const {
    int slot = localSlot;
    if (which == 1) slot = 1;
    else if (currentSlot >= 0 && currentSlot < kPlayerSlots && playerSlots[currentSlot].state == 4) slot = currentSlot;
    EntityContainer* c = GetEntityContainer();
    return c && slot >= 0 && slot < kPlayerSlots ? c->GetEntity(playerSlots[slot].entity) : nullptr;
}

bool GameLogic::CanControlPlayer() const {
    Cinematics* c = GetCinematics();
    if (c && c->IsPlaying()) return false;
    // A dead player, or one using a linked entity (a turret), cannot be controlled.
    PlayerCharacterHooks* player = GetPlayerCharacterHooks();
    if (player && player->Entity() && player->IsControlBlocked()) return false;
    return true;
}

// --- Saving and loading.
void GameLogic::CallUiSaveRuntime() { CallUi("SaveRuntime"); }
bool GameLogic::CallUiLoadRuntime() { return CallUi("LoadRuntime"); }

// Must run before WriteSaveBody: it begins the image and makes it the current write image, which
// the post effects need because their save call is given none.
bool GameLogic::WriteSaveHeader() {
    if (!saveImage.Begin()) return false;
    SetSaveWriteImage(&saveImage);
    // ReadSaveHeader returns this byte as levelStart.
    saveImage.WriteByte(0);
    PathString level(levelPath);
    // One closing separator is dropped, so "levels/town/" is stored as "levels/town". LevelNameOf
    // needs the separator, so it has to be put back before the name is used as a level path.
    if (level.Length() && (level.Back() == '\\' || level.Back() == '/'))
        level = PathString(level.CStr(), level.CStr() + level.Length() - 1);
    saveImage.WriteCString(level.CStr());
    return true;
}

// The blocks follow each other without tags, so ReadSaveBody must read them in exactly this order
// and any change here needs the same change there.
bool GameLogic::WriteSaveBody() {
    SaveGame& s = saveImage;
    EntityContainer* container = GetEntityContainer();
    if (container) container->DeleteRemovedEntities();
    s.WriteFloat(GameClock::timeFactor);
    s.WriteFloat(GameClock::gameTime);
    s.WriteFloat(GameClock::delta);
    s.WriteInt(GameClock::frameCount);
    // One list drives both passes below, which keeps the records and the runtime blocks in the
    // same order.
    std::vector<BaseEntity*> saved;
    if (container)
        for (int i = 0; i < container->Entities().Count(); ++i) {
            BaseEntity* e = container->Entities().At(i);
            // Entities removed since the last deletion pass wait for the
            // next one: they are gone, and stay gone after a load.
            if (!e->IsKindOf(ScenePhysicsEntity::s_classInfo) && !e->IsRemoved()) saved.push_back(e);
        }
    s.WriteUInt(static_cast<uint32_t>(saved.size()));
    for (BaseEntity* e : saved) {
        const ClassInfo* info = e->GetClassInfo();
        // The loader steps over the class name and rebuilds the entity from its definition index.
        s.WriteCString(info ? info->name : "");
        s.WriteInt(e->GetDef() ? e->GetDef()->index : -1);
        s.WriteCString(e->GetNameText().CStr());
        // The loader spawns the entity under this same handle, so handles stored in other blocks
        // still find it.
        s.WriteInt(e->GetHandle());
    }
    // All the records come before any runtime data, so that on loading every entity exists before
    // the first one restores its state.
    for (BaseEntity* e : saved) e->SaveRuntime(s);
    // 32 by 32 values of 4 bytes make 4096 bytes, the size the loader tests for. Without a table
    // the diagonal is written as 0 and the rest as 1, which keeps the block the same length.
    for (uint32_t a = 0; a < 32; ++a)
        for (uint32_t b = 0; b < 32; ++b) s.WriteInt(g_relationships ? g_relationships->Get(a, b) : (a == b ? 0 : 1));
    GetAutoFadeRemoveList().Save(s);
    SaveActionEvents(GetActionEventQueue(), s);
    GetPlayerView().SaveRuntime(&s.Bytes());
    // The free-standing particle effects, the level joints (an empty block
    // without the level library), then the AI's blocks (the stimulus list
    // and the speech pauses; the pauses as zeros without the AI library).
    if (ParticleBackend* particles = GetParticleBackend())
        particles->SaveRuntime(s);
    else
        s.WriteUInt(0);
    if (g_levelHooks.saveJoints)
        g_levelHooks.saveJoints(s);
    else
        s.WriteUInt(0);
    if (g_aiHooks.save) {
        g_aiHooks.save(s);
    } else {
        // The same 76 bytes that the loader steps over when it has no AI load hook.
        const uint8_t zeros[76] = {};
        s.Write(zeros, sizeof(zeros));
    }
    // The AI manager's byte: the forced-dissolving switch.
    s.WriteByte(forcedDissolving ? 1 : 0);
    GetAlwaysThinkList().Save(s);
    if (rend::PostEffects::IsInitialised()) rend::PostEffects::SaveRuntime();
    CallUiSaveRuntime();
    return true;
}

bool GameLogic::ReadSaveHeader(PathString& level, uint8_t& levelStart) {
    if (!saveImage.CheckHeader()) return false;
    levelStart = 0;
    // A header without its level name, or with a name longer than the
    // field (cut, it would name another level), is refused.
    uint32_t length = 0;
    // Position of the name's length, just past the start byte. The length is read once to check
    // it, then the position returns here because ReadFixedString reads the length again.
    const uint32_t at = saveImage.ReadPos() + 1;
    if (!saveImage.ReadByte(levelStart) || !saveImage.ReadUInt(length) || length > PathString::kCapacity) {
        VK2_ERROR("Bad saved level name");
        return false;
    }
    saveImage.SetReadPos(at);
    if (!saveImage.ReadFixedString(level)) {
        VK2_ERROR("Bad saved level name");
        return false;
    }
    // Becomes the current read image once the header is accepted, so a refused header leaves the
    // earlier one in place.
    SetSaveReadImage(&saveImage);
    return true;
}

namespace {

// The frame stamps count up from here by one a frame: 2^30 leaves more than
// 200 days at 60 frames a second before the counter could overflow.
constexpr int32_t kMaxSavedFrameCount = 1 << 30;

// The clock's four values, each only when present; a value no running game
// can have (negative or not finite) refuses the image and changes nothing.
bool ReadSavedClock(SaveGame& s) {
    float factor = GameClock::timeFactor, time = GameClock::gameTime, delta = GameClock::delta;
    int32_t frames = GameClock::frameCount;
    s.ReadFloat(factor);
    s.ReadFloat(time);
    s.ReadFloat(delta);
    s.ReadInt(frames);
    for (float v : {factor, time, delta})
        if (!std::isfinite(v) || v < 0.0f) {
            VK2_ERROR("Bad saved game clock (time scale %g, time %g, frame time %g)", double(factor), double(time),
                      double(delta));
            return false;
        }
    if (frames < 0 || frames > kMaxSavedFrameCount) {
        VK2_ERROR("Bad saved frame count %d (0 to %d)", frames, kMaxSavedFrameCount);
        return false;
    }
    // The clock is written after all four values have passed, so a refusal cannot leave it half
    // changed.
    GameClock::timeFactor = factor;
    GameClock::gameTime = time;
    GameClock::delta = delta;
    GameClock::frameCount = frames;
    return true;
}

}  // namespace

// Mirrors WriteSaveBody block by block. A false return undoes nothing: entities spawned by then
// stay in the container until the world is cleared.
bool GameLogic::ReadSaveBody() {
    SaveGame& s = saveImage;
    EntityContainer* container = GetEntityContainer();
    EntityDefs* defs = GetEntityDefs();
    if (!container || !defs) return false;
    if (!ReadSavedClock(s)) return false;
    uint32_t count = 0;
    s.ReadUInt(count);
    // 16 bytes a record at least, and never more than the container takes.
    if (count > s.Remaining() / 16 || count > static_cast<uint32_t>(EntityContainer::kMaxSpawned)) {
        VK2_ERROR("Bad entity count %u", count);
        return false;
    }
    struct Record {
        int32_t defIndex = -1;
        EntityName name;
        EntityHandle handle = kNoEntity;
    };
    std::vector<Record> records(count);
    for (Record& r : records) {
        EntityName className;
        s.ReadFixedString(className);
        s.ReadInt(r.defIndex);
        s.ReadFixedString(r.name);
        s.ReadInt(r.handle);
    }
    for (const Record& r : records) {
        // The index refers to the definition table as loaded now, and one outside it ends the
        // load.
        const EntityDef* def = r.defIndex >= 0 && r.defIndex < defs->Count() ? defs->At(r.defIndex) : nullptr;
        if (!def) {
            VK2_ERROR("Bad def index");
            return false;
        }
        // An empty handle, or one already taken by an earlier record, is refused, since two
        // entities cannot share a handle.
        BaseEntity* e = r.handle == kNoEntity || container->GetEntity(r.handle)
                            ? nullptr
                            : container->SpawnEntityForLoad(def->name.CStr(), r.name.CStr(), r.handle);
        if (!e) {
            VK2_ERROR("Failed to create def '%s'", def->name.CStr());
            return false;
        }
        CallLoadingHook(2);
    }
    // The world is built after the entities are spawned but before their runtime state is read, so
    // restored bodies have a world to go into.
    if (!CreateScenePhysics()) return false;
    // Collected up front so that entities added during the loop are not asked to read a block. The
    // order must match the saved one, since the blocks carry no names.
    std::vector<BaseEntity*> loaded;
    for (int i = 0; i < container->Entities().Count(); ++i) {
        BaseEntity* e = container->Entities().At(i);
        if (!e->IsKindOf(ScenePhysicsEntity::s_classInfo)) loaded.push_back(e);
    }
    for (BaseEntity* e : loaded) {
        e->LoadRuntime(s);
        // The reader has logged the value it refused.
        if (s.Refused()) return false;
        e->Precache();
        CallLoadingHook(2);
    }
    // A separate pass, because a parent may stand later in the list than its child.
    for (int i = 0; i < container->Entities().Count(); ++i) container->Entities().At(i)->BindToSavedParent();
    // With fewer than 4096 bytes left the relationships keep their present values.
    if (s.Remaining() >= 4096) {
        for (uint32_t a = 0; a < 32; ++a)
            for (uint32_t b = 0; b < 32; ++b) {
                int32_t v = 0;
                s.ReadInt(v);
                // The table logs a value it does not take.
                if (g_relationships && !g_relationships->Set(a, b, static_cast<uint32_t>(v))) return false;
            }
    }
    GetAutoFadeRemoveList().Load(s);
    LoadActionEvents(GetActionEventQueue(), s);
    GetPlayerView().LoadRuntime(s.Bytes(), s.ReadPosition());
    if (ParticleBackend* particles = GetParticleBackend()) {
        if (!particles->LoadRuntime(s)) return false;
    } else {
        // Without a particle system just an empty block is accepted. A count above zero has data
        // of unknown length behind it, so the reader could not find the next block.
        uint32_t effects = 0;
        if (s.ReadUInt(effects) && effects != 0) {
            VK2_ERROR("Saved free-standing effects without a particle system");
            return false;
        }
    }
    // The same rule as for the particles: without the level library a count other than zero ends
    // the load.
    if (g_levelHooks.loadJoints) {
        if (!g_levelHooks.loadJoints(s)) return false;
    } else {
        uint32_t joints = 0;
        if (s.ReadUInt(joints) && joints != 0) {
            VK2_ERROR("Saved level joints without the level entities");
            return false;
        }
    }
    if (g_aiHooks.load) {
        if (!g_aiHooks.load(s)) return false;
    } else if (s.Remaining() >= 76) {
        s.SetReadPos(s.ReadPos() + 76);
    }
    // Starts from the present value, so an image that ends here leaves the switch unchanged.
    uint8_t aiByte = forcedDissolving ? 1 : 0;
    s.ReadByte(aiByte);
    forcedDissolving = aiByte != 0;
    GetAlwaysThinkList().Load(s);
    if (rend::PostEffects::IsInitialised()) rend::PostEffects::LoadRuntime();
    if (!CallUiLoadRuntime()) return false;
    // The tag points joined in creation order; finders need them by name.
    if (EntityContainer* container = GetEntityContainer()) container->TagPoints().Sort();
    // Catches a value refused in the later blocks, several of which are loaded by calls whose
    // outcome is not tested on the spot.
    return !s.Refused();
}

}  // namespace vk2::ai
