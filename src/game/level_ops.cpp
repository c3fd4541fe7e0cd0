// GameApp's level operations: the first start after the logo slides,
// loading, restarting and unloading a level, writing and reading saved
// games, and the campaign's voice-over bank. Each runs inside one bus
// message on the main thread, with a loading screen while it works.
#include <chrono>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "app/devtools/selector.h"
#include "chess/sequencer/anim_sequencer.h"
#include "render/video/video_decoder.h"
#include "app/cameras/cameras.h"
#include "app/console/console.h"
#include "audio/audio_banks.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/files/game_folders.h"
#include "core/files/read_buffers.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/option_list.h"
#include "core/kernel/startup_services.h"
#include "core/text/path.h"
#include "entity/base_entity.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/level_document.h"
#include "entity/save_game.h"
#include "game/game_app.h"
#include "game/game_camera_world.h"
#include "game/loading.h"
#include "game/shell_hooks.h"
#include "level/phys_joints.h"
#include "net/network_system.h"
#include "physics/physics_world.h"
#include "particles/particles_storage.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/model_manager.h"
#include "render/texture/texture.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "ui/manager/ui_manager.h"
#include "world/decals/scene_decals.h"
#include "world/scene.h"

namespace vk2 {

namespace {

constexpr int32_t kMsgLevelStarted = 50001;
constexpr int32_t kMsgLevelLoadBegins = 50002;
constexpr int32_t kMsgLevelLoadEnded = 50007;
// The campaign's voice-over bank is loaded under this one fixed name, whatever file it comes from.
// `campaignBank` remembers the file, so OnLoadCampaign can tell whether the bank has to change.
constexpr const char* kCampaignBankName = "campaign_sounds";
constexpr const char* kDefaultModelPack = "models/default_model_pack.xml";

void Send(int32_t id)
{
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{id, 0, 0});
}

void SetSoundLoading(bool on)
{
    if (SoundSystem* sound = SoundSystem::Get())
        sound->loading = on;
}

// The value of an option given with a value, or null.
const char* OptionValue(const OptionList* options, const char* names)
{
    if (!options)
        return nullptr;
    int index = options->Find(names);
    // An option in the last place has no value: found at index 2 of 3 entries, index + 1 is 3 and
    // is refused.
    if (index < 0 || index + 1 >= options->Count())
        return nullptr;
    const char* value = options->Get(index + 1);
    // An empty value counts as an option that was not given.
    return value && *value ? value : nullptr;
}

bool HasOption(const OptionList* options, const char* names)
{
    return options && options->Find(names) >= 0;
}

// A name that fits its 251-character field; a longer one is refused.
bool FitsField(const char* name, const char* what)
{
    // A name of exactly kCapacity characters still passes. The log shows the first 64 characters
    // of a refused one.
    if (std::strlen(name) > PathString::kCapacity) {
        VK2_ERROR("%s too long: '%.64s...'", what, name);
        return false;
    }
    return true;
}

// The level physics after a load: scene, entities, then every body asleep.
bool CreateLevelPhysics()
{
    // Game logic is required, but a missing entity container merely skips the entity step.
    ai::GameLogic* logic = ai::GetGameLogic();
    ai::EntityContainer* container = ai::GetEntityContainer();
    if (!logic || !logic->CreateScenePhysics())
        return false;
    if (container && !container->CreateAllPhysics())
        return false;
    // A joint that cannot be made is logged; the level still loads.
    ai::PhysJointManager::Get().CreateJoints();
    // This comes last so that it also reaches the bodies made by the steps above.
    PhysicsWorld::DeactivateAllBodies();
    return true;
}

void ResetWorldEffects()
{
    if (rend::ParticlesStorage* particles = rend::GetParticlesStorage())
        particles->KillUnattachedEffects();
    // Decals join here with their system.
}

void PostLoadFailed()
{
    if (MessageBus* bus = GetMessageBus())
        bus->Post(BusMessage{kMsgLevelLoadFailed, 0, 0});
}

bool IsMenuLevel(const char* name)
{
    // A case-sensitive substring test: "levels/work/mainmenu" matches, "levels/MainMenu" does not.
    // A match loads without model packs and, in LoadLevel, without a loading screen.
    return std::strstr(name, "mainmenu") != nullptr;
}

// A level started fresh after the running one was unloaded: its model packs
// (not for the menu), its scene, then its physics world.
bool StartLevelFresh(GameApp& game, const char* name, bool notifyClients, bool waitForServer)
{
    if (!IsMenuLevel(name)) {
        // The packs load ahead of LoadScene, which makes its own call for the buffer, so it is
        // asked for here as well.
        AllocUltimateBuffer();
        game.LoadLevelModelPacks(notifyClients);
    }
    // The length is checked before LoadScene, which stores the name as the loaded level.
    if (!FitsField(name, "Level name") || !game.LoadScene(name, notifyClients, waitForServer, false))
        return false;
    // The physics step works on the scene and the entities, so it can run only once LoadScene has
    // brought in both.
    if (!CreateLevelPhysics()) {
        VK2_ERROR("Failed to initialize physics!");
        return false;
    }
    return true;
}

// The name of the level that is loaded (empty while none is): what the
// level name returns to when another level is refused.
PathString g_loadedLevel;

// A level whose entity document is damaged is refused before anything is
// unloaded: the running level stays, and its name with it.
bool LevelDocumentUsable(const char* levelName)
{
    PathString folder = levelName;
    PathNormalize(folder);
    folder.Append('\\');
    xml::Document doc;
    std::string reason;
    const ai::LevelDocumentStatus status = ai::LoadLevelDocument(ai::LevelDocumentPath(folder.CStr()).c_str(), doc, reason);
    // Just these two states refuse the level. Any other status lets the load go on and leaves it
    // to the loader to succeed or fail.
    if (status != ai::LevelDocumentStatus::kDamaged && status != ai::LevelDocumentStatus::kIncomplete)
        return true;
    VK2_ERROR("Level '%s' is not loaded: %s", levelName, reason.c_str());
    // The setting may already hold the refused name, since StartGame writes it before calling
    // LoadLevel. With no level loaded there is nothing to go back to and the setting stays as it
    // is.
    if (!g_loadedLevel.IsEmpty())
        cvars::cl_levelName.SetString(g_loadedLevel.CStr());
    return false;
}

}  // namespace

// With the user folder "data/user", the name "slot1" gives "data/user/Saves/slot1/test.sav", and
// an empty or null name gives "data/user/Saves/test.sav". On failure `path` is left untouched.
bool GameApp::SaveGamePath(const char* name, PathString& path)
{
    const char* saveName = name ? name : "";
    // The name becomes one folder below Saves. A separator, "." or ".." would make the path lead
    // somewhere else, while dots inside a longer name, as in "slot.1", are accepted.
    if (*saveName && (std::strchr(saveName, '/') || std::strchr(saveName, '\\') ||
                      std::strcmp(saveName, ".") == 0 || std::strcmp(saveName, "..") == 0)) {
        VK2_ERROR("Bad saved game name '%s'", saveName);
        return false;
    }
    std::string full = GetSystemFolders().userFolder.CStr();
    if (!full.empty() && full.back() != '/' && full.back() != '\\')
        full += '/';
    full += "Saves/";
    if (*saveName) {
        full += saveName;
        full += '/';
    }
    full += "test.sav";
    // The path is built in a std::string so that its full length can be checked before it goes
    // into the fixed-size field.
    if (full.size() > PathString::kCapacity) {
        VK2_ERROR("Saved game path too long for '%s'", saveName);
        return false;
    }
    path = full.c_str();
    return true;
}

// Ends in one of two ways: a level is loaded (the scene option's, or the main menu when no preview
// option and no "-noMenu" is given), or an empty world is set up for looking at a model,
// animation, effect or sound. ReloadLevel calls it again while no level is loaded, so it must be
// able to run more than once.
void GameApp::StartGame(int32_t)
{
    const char* model = OptionValue(options, "-m;--model");
    const char* anim = OptionValue(options, "-a");
    const char* scene = OptionValue(options, "-s;--scene");
    const char* particle = OptionValue(options, "-p;--partcl");
    const char* tree = OptionValue(options, "-t;--tree");
    const char* physics = OptionValue(options, "-ph;--physics");
    const char* sound = OptionValue(options, "-snd;--sound");
    const bool preview = model || anim || scene || particle || tree || physics || sound;
    PathString sceneName;
    if (scene) {
        if (!FitsField(scene, "Scene name"))
            return;
        sceneName = scene;
        PathSetExtension(sceneName, nullptr);
    }
    // A scene option counts as a preview too, so it also turns the main menu off. The other
    // preview options leave sceneName empty and lead on to the empty world below.
    if (preview)
        cvars::cl_showMainMenu.SetInt(0);
    else if (!HasOption(options, "-noMenu") && sceneName.IsEmpty())
        sceneName = "levels/work/mainmenu";

    if (!sceneName.IsEmpty()) {
        // The fade is off just for this load and comes back on whether the load succeeds or fails.
        cvars::isFadeShow.SetInt(0);
        cvars::cl_levelName.SetString(sceneName.CStr());
        NoteStartupStep("first level");
        const bool ok = LoadLevel(sceneName.CStr(), false, false);
        NoteStartupStep("first level loaded");
        cvars::isFadeShow.SetInt(1);
        if (!ok) {
            VK2_ERROR("Failed to start level '%s'", sceneName.CStr());
            PostLoadFailed();
        }
        return;
    }

    BeginLoadingScreen();
    if (preview)
        cvars::g_showGrid.SetInt(1);
    // Settings for a world without a level: fixed exposure, free-standing camera range, everything
    // drawn. LoadScene sets the grid, draw-all and automatic exposure back for a level, and
    // UnloadLevel does the same for the camera mode and planes. A setting added here needs its
    // counterpart there.
    cvars::g_exposureAuto.SetInt(0);
    cvars::g_exposure.SetFloat(1.0f);
    cvars::cam_mode.SetInt(0);
    cvars::cam_farPlane.SetFloat(300.0f);
    cvars::cam_nearPlane.SetFloat(0.005f);
    cvars::scene_drawAll.SetInt(1);
    ShowCursor(true, true);
    ai::GameLogic* logic = ai::GetGameLogic();
    if (!logic || !logic->CreateLevelPhysics())
        VK2_ERROR("Physics not initialize successfully!");
    SetCameraWorld(&GetGameCameraWorld());

    // When both options are given, the physics model wins over the plain one.
    const char* modelName = physics ? physics : model;
    if (modelName || anim) {
        ai::EntityContainer* container = ai::GetEntityContainer();
        // The preview commands find the entity by its name.
        ai::BaseEntity* entity = container ? container->SpawnEntityByDefName("modelPreview", "modelPreview") : nullptr;
        if (entity) {
            entity->SetPosition(Vec3{0, 0, 0});
            if (modelName)
                entity->SetModelByName(nullptr, modelName);
            // The animation named by "-a" plays on the sequencer, queued as FAKE.
            if (anim)
                if (ai::AnimSequencer* sequencer = ai::AnimSequencer::Cast(entity))
                    sequencer->StartPreviewAnimation(anim);
            // The free camera looks at the middle height of the model's box.
            Vec3 mn, mx;
            entity->GetWorldBounds(mn, mx);
            // A box whose minimum lies above its maximum is empty and has no middle, so the camera
            // then keeps its target. A model reaching from 0 to 1.8 in height gives a target
            // height of 0.9.
            if (cameras && cameras->freeCamera && mn.y <= mx.y) {
                rend::Camera& camera = *cameras->freeCamera;
                camera.target = Vec3{0.0f, (mn.y + mx.y) * 0.5f, 0.0f};
                camera.dirty = 1;
            }
        }
        else
            VK2_ERROR(anim && !modelName ? "Can't create 'AnimSequencer'" : "Can't create model preview entity");
    }
    if (particle) {
        ai::EntityContainer* container = ai::GetEntityContainer();
        ai::BaseEntity* entity = container ? container->SpawnEntityByDefName("particleCom", "particleCom") : nullptr;
        // The cast gives null both for a missing entity and for one of another type, so the branch
        // below covers both and removes the entity if there is one.
        if (auto* effect = dynamic_cast<ai::EffectEntity*>(entity)) {
            if (rend::ParticlesStorage* particles = rend::GetParticlesStorage())
                particles->GetEffect(particle);
            effect->SetEffectByName(particle);
            effect->SetTransform(Matrix44{});
        } else {
            if (entity)
                entity->Remove();
            VK2_ERROR("Can't create 'EffectEntity'");
        }
    }
    if (sound) {
        std::string base = PathGetBaseName(PathString(sound)).CStr();
        std::string bank = "preview_" + base;
        if (Fmod_LoadBankOnce(bank.c_str(), sound)) {
            // Bank loading finishes in the background, so this waits for it in steps of 30 ms and
            // calls LoadingCallback each round while the main thread is held here. There is no
            // time limit.
            while (!Fmod_UpdateBanks()) {
                LoadingCallback(kLoadingProgress);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        } else {
            VK2_ERROR("Failed to load sound project '%s' for model preview", sound);
        }
    }
    ai::CreateGameplayRules("");
    // The preview world counts as a freshly started level, so NotifyLevelStarted acts on it as it
    // does after a normal load.
    levelStartState = 1;
    FinishLoading();
}

// A damaged level document is refused before anything changes. Past that check the running level
// is unloaded, so a later failure returns false with the old level already gone.
bool GameApp::LoadLevel(const char* name, bool notifyClients, bool waitForServer)
{
    const char* levelName = name ? name : "";
    if (!LevelDocumentUsable(levelName))
        return false;
    // While this is 0, NotifyLevelStarted does nothing. It becomes 1 only after the scene and the
    // physics are both ready.
    levelStartState = 0;
    // A server changing level refuses new connections meanwhile and tells
    // its playing clients; the flag is cleared after every load, so that the
    // server's first level (also a change) does not keep refusing.
    net::NetworkSystem* network = net::GetNetworkSystem();
    if (network && notifyClients && network->IsRunning()) {
        network->host->refuseConnections = true;
        // The clients hear of the change before the server starts unloading, because the load that
        // follows holds the main thread.
        network->ServerChangeLevel(levelName);
    }
    Send(kMsgLevelLoadBegins);
    if (!IsMenuLevel(levelName))
        BeginLoadingScreen();
    UnloadLevel();
    SetSoundLoading(true);
    const bool ok = StartLevelFresh(*this, levelName, notifyClients, waitForServer);
    if (ok)
        levelStartState = 1;
    SetSoundLoading(false);
    Send(kMsgLevelLoadEnded);
    if (network && network->host)
        network->host->refuseConnections = false;
    if (network && network->IsRunning()) {
        // A session cannot go on without its level, so a failed load ends it for server and client
        // alike.
        if (!ok) {
            network->Stop(net::kReasonLevelLoad);
        } else if (network->IsServer()) {
            network->UpdateLanServerInfo();
        } else if (waitForServer && network->IsClient()) {
            // The joiner tells its name, then waits for the server's first
            // message of this level (or its end, or 30 s).
            network->SendClientInfo();
            const float start = GetKernelClock().now;
            // UpdateTime has to run in each round: the loop holds the main thread, and the time
            // limit reads the clock. With start at 12.0 the wait ends once the clock passes 42.0.
            // The outcome of the wait does not change the result, as the level itself is loaded.
            while (network->IsRunning() && !network->receivedSinceLevelLoad) {
                UpdateTime();
                if (GetKernelClock().now - start > 30.0f) {
                    network->Stop(net::kReasonLevelLoad);
                    break;
                }
                network->Update();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    FinishLoading();
    return ok;
}

// Brings in the scene, its cameras and the level's logic, but no physics: the callers run
// CreateLevelPhysics afterwards. `restoring` is handed on to the game logic, which is told that a
// saved game's body will follow.
bool GameApp::LoadScene(const char* name, bool notifyClients, bool waitForServer, bool restoring)
{
    AllocUltimateBuffer();
    LoadingCallback(kLoadingProgress);
    // Takes back what StartGame sets for a world without a level.
    cvars::g_showGrid.SetInt(0);
    cvars::scene_drawAll.SetInt(0);
    cvars::g_exposureAuto.SetInt(1);
    if (!rend::Scene::Load(name)) {
        VK2_ERROR("Failed to load and initialize scene!");
        return false;
    }
    const rend::SceneState& scene = rend::GetSceneState();
    // The loading screen's bar: the scene stands, the level's logic loads.
    NoteLoadingStage(0.4f, 0.7f);
    LoadingCallback(kLoadingProgress);
    if (cameras)
        cameras->LoadCameraFiles(scene.sceneFolder.CStr());
    if (ai::GameLogic* logic = ai::GetGameLogic()) {
        if (!logic->LoadLevel(scene.sceneFolder.CStr(), notifyClients, waitForServer, false, restoring))
            VK2_ERROR("************** FATAL ERROR !!! - Failed to load map '%s' **************", name);
    }
    NoteLoadingStage(0.7f, 0.75f);
    LoadingCallback(kLoadingProgress);
    OnLoadCampaign();
    // The settings hold a corner and a size, not two corners: x from -50 to 150 gives X0 = -50 and
    // SX = 200. Height is not kept.
    const BoundingBox& box = scene.worldBounds;
    cvars::ed_levelX0.SetFloat(box.min.x);
    cvars::ed_levelZ0.SetFloat(box.min.z);
    cvars::ed_levelSX.SetFloat(box.max.x - box.min.x);
    cvars::ed_levelSZ.SetFloat(box.max.z - box.min.z);
    if (g_uiManager)
        g_uiManager->LoadDataForLevel(name);
    // The level's name is recorded only after the scene has loaded, so LevelDocumentUsable does
    // not fall back to one whose scene failed.
    noLevel = false;
    cvars::cl_levelName.SetString(name);
    g_loadedLevel = name;
    // The cameras trace, hear and wrap in this level's world from now on.
    SetCameraWorld(&GetGameCameraWorld());
    return true;
}

// Takes things down from users to what they use: sounds and the camera world first, then entities
// and effects, then models, scene and decals, and expired textures at the end. Keep this order
// when adding a step, or something still running may reach data that has been freed.
bool GameApp::UnloadLevel()
{
    // A menu opened on the level's things would reach what is about to go.
    if (Selector* selector = Selector::Get())
        selector->Clear();
    slideshow.Stop();
    rend::GetVideoDecoder()->Stop();
    // The cameras let go of the world before it is reset. LoadScene and StartGame attach it again.
    SetCameraWorld(nullptr);
    if (SoundSystem* sound = SoundSystem::Get())
        sound->StopAll();
    if (ai::GameLogic* logic = ai::GetGameLogic())
        if (!logic->ResetWorld())
            return false;
    ResetWorldEffects();
    // Only models without references go, so this waits until the entities and unattached effects
    // have been removed.
    if (rend::ModelManager* models = rend::GetModelManager())
        models->PurgeUnreferenced();
    rend::Scene::Unload();
    rend::RemoveAllDecals();
    // With the level gone, a later refusal must not put its name back.
    g_loadedLevel.Clear();
    if (cameras)
        cameras->RemoveLevelCameras();
    rend::ReleaseExpiredTextures();
    cvars::cam_mode.SetInt(1);
    cvars::cam_farPlane.SetFloat(1000.0f);
    cvars::cam_nearPlane.SetFloat(0.2f);
    return true;
}

// Rebuilds the entities and the physics but keeps the scene, which is why a restart, or a save of
// the same level, needs no UnloadLevel.
bool GameApp::ReloadLevel(bool restoring)
{
    ai::GameLogic* logic = ai::GetGameLogic();
    if (logic)
        logic->ResetWorld();
    ResetWorldEffects();
    rend::RemoveAllDecals();
    rend::Scene::ResetDecals();
    // Without a level the world is the one StartGame made from the options, so it is made again
    // the same way, physics included.
    if (noLevel) {
        StartGame(0);
        return true;
    }
    bool ok = true;
    // The fourth argument is true here and false in LoadScene: it marks a reload into a scene that
    // is already standing.
    if (logic && !logic->LoadLevel(rend::GetSceneState().sceneFolder.CStr(), false, false, true, restoring)) {
        VK2_ERROR("Failed to reload map");
        ok = false;
    }
    // The physics is made even when the map failed to reload, but the result stays false.
    if (!CreateLevelPhysics()) {
        VK2_ERROR("Failed to init physics!");
        return false;
    }
    return ok;
}

void GameApp::RestartLevel()
{
    levelStartState = 0;
    Send(kMsgLevelLoadBegins);
    BeginLoadingScreen();
    LoadingCallback(kLoadingProgress);
    AllocUltimateBuffer();
    SetSoundLoading(true);
    const bool ok = ReloadLevel(false);
    SetSoundLoading(false);
    if (ok)
        levelStartState = 1;
    FinishLoading();
    if (!ok)
        VK2_ERROR("Reloaded map with some problems");
}

// Reads the file into the game logic's save image, then takes one of three ways: a fresh start
// when the header only names a level, a rebuild in place when that level is already loaded, or an
// unload and a full load. The last two then read the body and the camera data, in the order
// SaveGameToFile wrote them.
bool GameApp::LoadGameFromFile(const char* path)
{
    levelStartState = 0;
    Send(kMsgLevelLoadBegins);
    BeginLoadingScreen();
    ai::GameLogic* logic = ai::GetGameLogic();
    bool read = false, ok = false;
    PathString levelPath;
    uint8_t levelStart = 0;
    if (logic && path)
        read = logic->saveImage.ReadFile(path);
    // A file not read whole or refused leaves the running level as it was.
    bool header = read && logic->ReadSaveHeader(levelPath, levelStart);
    // A save names its level; one outside the data and user folders would
    // run another folder's mission.
    if (header && !PathInGameFolders(levelPath.CStr())) {
        VK2_ERROR("Saved game '%s' names the level '%s' outside the game's folders; refused", path, levelPath.CStr());
        header = false;
    }
    if (header) {
        PathString saved = levelPath, current = cvars::cl_levelName.GetString();
        // Both names are normalized so that two spellings of one path compare equal. A difference
        // left over would cost a full unload and load.
        PathNormalize(saved);
        PathNormalize(current);
        const bool sameLevel = !noLevel && rend::Scene::IsLoaded() && saved == current;
        SetSoundLoading(true);
        if (levelStart != 0) {
            // A file that only names a level starts it as a fresh load does,
            // with its physics world.
            UnloadLevel();
            ok = StartLevelFresh(*this, levelPath.CStr(), false, false);
        } else {
            if (sameLevel) {
                // The scene stays: only the world is rebuilt from the image.
                ok = ReloadLevel(true);
            } else {
                UnloadLevel();
                ok = LoadScene(levelPath.CStr(), false, false, true) && CreateLevelPhysics();
            }
            ok = ok && logic->ReadSaveBody();
            if (ok)
                ai::PhysJointManager::Get().CreateJoints();
            if (ok) {
                ai::SaveGame& image = logic->saveImage;
                // The body is followed by the camera's state (as long as the
                // camera writes it) and 16 bytes of camera point and field of
                // view, and nothing more: the camera reads its state only
                // when the image holds exactly that.
                constexpr uint32_t kTrailingBytes = 16;
                // The state is saved into a scratch buffer just to learn its length. If it is 84
                // bytes, exactly 100 must remain in the image.
                if (rend::Camera* camera = rend::GetActiveCamera()) {
                    std::vector<uint8_t> state;
                    camera->Save(&state);
                    ok = image.Remaining() == state.size() + kTrailingBytes;
                    if (ok)
                        camera->Load(image.Bytes(), image.ReadPosition());
                }
                // Three floats for the point and one for the field of view make the 16 bytes. They
                // go into locals first, so a short image leaves cameraPoint and viewFov as they
                // were.
                Vec3 point;
                float fov = 0;
                ok = ok && image.Remaining() == kTrailingBytes && image.ReadVec3(point) && image.ReadFloat(fov);
                if (ok) {
                    cameraPoint = point;
                    viewFov = fov;
                }
            }
        }
        SetSoundLoading(false);
        // 1 stands for a level started from its beginning and 2 for a restored one.
        // NotifyLevelStarted passes the difference on to StartLevel.
        if (ok)
            levelStartState = levelStart != 0 ? 1 : 2;
    }
    FinishLoading();
    if (read && !ok)
        VK2_ERROR("Saved game '%s' is damaged or incomplete", path);
    if (!read)
        ConsolePrintf("^1Failed to read file '%s'", path ? path : "");
    else if (!ok)
        ConsolePrintf("^1Failed to load game from '%s'", path);
    return ok;
}

// Writes header, body, camera state, camera point and field of view, in that order.
// LoadGameFromFile checks the exact number of bytes left after the body, so anything added here
// must be read there too.
bool GameApp::SaveGameToFile(const char* path)
{
    ai::GameLogic* logic = ai::GetGameLogic();
    if (!logic || !path || !logic->WriteSaveHeader()) {
        ConsolePrintf("^1Failed to save game to '%s'", path ? path : "");
        return false;
    }
    // A failed body does not return at once, because the scripts' write image still has to be
    // detached below.
    bool ok = logic->WriteSaveBody();
    ai::SaveGame& image = logic->saveImage;
    if (rend::Camera* camera = rend::GetActiveCamera())
        camera->Save(&image.Bytes());
    image.WriteVec3(cameraPoint);
    image.WriteFloat(viewFov);
    // The scripts' writes belong to this save only: a native called later
    // must not append to the sealed image.
    ai::SetSaveWriteImage(nullptr);
    // Finish stands first in the condition so that it runs even when the body failed.
    ok = image.Finish() && ok;
    if (ok) {
        // The save folder is made on the first save.
        std::string folder = PathString(path).CStr();
        size_t cut = folder.find_last_of("/\\");
        if (cut != std::string::npos) {
            folder.resize(cut);
            // Makes each folder on the way down: "user/Saves/slot1" gives "user", "user/Saves" and
            // "user/Saves/slot1". A leading separator is skipped. The results of mkdir are not
            // looked at, since a folder that exists also reports an error; one that could not be
            // made shows up when the file is written.
            for (size_t i = 0; i <= folder.size(); ++i) {
                if (i == folder.size() || ((folder[i] == '/' || folder[i] == '\\') && i > 0))
                    ::mkdir(folder.substr(0, i).c_str(), 0755);
            }
        }
        ok = image.WriteFile(path);
        // The list of saved games reads the summary beside the file.
        if (ok)
            ai::WriteSaveSummary(path, image.Summary());
    }
    if (!ok)
        ConsolePrintf("^1Failed to save game to '%s'", path);
    return ok;
}

// Keeps the voice-over bank loaded from level to level while the campaign names the same file, and
// frees it when the campaign ends or names another.
void GameApp::OnLoadCampaign()
{
    ScriptDict campaign;
    if (!g_scriptServer.IsRunning() || !ScriptDict::GetGlobalTable(campaign, "campaign")) {
        if (!campaignBank.IsEmpty())
            Fmod_FreeBank(kCampaignBankName);
        campaignBank.Clear();
        return;
    }
    bool active = false;
    const char* voiceovers = "";
    campaign.GetBool("active", active);
    campaign.GetString("voiceovers", voiceovers);
    if (active && voiceovers && *voiceovers) {
        // Compared without regard to case, so "Voices/Act1" and "voices/act1" are the same bank
        // and nothing is reloaded.
        if (strcasecmp(voiceovers, campaignBank.CStr()) == 0)
            return;
        if (!campaignBank.IsEmpty())
            Fmod_FreeBank(kCampaignBankName);
        if (!FitsField(voiceovers, "Campaign bank name")) {
            campaignBank.Clear();
            return;
        }
        // Set before the load and cleared again if the load fails, so that the next level tries
        // once more instead of taking the bank as present.
        campaignBank = voiceovers;
        if (!Fmod_FindBank(kCampaignBankName)) {
            if (!Fmod_LoadBank(voiceovers, kCampaignBankName)) {
                VK2_ERROR("OnLoadCampaign: Async_LoadAudioProject() for '%s' failed", voiceovers);
                campaignBank.Clear();
                return;
            }
            while (!Fmod_UpdateBanks()) {
                LoadingCallback(kLoadingProgress);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        }
    } else if (!campaignBank.IsEmpty()) {
        Fmod_FreeBank(kCampaignBankName);
        campaignBank.Clear();
    }
}

// The default pack goes into slot 0, and the packs listed by the scripts follow. If the script
// server, the table or the method is not available, the default pack alone is loaded.
void GameApp::LoadLevelModelPacks(bool notifyClients)
{
    modelPacks.Load(kDefaultModelPack, 0);
    ScriptDict prototype, list;
    const char* method = notifyClients ? "GetLocalPlayerModelPacks" : "GetGameModelPacks";
    if (!g_scriptServer.IsRunning() || !ScriptDict::GetGlobalTable(prototype, "prototype") ||
        !prototype.BeginMethodCall(method) || !prototype.CallGetDict(list))
        return;
    const int count = list.GetLength();
    for (int i = 0; i < count; ++i) {
        ScriptDict entry;
        const char* name = nullptr;
        int slot = 0;
        // An entry must be exactly a name and a slot above 0, since slot 0 holds the default pack.
        // A pair with slot 2 is loaded there; one with slot 0 is skipped and the loop goes on.
        if (list.GetDictAt(entry, i) && entry.GetLength() == 2 && entry.GetStringAt(0, name) &&
            entry.GetIntAt(1, slot) && name && *name && slot > 0)
            modelPacks.Load(name, slot);
    }
}

// Works in two passes: the three sets are first looked up by script, then loaded. One bad set
// therefore stops the call before any pack is touched.
void GameApp::LoadModelPacks(int32_t flatSet, int32_t classicSet, int32_t animSet)
{
    ScriptDict prototype;
    if (!g_scriptServer.IsRunning() || !ScriptDict::GetGlobalTable(prototype, "prototype"))
        return;
    const int32_t sets[3] = {flatSet, classicSet, animSet};
    std::string names[3];
    int slots[3] = {-1, -1, -1};
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        ScriptDict pack;
        const char* name = nullptr;
        ok = ok && prototype.BeginMethodCall("GetModelPack");
        if (!ok)
            break;
        prototype.PushInt(sets[i]);
        // Slot 0 is accepted here, unlike in LoadLevelModelPacks. The -1 set at the start marks a
        // slot that was not read.
        ok = prototype.CallGetDict(pack) && pack.GetStringAt(0, name) && pack.GetIntAt(1, slots[i]) && name &&
             *name && slots[i] >= 0;
        // The name is copied because `pack`, which it was read from, ends with this round of the
        // loop.
        if (ok)
            names[i] = name;
    }
    if (!ok) {
        VK2_ERROR("Can not loading packs for flatSet: %d, classicSet: %d, animSet: %d", flatSet, classicSet,
                  animSet);
        return;
    }
    // The loading screen appears only if at least one pack is not yet in its slot. In that case
    // Load is called for the three of them, including those already there.
    bool loaded = true;
    for (int i = 0; i < 3; ++i)
        loaded = loaded && modelPacks.IsLoaded(names[i].c_str(), slots[i]);
    if (loaded)
        return;
    BeginLoadingScreen();
    for (int i = 0; i < 3; ++i)
        modelPacks.Load(names[i].c_str(), slots[i]);
    FinishLoading();
}

// Completes what the load functions began: they leave 1 or 2 in levelStartState, and this starts
// the game logic and then sends the message, so receivers find the level started.
void GameApp::NotifyLevelStarted()
{
    if (levelStartState == 1 || levelStartState == 2) {
        if (ai::GameLogic* logic = ai::GetGameLogic())
            logic->StartLevel(levelStartState == 2);
        Send(kMsgLevelStarted);
    }
    // Cleared so that a second call does nothing until another load succeeds.
    levelStartState = 0;
}

}  // namespace vk2
