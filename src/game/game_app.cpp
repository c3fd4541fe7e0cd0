#include "game/game_app.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "actors/actor_classes.h"
#include "ai/ai_manager.h"
#include "app/cameras/cameras.h"
#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "app/console/console.h"
#include "app/devtools/debug_menu.h"
#include "audio/sound_system.h"
#include "ui/manager/ui_manager.h"
#include "app/input/input_devices.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/files/async_reads.h"
#include "core/files/file_server.h"
#include "core/jobs/jobs.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "core/kernel/option_list.h"
#include "chess/battle/chess_piece_entity.h"
#include "chess/battle/battle_commands.h"
#include "chess/battle/battle_orbs.h"
#include "chess/battle/chess_battle_piece.h"
#include "chess/battle/qte_system.h"
#include "entity/slash_tail_draw.h"
#include "entity/game_commands.h"
#include "chess/chess_board_controller.h"
#include "chess/chess_game_manager.h"
#include "chess/chess_camera.h"
#include "chess/chess_camera_board.h"
#include "chess/chess_hooks.h"
#include "chess/mission_gameplay_rules.h"
#include "ai/monster_classes.h"
#include "ai/monsters/monster_kinds.h"
#include "game/monster_targets.h"
#include "chess/runerunner/rune_runner.h"
#include "chess/sequencer/anim_sequencer.h"
#include "entity/base_entity.h"
#include "level/level_classes.h"
#include "vehicles/race_gameplay_rules.h"
#include "vehicles/vehicle.h"
#include "level/phys_joints.h"
#include "level/reverb_volumes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_logic.h"
#include "entity/physics_shared.h"
#include "entity/achievements.h"
#include "entity/content_manager.h"
#include "entity/profile.h"
#include "entity/save_state_machine.h"
#include "render/stats/render_stats.h"
#include "game/capture_commands.h"
#include "game/game_natives.h"
#include "game/app_main.h"
#include "game/frame_render.h"
#include "game/graphers.h"
#include "game/shell_hooks.h"
#include "game/stats_overlay.h"
#include "game/loading.h"
#include "game/main_window.h"
#include "game/natives/script_natives.h"
#include "game/remote_console.h"
#include "game/world_graph_target.h"
#include "net/network_system.h"
#include "physics/physics_world.h"
#include "platform/fs/file_system.h"
#include "world/decals/scene_decals.h"
#include "world/scene.h"
#include "world/scene_item.h"
#include "world/scene_visibility.h"
#include "particles/particles_storage.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/device/render_device.h"
#include "render/post_effects/post_effects.h"
#include "render/video/video_decoder.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/deferred_release.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

GameApp* g_game = nullptr;


bool CallUiMethod(const char* method, CVar* variable, const char* firstPlayerName)
{
    if (!g_scriptServer.IsRunning() || !variable)
        return true;
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI"))
        return true;
    ScriptDict fn;
    if (!ui.GetFunction(fn, method))
        return true;
    if (!ui.BeginMethodCall(method))
        return true;
    ui.PushInt(variable->GetInt());
    ui.PushInt(std::strcmp(variable->Name(), firstPlayerName) != 0 ? 1 : 0);
    if (!ui.Call())
        ConsolePrintf("Script error: %s", g_scriptServer.GetLastError());
    return true;
}

void PostLevelLoadFailed()
{
    if (MessageBus* bus = GetMessageBus())
        bus->Post(BusMessage{kMsgLevelLoadFailed, 0, 0});
}

void CallUiHideHud()
{
    if (!g_scriptServer.IsRunning())
        return;
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI"))
        return;
    ScriptDict fn;
    if (!ui.GetFunction(fn, "HideHud") || !ui.BeginMethodCall("HideHud"))
        return;
    if (!ui.Call())
        ConsolePrintf("Script error: %s", g_scriptServer.GetLastError());
}

}  // namespace

GameApp* GetGameApp()
{
    return g_game;
}

void SetGameApp(GameApp* game)
{
    g_game = game;
}

GameApp::GameApp(MainWindow* window, OptionList* opts) : mainWindow(window), options(opts)
{
    input.slideshow.show = &slideshow;
    // The keys that end a slideshow or a video do not act on the menu under it.
    SetUiInputHoldHook([] {
        const GameApp* game = GetGameApp();
        return game && (game->slideshow.IsRunning() || rend::GetVideoDecoder()->Playing());
    });
    input.setCursorVisible = [this](bool visible) {
        if (mainWindow) {
            mainWindow->cursorShown = visible;
            mainWindow->SetCursorMode(visible);
        }
        // The pointer on screen is the interface's cursor: pad mode hides it.
        if (g_uiManager)
            g_uiManager->EnableCursor(visible);
    };
}

void GameApp::ShowCursor(bool show, bool counted)
{
    input.ShowCursor(show, counted);
}

GameApp::~GameApp()
{
    // The camera manager still reaches the board: it ends first.
    if (cameras)
        cameras->Shutdown();
    if (board)
        SetCameraBoard(nullptr);
    slideshow.Stop();
    SetUiInputHoldHook(nullptr);
    // The loading screen's texture and material are released here as they
    // land.
    modelPacks.Clear();
}

namespace {

// The render job in flight: its ring slot (-1: none) and whether it has
// finished. Once finished its slot may already serve another job, so only
// an unfinished job's slot is waited for.
std::atomic<int> g_renderJobSlot{-1};
std::atomic<bool> g_renderJobFinished{true};
thread_local bool t_inRenderJob = false;

// Waits for the render job, if one is outstanding, and takes the counters
// of the frame it drew (or of one drawn here). Main thread.
void FinishRenderJob()
{
    int slot = g_renderJobSlot.exchange(-1);
    if (slot >= 0 && !g_renderJobFinished.load(std::memory_order_acquire))
        WaitWorkerJob(slot);
    rend::SetRenderJobOutstanding(false);
    rend::HandOverFrameCounters();
}

// Takes the device once the job is done, then runs the releases that waited
// for the job (they may reach the device).
void ClaimDeviceHere()
{
    if (rend::GetDevice() && rend::DeviceOwnerThread() != std::this_thread::get_id())
        rend::ClaimDeviceForThisThread();
    rend::RunDeferredReleases();
}

}  // namespace

void WaitRenderJobs()
{
    // The job's own device use (a texture it loads) has nothing to wait for,
    // and waiting would wait for itself.
    if (t_inRenderJob)
        return;
    // Also while a loading screen is up: a screen raised during an update
    // may find the previous frame's job still running.
    FinishRenderJob();
    if (GameApp* game = GetGameApp())
        game->renderJobSlot = -1;
    ClaimDeviceHere();
}

void RenderJob(void* game, void*)
{
    t_inRenderJob = true;
    // Without the context the frame is not drawn: GL calls would reach no
    // context, or one that another thread uses.
    if (rend::ClaimDeviceForThisThread()) {
        RenderFrame(*static_cast<GameApp*>(game));
        rend::ReleaseDeviceFromThisThread();
    } else {
        VK2_ERROR("The render job could not take the render device; the frame is skipped");
    }
    rend::ReleaseFrameClock();
    t_inRenderJob = false;
    g_renderJobFinished.store(true, std::memory_order_release);
}

void StepPhysics(float gameDelta)
{
    if (cvars::cl_physicsUpdate.GetBool() && PhysicsWorld::HasWorld())
        PhysicsWorld::Step(gameDelta);
}

void FilterMouse(GameApp& game)
{
    float raw[2] = {game.mouseDelta[0], game.mouseDelta[1]};
    if (!game.haveRawMouse) {
        game.lastRawMouse[0] = raw[0];
        game.lastRawMouse[1] = raw[1];
        game.haveRawMouse = true;
    }
    if (cvars::m_filter.GetBool()) {
        game.mouseDelta[0] = (raw[0] + game.lastRawMouse[0]) * 0.5f;
        game.mouseDelta[1] = (raw[1] + game.lastRawMouse[1]) * 0.5f;
    }
    game.lastRawMouse[0] = raw[0];
    game.lastRawMouse[1] = raw[1];
}

bool OnMinimapOrientationChanged(CVar* variable, uint32_t)
{
    return CallUiMethod("MinimapSetOrientation", variable, "cl_minimapOrientation");
}

bool OnMaximapModeChanged(CVar* variable, uint32_t)
{
    return CallUiMethod("MaximapSetMode", variable, "cl_maximapMode");
}

void GameApp::OnMessage(const BusMessage& m)
{
    switch (m.id) {
        case kMsgStart: Init(); break;
        case kMsgExit:
            WaitRenderJobs();
            Shutdown();
            break;
        case kMsgTick: Frame(); break;
        case kMsgWindowSize:
            WaitRenderJobs();
            if (Application* app = GetApplication())
                SwitchVideoMode(*app, m.a, m.b, cvars::r_fullscreen.GetBool());
            break;
        case kMsgRenderSync: WaitRenderJobs(); break;
        // Keys, buttons and pad events reach the input glue.
        case kMsgKeyDown:
        case kMsgKeyUp: input.OnKeyMessage(m); break;
        case kMsgMouseDown:
        case kMsgMouseUp:
        case kMsgMouseWheel: input.OnMouseMessage(m); break;
        case kMsgDeviceKeyDown:
        case kMsgDeviceKeyUp: input.OnPadButton(m); break;
        case kMsgLoadLevel:
            WaitRenderJobs();
            if (!LoadLevel(cvars::cl_levelName.GetString(), m.a != 0, m.b != 0))
                PostLevelLoadFailed();
            break;
        case kMsgRestartLevel:
            WaitRenderJobs();
            RestartLevel();
            break;
        case kMsgLoadGame: {
            WaitRenderJobs();
            PathString path;
            if (!SaveGamePath(SaveNameAt(m.a), path) || !LoadGameFromFile(path.CStr()))
                PostLevelLoadFailed();
            break;
        }
        case kMsgSaveGame: {
            ai::GameLogic* logic = ai::GetGameLogic();
            if (!logic || !logic->CanControlPlayer())
                break;
            WaitRenderJobs();
            PathString path;
            if (SaveGamePath(SaveNameAt(m.a), path))
                SaveGameToFile(path.CStr());
            break;
        }
        case kMsgLogoSlidesDone:
            WaitRenderJobs();
            // The logo slides (value 0) start the game; the credits end
            // where they were started, and so does the clip behind them.
            if (m.a == 0)
                StartGame(m.a);
            else if (rend::GetVideoDecoder()->Playing())
                rend::GetVideoDecoder()->Stop();
            break;
        case kMsgLeaveLevel:
            WaitRenderJobs();
            UnloadLevel();
            noLevel = true;
            CallUiHideHud();
            break;
        case kMsgChangeModelPacks:
            WaitRenderJobs();
            LoadModelPacks(cvars::chess_flatSet.GetInt(), cvars::chess_classicSet.GetInt(),
                           cvars::chess_animSet.GetInt());
            break;
        default: break;
    }
}

void GameApp::Init()
{
    if (options) {
        int index = options->Find("-pr;--prototype");
        if (index >= 0 && index + 1 < options->Count() && options->Get(index + 1)[0])
            cvars::anim_sequencerInheritDef.SetString(options->Get(index + 1));
    }
    // 2. The game logic (profiles, the network system, decals, the scene,
    // the camera manager and the content packages join as they land). Data
    // without the game's start-up scripts runs without it.
    ai::SetLoadingHook(LoadingCallback);
    ScriptNatives::InstallHook();
    ai::SetGameLogicChessHooks({[] {
                                    CreateChessGameManager();
                                    ai::GetQteSystem().Register();
                                    ai::RuneRunner::RegisterNatives();
                                },
                                [](float dt) {
                                    if (ChessGameManager* chess = g_chessGameManager)
                                        chess->Update(dt);
                                    ai::GetQteSystem().Update(dt);
                                    ai::RuneRunner::Update();
                                    ai::UpdateChessBattle();
                                },
                                [] {
                                    ai::GetQteSystem().Stop();
                                    ai::GetQteSystem().Unregister();
                                    DestroyChessGameManager();
                                },
                                [] {
                                    ai::GetQteSystem().Stop();
                                    ai::RuneRunner::Stop();
                                    ai::ResetChessBattle();
                                }});
    // The battles' character-control commands follow the game's own.
    ai::SetCharacterControlCommandsHook(ai::RegisterCharacterControlCommands);
    // notarget toggles the flag of slot 0's battle piece.
    ai::SetControlledCharacterHook([]() -> ai::BaseEntity* { return ai::GetControlledBattlePiece(0); });
    // A level whose folder holds race.lua runs a race; every other level
    // runs its mission script.
    ai::SetMissionRulesFactory([]() -> ai::GameplayRules* {
        if (ai::GameplayRules* race = ai::MakeRaceRulesForLevel()) return race;
        return new MissionGameplayRules();
    });
    // The wg_* commands work on the level's world graph.
    InstallWorldGraphTarget();
    ai::RegisterChessPieceClasses();
    ai::RegisterAnimSequencerClass();
    ai::RegisterRuneRunnerClasses();
    ai::RegisterMonsterClasses();
    ai::RegisterMonsterKindClasses();
    // npc_go and the other actor tools work on the AI manager's monsters.
    SetActorTargets(&GetMonsterActorTargets());
    ai::RegisterVehicleClasses();
    ai::RegisterActorClasses();
    ai::RegisterLevelClasses();
    ai::SetGameLogicLevelHooks({[] { ai::ReverbVolumeList::Update(); }, [] { ai::ReverbVolumeList::Clear(); },
                                [] { return ai::PhysJointManager::Get().CreateJoints(); },
                                [](ai::SaveGame& save) { ai::PhysJointManager::Get().Save(save); },
                                [](ai::SaveGame& save) { return ai::PhysJointManager::Get().Load(save); }});
    ai::SetGameLogicAiHooks(ai::AiManagerGameLogicHooks());
    // The pieces' blade trails draw through the "SlashTail" pattern.
    ai::SetSlashTailDrawHook(ai::DrawSlashTail);
    // No game can run without its logic: a failed start quits with its
    // error and never starts the game (the shell's objects are still made,
    // so that the shutdown finds what it expects).
    bool logicFailed = false;
    NoteStartupStep("game logic");
    if (g_scriptServer.IsRunning()) {
        ai::GameLogic* logic = ai::CreateGameLogic();
        if (!logic || !logic->Init()) {
            if (logic)
                ai::DestroyGameLogic();
            FailStart("Can't initialize game logic");
            logicFailed = true;
        }
    }
    // 4. The network system (a failed start leaves the game without it).
    NoteStartupStep("network system");
    if (!logicFailed) {
        net::NetworkSystem* network = net::CreateNetworkSystem();
        if (network->Startup()) {
            if (options && options->Find("-nompcheck") >= 0)
                network->versionCheck = false;
            net::InstallNetworkPlay();
        } else {
            net::DestroyNetworkSystem();
        }
    }
    // 3. The player profiles: the last current one is loaded, or one is made
    // for the account.
    NoteStartupStep("player profiles");
    if (!logicFailed && g_scriptServer.IsRunning()) {
        if (ai::Profile* profile = ai::ProfileStartup())
            profile->Init();
    }
    if (!logicFailed && g_scriptServer.IsRunning() && FileServer::FileExists("scripts/Gamepad.lua"))
        g_scriptServer.ExecFile("scripts/Gamepad.lua");
    // 6. The decal system, the scene's render resources, the post-effect
    // natives (and the script's start).
    NoteStartupStep("scene resources");
    rend::StartDecals();
    if (!rend::Scene::InitRender())
        VK2_ERROR("Can't initialize the scene's render resources");
    rend::PostEffects::RegisterNatives();
    if (g_scriptServer.IsRunning())
        RegisterGameNatives(g_scriptServer);
    // 7. The camera manager with the chess board's camera and controller,
    // the debug menu, then the post-effects object.
    chessCamera = std::make_unique<ChessCamera>();
    boardController = std::make_unique<ChessBoardController>();
    boardController->camera = chessCamera.get();
    board = std::make_unique<ChessCameraBoard>(boardController.get());
    SetCameraBoard(board.get());
    ChessGameHooks& chess = GetChessGameHooks();
    chess.appExists = [] { return GetGameApp() != nullptr; };
    chess.showCursor = [](bool show) {
        if (GetGameApp())
            GetGameApp()->ShowCursor(show);
    };
    chess.cursorPosition = [](float& x, float& y) {
        GameApp* game = GetGameApp();
        if (!game || !game->mainWindow)
            return false;
        x = float(game->mainWindow->cursorX);
        y = float(game->mainWindow->cursorY);
        return true;
    };
    chess.activeCamera = [] { return rend::GetActiveCamera(); };
    chess.profileName = []() -> const char* {
        const ai::Profile* profile = ai::GetProfile();
        return profile ? profile->Slot(0).name.c_str() : nullptr;
    };
    cameras = std::make_unique<Cameras>();
    cameras->showCursor = [this](bool show) { ShowCursor(show); };
    cameras->Init();
    input.cameras = cameras.get();
    input.toggleConsole = [this] {
        ToggleConsoleWindow();
        input.owners.consoleOpen = IsConsoleWindowOpen();
    };
    input.consoleInput = ConsoleWindowInput;
    input.boardCursorShown = [this] { return board && board->CursorShown(); };
    BuildDebugMenu();
    rend::PostEffects::Create();
    if (mainWindow)
        plat::FocusWindow(mainWindow->Native());
    // 9. Content packages named on the command line; one that fails is
    // told to the player once the game runs.
    if (!logicFailed && options)
        for (int n = 0; n <= 4; ++n) {
            char option[8];
            std::snprintf(option, sizeof option, "-dlc%02d", n);
            const int index = options->Find(option);
            if (index < 0 || index + 1 >= options->Count() || !options->Get(index + 1)[0])
                continue;
            char folder[253];
            if (!plat::AbsolutePath(options->Get(index + 1), folder, sizeof folder) ||
                !ai::ContentManager::LoadContent(folder))
                ai::SaveStateMachine::contentLoadFailed = true;
        }
    NoteStartupStep("game services loading");
    WaitAsyncLoading();
    if (logicFailed)
        return;
    NoteStartupStep("game services");
    // The logo slides; without them the game starts at once.
    StartLogoSlides(*this);
}

void GameApp::Shutdown()
{
    // 1. The logo slides stop.
    slideshow.Stop();
    if (mainWindow)
        mainWindow->ReleaseCursorClip();
    // 2. The camera manager, then the board it reached.
    input.cameras = nullptr;
    if (cameras)
        cameras->Shutdown();
    cameras.reset();
    SetCameraBoard(nullptr);
    ChessGameHooks& chess = GetChessGameHooks();
    chess.appExists = nullptr;
    chess.showCursor = nullptr;
    chess.cursorPosition = nullptr;
    chess.activeCamera = nullptr;
    chess.profileName = nullptr;
    board.reset();
    boardController.reset();
    chessCamera.reset();
    // 4. A running network game ends (closed by the server, left by a
    // client), then the network system goes.
    if (net::NetworkSystem* network = net::GetNetworkSystem()) {
        if (network->IsRunning()) {
            const ai::GameLogic* logic = ai::GetGameLogic();
            network->Stop(logic && logic->isServer ? net::kReasonServerClosed : net::kReasonDisconnected);
        }
        net::UninstallNetworkPlay();
        network->Shutdown();
        net::DestroyNetworkSystem();
    }
    // 5. The game logic (content, particles, scene and decals end here as
    // they land); the profiles are written first.
    ai::ProfileShutdown();
    if (ai::GameLogic* logic = ai::GetGameLogic()) {
        logic->Shutdown();
        ai::DestroyGameLogic();
    }
    // 6-7. The free-standing effects, the post effects, then the scene's
    // render resources; the post-effects object goes last.
    if (rend::ParticlesStorage* particles = rend::GetParticlesStorage())
        particles->KillUnattachedEffects();
    rend::PostEffects::Shutdown();
    rend::Scene::Shutdown();
    rend::StopDecals();
    rend::PostEffects::Release();
    // 8. The model packs.
    modelPacks.Clear();
}

void GameApp::Frame()
{
    const double updateStart = StepClock();
    // 1. Asynchronous reads waiting to start.
    StartAsyncLoading(FileServer::GetFileAccessListener());
    // 2. Mouse movement since the last frame.
    int32_t cursor[2] = {mainWindow ? mainWindow->cursorX : 0, mainWindow ? mainWindow->cursorY : 0};
    if (!haveCursor) {
        lastCursor[0] = cursor[0];
        lastCursor[1] = cursor[1];
        haveCursor = true;
    }
    mouseDelta[0] = float(cursor[0] - lastCursor[0]);
    mouseDelta[1] = float(cursor[1] - lastCursor[1]);
    lastCursor[0] = cursor[0];
    lastCursor[1] = cursor[1];
    FilterMouse(*this);
    // The window's first report of the pointer is a jump from no position,
    // not a movement: the filter does not carry it into the next frame.
    const bool cursorKnown = !mainWindow || mainWindow->cursorKnown;
    if (cursorKnown && !cursorWasKnown)
        lastRawMouse[0] = lastRawMouse[1] = 0.0f;
    cursorWasKnown = cursorKnown;
    // 3. This frame's times.
    const KernelClock& clock = GetKernelClock();
    frameStart = clock.frameTime;
    frameTime = clock.frameDelta;
    // 4. Earned achievements would go to the platform's service here (there
    // is none); then the save state machine.
    ai::Achievements_ClearPending();
    ai::SaveStateMachine::Update();
    // An end of the slides that the full queue refused is posted again.
    slideshow.PostEnd();
    // 5. While the logo slides play only the sound runs and the slide draws.
    if (slideshow.IsRunning()) {
        if (SoundSystem* sound = SoundSystem::Get())
            sound->Update(frameTime);
        RenderLogoFrame(*this, frameTime);
        return;
    }
    // 6. While a video plays only its frame is drawn.
    input.owners.videoPlaying = rend::GetVideoDecoder()->PollEvents();
    if (input.owners.videoPlaying) {
        RenderVideoFrame(*this, frameTime);
        return;
    }
    // 8. Pad input, then the command buffer.
    input.UpdateGameInput();
    if (ai::GameLogic* logic = ai::GetGameLogic())
        logic->UpdatePlayerInput();
    ExecuteCommandBuffer();
    // 9. The debug remote console, then the network game.
    net::HandleDbgRequests();
    if (net::NetworkSystem* network = net::GetNetworkSystem())
        network->Update();
    // 10. The cameras with this frame's mouse, then the shake and the player view.
    if (cameras) {
        std::copy(mouseDelta, mouseDelta + 2, cameras->input.mouseDelta);
        std::copy(cameras->input.mouseButtons, cameras->input.mouseButtons + 3, mouseButtons);
        if (mainWindow) {
            cameras->input.cursor[0] = float(mainWindow->cursorX);
            cameras->input.cursor[1] = float(mainWindow->cursorY);
        }
        cameras->screenAspect = viewAspect;
        cameras->engineFrameTime = frameTime;
        cameras->UpdateCharacterLook(GameClock::delta);
        cameras->Update(GameClock::delta);
    }
    ApplyCameraShake(*this, GameClock::delta);
    // 11. The game logic.
    if (ai::GameLogic* logic = ai::GetGameLogic())
        logic->Update();
    // 12. The control mode (from who owns the screen), then the buffer again.
    input.owners.consoleOpen = IsConsoleWindowOpen();
    input.owners.uiNeedsInput = g_uiManager && g_uiManager->NeedInput();
    input.UpdateControlMode();
    ExecuteCommandBuffer();
    // 13-14. Physics.
    float physicsDelta = GameClock::ComputeDelta(frameTime);
    if (PhysicsWorld::HasWorld())
        PhysicsWorld::DeletePendingObjects();
    StepPhysics(physicsDelta);
    // Entities take the step's events and their bodies' transforms.
    if (PhysicsWorld::HasWorld() && ai::GetGameLogic())
        ai::UpdateEntitiesFromPhysics();
    // 15. A single processor lets background jobs run.
    if (GetCpuCount() == 1 && BackgroundBusyCount() > 0)
        std::this_thread::yield();
    // 16. The UI: input delivery, then its update.
    if (g_uiManager) {
        g_uiManager->DeliverEvents();
        g_uiManager->Update(frameTime, physicsDelta);
    }
    // 17. Slides or a video started during the update take the next frame.
    if (slideshow.IsRunning() || rend::GetVideoDecoder()->Playing())
        return;
    // 18. The free-standing particle effects.
    if (rend::ParticlesStorage* particles = rend::GetParticlesStorage())
        particles->Update(GameClock::delta);
    // 19. The reflection cubemap is seen from just above the local player
    // (from the camera in the frame a cube screenshot draws it). The render
    // job may still be advancing the screenshot's state: the main thread's
    // own mark says which frame that is.
    const bool cubeShotFrame = screenshot.cubeFacesNext;
    screenshot.cubeFacesNext = false;
    rend::Camera* cubeShotCamera = cubeShotFrame ? rend::GetActiveCamera() : nullptr;
    if (cubeShotCamera) {
        rend::Scene::SetCubemapOrigin(cubeShotCamera->position);
    } else if (ai::GameLogic* logic = ai::GetGameLogic()) {
        if (ai::BaseEntity* player = logic->GetPlayerEntity(0))
            rend::Scene::SetCubemapOrigin(player->GetPos() + Vec3{0, 1, 0});
    }
    // 20. The scene's visibility of this frame.
    rend::Scene::Update();
    // 21. The previous frame's render job; what the update let go of while
    // it ran is released now.
    const double waitStart = StepClock();
    FinishRenderJob();
    const double waitEnd = StepClock();
    renderJobSlot = -1;
    ClaimDeviceHere();
    // A render queue dump the console asked for goes to the queue now that
    // the worker is not drawing it.
    rend::HandOverRenderQueueDump();
    // 22. Entities removed during the frame are deleted now.
    DispatchAsyncLoadCallbacks();
    if (ai::EntityContainer* container = ai::GetEntityContainer())
        container->DeleteRemovedEntities();
    // 23-24. Record the frame, apply the active camera, hand the device over.
    const double recordStart = StepClock();
    stepTimes = FrameStepTimes{};
    stepTimes.wait = waitEnd - waitStart;
    stepTimes.update = (recordStart - updateStart) - stepTimes.wait;
    PrepareFrame(*this);
    if (rend::Camera* camera = rend::GetActiveCamera())
        camera->Apply();
    stepTimes.record = StepClock() - recordStart;
    if (rend::GetDevice())
        rend::ReleaseDeviceFromThisThread();
    // 25. Render on a worker; without a ready device no job is outstanding.
    if (deviceReady) {
        rend::SetRenderJobOutstanding(true);
        g_renderJobFinished.store(false);
        renderJobSlot = SubmitWorkerJob(RenderJob, this);
        g_renderJobSlot.store(renderJobSlot);
    } else {
        renderJobSlot = -1;
    }
    // 26-28.
    if (SoundSystem* sound = SoundSystem::Get())
        sound->Update(frameTime);
    if (Grapher* grapher = Grapher::Get()) {
        const rend::RenderFrameCounters& counters = rend::LastFrameCounters();
        grapher->Feed(Grapher::kDips, float(counters.dips + counters.dps));
        grapher->Feed(Grapher::kPolys, float(counters.tris));
        grapher->Sample(frameTime, SmoothedFps(), GameClock::timeFactor);
    }
    ++renderedFrames;
    ++GameClock::frameCount;
    GameClock::Advance(frameStart, frameTime);
}

}  // namespace vk2
