#include "game/frame_render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <cstring>

#include "actors/player_character.h"
#include "actors/timed_debug_boxes.h"
#include "ai/ai_manager.h"
#include "app/cameras/cameras.h"
#include "app/cameras/cinematics.h"
#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "app/console/console.h"
#include "app/debug_text/debug_text.h"
#include "app/devtools/debug_draw_queue.h"
#include "app/devtools/debug_menu.h"
#include "app/devtools/selector.h"
#include "app/devtools/var_adjuster.h"
#include "app/debug_text/quad2d_buffer.h"
#include "app/input/input_devices.h"
#include "app/input/impulse_manager.h"
#include "app/input/input_glue.h"
#include "audio/sound_system.h"
#include "chess/battle/qte_system.h"
#include "chess/chess_game_manager.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/animated_entity.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/traces.h"
#include "game/capture_commands.h"
#include "game/game_app.h"
#include "game/graphers.h"
#include "game/stats_overlay.h"
#include "game/remote_console.h"
#include "game/shell_hooks.h"
#include "net/network_system.h"
#include "particles/beam_system.h"
#include "particles/particles_storage.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/commands/tracked_states.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/device/render_device.h"
#include "render/material/material_param.h"
#include "render/post_effects/post_effects.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "render/texture/texture_ref.h"
#include "render/video/video_decoder.h"
#include "ui/manager/ui_manager.h"
#include "vehicles/vehicle.h"
#include "world/drawing/frame_scratch.h"
#include "world/grass/grass_system.h"
#include "world/drawing/static_draw.h"
#include "world/drawing/sun_shadow.h"
#include "world/decals/decals_system.h"
#include "world/decals/scene_decals.h"
#include "world/scene.h"

namespace vk2 {

namespace {

bool LevelRunning()
{
    const ai::GameLogic* logic = ai::GetGameLogic();
    return logic && logic->levelRunning;
}

void BeginSection(const char16_t* name, uint32_t colour)
{
    rend::AppendRenderCommand(rend::kOpBeginEvent, rend::CommandWord(name), colour);
}

void EndSection()
{
    rend::AppendRenderCommand(rend::kOpEndEvent);
}

rend::Texture* ShotTexture(GameApp& game)
{
    return static_cast<rend::Texture*>(game.screenshot.texture);
}

// The screenshot texture of that size, holding one reference; null on
// failure.
void* CreateShotTexture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    rend::Texture* texture =
        rend::CreateDynamicTexture("Screenshot", uint32_t(width), uint32_t(height), rend::kDynTexX8R8G8B8Target, false);
    rend::AddTextureRef(texture);
    return texture;
}

void ReleaseTextureRef(void*& texture)
{
    if (texture)
        rend::ReleaseTexture(static_cast<rend::Texture*>(texture));
    texture = nullptr;
}

// Render worker: the texture goes back to the main thread for release.
void RetireShotTexture(GameApp& game)
{
    ScreenshotState& s = game.screenshot;
    if (!s.texture)
        return;
    if (s.retiredTexture)
        VK2_ERROR("Screenshot: a finished texture is still waiting for release");
    else
        s.retiredTexture = s.texture;
    s.texture = nullptr;
}

void EndShot(GameApp& game)
{
    RetireShotTexture(game);
    game.screenshot.state = 0;
    game.screenshot.hideOverlays = false;
}

bool Export(GameApp& game, const char* path)
{
    bool ok = game.screenshot.texture && rend::ExportTexMap(ShotTexture(game)->texMap, path, rend::kExportTga);
    if (!ok)
        VK2_ERROR("Screenshot: cannot write '%s'", path);
    return ok;
}

// The scene's colour target over the whole screen, as it is (nothing to
// copy when the scene was drawn straight into the back buffer).
// The player character's view drawing (its crosshair) while the player
// camera (mode 6) frames it, outside the menus' control mode. On a turret
// the turret is the local player entity (the player's own drawing is off).
void DrawCameraModeOverlay()
{
    ai::PlayerCharacter* player = ai::PlayerCharacter::s_player;
    if (!player || GetControlMode() == 2 || cvars::cam_mode.GetInt() != 6)
        return;
    ai::BaseEntity* local = player->GetTurret() ? player->GetTurret() : player;
    if (local->HasFlag(ai::EntityFlags::kHidden))
        return;
    player->DrawCrosshair();
}

void DrawSceneColourTarget()
{
    rend::DrawScenePresentation(Vec2(float(cvars::r_width.GetInt()), float(cvars::r_height.GetInt())));
}

}  // namespace

void PrepareFrame(GameApp& game)
{
    rend::RenderTime() = GameClock::gameTime;
    rend::CaptureFrameClock();
    rend::EmptyRenderQueue();
    game.deviceReady = rend::GetDevice() && rend::DeviceTestCooperativeLevel();
    if (!game.deviceReady) {
        // Projectors are added anew every frame, drawn or not.
        rend::Scene::SkipStaticDraw();
        return;
    }
    PrepareScreenshotTextures(game);
    rend::Scene::RewindFrameScratch();
    // The preview lighting records here as it lands. The local players'
    // vehicles add their projected headlights (view 1 in split screen).
    if (ai::GameLogic* logic = ai::GetGameLogic()) {
        for (int which = 0; which < (logic->splitScreen ? 2 : 1); ++which)
            if (ai::Vehicle* v = ai::Vehicle::Cast(logic->GetPlayerEntity(which))) v->UpdateHeadlight();
    }
    // The scene's static draw comes before the entities: the projector
    // pass binds their projected lights. The entities that think and have
    // something to render draw through their render slots (the scene's
    // visibility of this frame); then the particles and the beams; decals
    // join here as they land.
    rend::Scene::DrawStatic();
    // Every entity with something to render, thinking or not (breakables,
    // gibs and ragdolls rest off the updating list); PrepareRender skips the
    // ones the scene did not see.
    if (ai::EntityContainer* container = ai::GetEntityContainer(); container && cvars::g_drawDynamic.GetBool()) {
        const ai::EntityList& entities = container->Entities();
        for (int i = 0; i < entities.Count(); ++i)
            if (ai::BaseEntity* e = entities.At(i); e && !e->HasFlag(ai::EntityFlags::kNothingToRender))
                e->PrepareRender();
    }
    // The shadow casters have drawn: their boxes bound the shadow's blur.
    rend::Scene::BoundShadowCasters();
    // The decals after the entities: the pending and frame requests of this
    // frame are built, the persistent ones aged and drawn.
    rend::DrawDecals(GameClock::gameTime, nullptr);
    if (const rend::DecalsSystem* decals = rend::GetDecalsSystem()) {
        StatsFeed::Decals& f = GetStatsFeed().decals;
        const rend::DecalStats& st = decals->Stats();
        f.decals = int(decals->CountLiveDecals());
        f.drawn = int(st.slotsDrawn);
        f.handles = int(decals->ReceiverCount());
        f.dips = int(st.draws);
        f.blocks = int(decals->BatchCount());
        f.batches = int(decals->BlocksInBatches());
        f.buffers = int(decals->CountBlocks());
        f.descriptions = int(decals->DescriptionCount());
        f.staticPerFrame = int(st.maxPendingRequests);
        f.dynamicPerFrame = int(st.maxFrameRequests);
        f.verticesPerDecal = st.meanVertices;
    }
    if (rend::ParticlesStorage* particles = rend::GetParticlesStorage())
        particles->Draw();
    // The GPS arrow over the scene, while a level runs with rules.
    if (ai::GameplayRules* rules = ai::GetGameplayRules(); rules && LevelRunning())
        rules->DrawGpsArrow();
    if (rend::BeamSystem* beams = rend::GetBeamSystem()) {
        // The quick-time fight's link between its fighters: one frame beam.
        if (ai::QteLinkBeam link; ai::GetQteSystem().LinkBeam(link))
            beams->AddFrameBeam(link.end, link.start, link.width, link.colour);
        beams->Draw();
    }
    // What the game queued for debug drawing this frame.
    ai::DrawTimedDebugBoxes();
    RecordDebugDrawQueue();
    if (game.screenshot.state == 8 && game.screenshot.texture)
        rend::CmdCopyRenderTarget(ShotTexture(game));

    rend::SetRenderCommandSplit();
    if (cvars::g_drawPostEffects.GetBool()) {
        BeginSection(u"Applying post effects", 0x800080u);
        if (!rend::PostEffects::Apply())
            DrawSceneColourTarget();
        EndSection();
    } else {
        DrawSceneColourTarget();
    }
    rend::MoveLaterCommandsToFront();
    // The rules' panels in the player camera mode.
    if (ai::GameplayRules* rules = ai::GetGameplayRules(); rules && GetCameras() && GetCameras()->currentMode == 2)
        rules->DrawHud();

    DrawCameraModeOverlay();
    BeginSection(u"Draw user interface", 0x8080FFu);
    if (g_uiManager)
        g_uiManager->Render(game.frameTime);
    // The player view's fades and screen blobs.
    GetPlayerView().Render();
    EndSection();
    // The overlays, then the console over them (closed, it draws its notify
    // lines when con_drawNotify is set); a screenshot shows neither the
    // console nor, when it hides them, the overlays.
    if (!game.screenshot.hideOverlays) {
        DrawDebugOverlays(game);
        if (cvars::ed_safeFrame.GetBool())
            DrawTitleSafeFrame();
    }
    if (!game.screenshot.hideOverlays && game.screenshot.state == 0)
        if (Console* console = GetConsole())
            console->Draw();
    // The trace counters count one frame's queries.
    ai::GetTraceStats() = ai::TraceStats{};
    DebugText::UploadVertices();
    rend::SwapRenderCommandLists();
}

void RenderFrame(GameApp& game)
{
    plat::GpuDevice* device = rend::GetDevice();
    if (!device)
        return;
    rend::DeviceBeginScene();
    rend::ResetDeviceStateCache();
    device->BeginEvent(0xFF00FFu, "Primary render pass");
    uint32_t fill = rend::CachedRenderState(plat::RS_FILLMODE);
    rend::SetRenderStateCached(cvars::g_wireframe.GetBool() ? plat::FILL_WIREFRAME : plat::FILL_SOLID,
                               plat::RS_FILLMODE);
    // A screenshot renders the view cropped to its tile rectangle (the
    // whole view while no tile is taken).
    const bool cropped = game.screenshot.state != 0;
    if (cropped) {
        Matrix44 projection = rend::ProjStack().Top();
        projection.MultiplyInPlace(ScreenshotCropMatrix(game.screenshot.tile));
        rend::PushProjMatrix(projection);
    }
    FrameStepTimes steps = game.stepTimes;
    double t0 = StepClock();
    rend::ExecuteRenderQueue();
    if (cropped)
        rend::PopProjMatrix();
    rend::SetRenderStateCached(fill == 0xFFFFFFFFu ? uint32_t(plat::FILL_SOLID) : fill, plat::RS_FILLMODE);
    device->EndEvent();
    double t1 = StepClock();
    device->BeginEvent(0xFF00FFu, "Secondary render pass");
    rend::ExecuteRenderCommands();
    device->EndEvent();
    double t2 = StepClock();
    ScreenshotStep(game);
    rend::DeviceEndScene();
    rend::DevicePresent();
    double t3 = StepClock();
    steps.queue = t1 - t0;
    steps.commands = t2 - t1;
    steps.present = t3 - t2;
    NoteFrameSteps(steps);
    NoteFramePresented("frame");
}

namespace {

// The newest frame when one is ready, else the last one again (the slides'
// frames come faster than the clip's).
void DrawVideoBehindSlides(rend::DShowVideoDecoder& video, float frameTime)
{
    if (video.Update(frameTime)) {
        video.Draw();
        return;
    }
    rend::Texture* texture = video.FrameTexture();
    if (!texture || video.Width() <= 0 || video.Height() <= 0)
        return;
    const float W = float(cvars::r_width.GetInt()), H = float(cvars::r_height.GetInt());
    const float s = std::min(W / float(video.Width()), H / float(video.Height()));
    const int left = int(W / 2 - s * float(video.Width()) / 2), right = int(W / 2 + s * float(video.Width()) / 2);
    const int top = int(H / 2 - s * float(video.Height()) / 2), bottom = int(H / 2 + s * float(video.Height()) / 2);
    rend::CmdDrawScreenRect(texture, left, bottom, right, top, 1.0f);
}

}  // namespace

void RenderLogoFrame(GameApp& game, float frameTime)
{
    // The previous frame's job ends and the device comes to this thread.
    WaitRenderJobs();
    // A video started with the slides (the credits' clip) is their
    // background: its frame is drawn first, the slides over it.
    rend::DShowVideoDecoder* video = rend::GetVideoDecoder();
    if (rend::GetDevice() && rend::DeviceTestCooperativeLevel() && video->PollEvents())
        DrawVideoBehindSlides(*video, frameTime);
    if (game.slideshow.IsRunning())
        game.slideshow.Update(frameTime);
    DrawDebugOverlays(game);
    if (rend::GetDevice() && rend::DeviceTestCooperativeLevel()) {
        rend::DeviceBeginScene();
        rend::ResetDeviceStateCache();
        rend::DeviceClear(0xFF000000u, 3);
        if (Console* console = GetConsole())
            console->Draw();
        DebugText::UploadVertices();
        rend::SwapRenderCommandLists();
        rend::ExecuteRenderCommands();
        game.input.UpdateGameInput();
        game.input.UpdateControlMode();
        rend::DeviceEndScene();
        rend::DevicePresent();
        NoteFramePresented("logo");
        game.slideshow.PostEnd();
    }
    if (rend::GetDevice())
        rend::ReleaseDeviceFromThisThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void RenderVideoFrame(GameApp& game, float frameTime)
{
    WaitRenderJobs();
    rend::DShowVideoDecoder* video = rend::GetVideoDecoder();
    if (rend::GetDevice() && rend::DeviceTestCooperativeLevel() && video->Update(frameTime)) {
        rend::DeviceBeginScene();
        rend::ResetDeviceStateCache();
        video->Draw();
        if (cvars::cl_debugVideoPlayback.GetInt() != 0) {
            rend::CmdPushBlendMode(2);
            DebugText::SetFont(DebugText::Font8());
            DebugText::TextColour() = 0xFFFFFFFFu;
            const float y = float(cvars::r_height.GetInt());
            const int t = int(video->GetPlaybackTime());
            DebugText::Printf(2, y - 42, "Video: ^3%s", video->Path());
            DebugText::Printf(2, y - 28, "Time:  ^2%02d:%02d", t / 60, t % 60);
            DebugText::Printf(2, y - 14, "Average fps: %.1f", double(video->AverageFps()));
            DebugText::Flush();
        }
        DrawDebugOverlays(game);
        if (Console* console = GetConsole())
            console->Draw();
        DebugText::UploadVertices();
        rend::SwapRenderCommandLists();
        rend::ExecuteRenderCommands();
        rend::DeviceEndScene();
        rend::DevicePresent();
        NoteFramePresented("video");
    }
    if (rend::GetDevice())
        rend::ReleaseDeviceFromThisThread();
    game.input.UpdateGameInput();
    game.input.UpdateControlMode();
}

void DrawDebugOverlays(GameApp& game)
{
    // The network statistics page.
    if (cvars::net_showStats.GetInt() != 0)
        if (net::NetworkSystem* network = net::GetNetworkSystem())
            network->DrawStats();

    // The developer's 2D drawing: the tweak panel, the selector, the debug
    // menu and the chess engine's board.
    ChessGameManager* chess = g_chessGameManager;
    const bool chessBoard = chess && cvars::chess_draw.GetInt() != 0;
    Selector* selector = Selector::Get();
    const bool selectorShown = selector && selector->Count() > 0;
    const bool menuShown = cvars::dummyMenu.GetBool() && GetDebugMenu().count > 0;
    VarAdjuster* panel = VarAdjuster::Get();
    const bool panelShown = panel && cvars::adjuster_enable.GetInt() != 0 && panel->RowCount() > 0;
    const bool smallAxis = cvars::g_showSmallAxis.GetBool() && rend::GetActiveCamera();
    if (chessBoard || selectorShown || menuShown || panelShown || smallAxis) {
        BeginSection(u"Debug 2d drawing", 0xFF00FFu);
        if (smallAxis)
            DrawSmallAxis();
        if (panelShown)
            panel->Draw();
        if (selectorShown)
            selector->Draw();
        if (menuShown)
            DrawDebugMenu();
        if (chessBoard)
            chess->DrawDebugInfo();
        EndSection();
    }
    // The animation debug of the entity anim_dbgAttachEntity names.
    if (cvars::anim_dbgAttachEntity.GetInt() >= 0)
        if (ai::EntityContainer* container = ai::GetEntityContainer())
            if (auto* animated = dynamic_cast<ai::AnimatedEntity*>(
                    container->GetEntity(ai::EntityHandle(cvars::anim_dbgAttachEntity.GetInt()))))
                animated->DrawAnimationDebug();
    ai::GetQteSystem().DrawDebugInfo();

    // The scene's render targets, side by side from the top left.
    struct Preview {
        const CVar& on;
        rend::Texture* texture;
        int widthFactor;
    };
    const Preview previews[] = {
        {cvars::g_previewDepthTex, rend::SceneTexture(rend::kSceneDepth), 1},
        {cvars::g_previewShadowTex, rend::SceneTexture(rend::kSceneShadowMap1), 1},
        {cvars::g_previewCubemapTex, rend::GetSceneState().cubemapSlice, 3},
        {cvars::g_previewHeathazeTex, rend::Scene::GetHeatHazeTexture(), 1},
    };
    bool anyPreview = false;
    for (const Preview& p : previews)
        anyPreview = anyPreview || (p.on.GetBool() && p.texture);
    if (anyPreview) {
        BeginSection(u"Render targets preview", 0xFF00FFu);
        const float size = float(cvars::g_previewTexSize.GetInt());
        float x = 10.0f;
        for (const Preview& p : previews) {
            if (!p.on.GetBool() || !p.texture)
                continue;
            const float width = size * float(p.widthFactor);
            rend::DrawTexturedRect2D(p.texture, Vec2(x, 10.0f), Vec2(x + width, 10.0f + size), 0xFFFFFFFFu,
                                     rend::kRect2DModeCopy);
            x += width + 10.0f;
        }
        EndSection();
    }

    // The statistics: crosshair, cinematics, sound, pad and trace queries.
    Cinematics* cinematics = cvars::cinematics_debug.GetBool() ? GetCinematics() : nullptr;
    SoundSystem* sound = cvars::s_showInfo.GetBool() ? SoundSystem::Get() : nullptr;
    InputDevices* devices = cvars::joy_showState.GetBool() ? GetInputDevices() : nullptr;
    const bool crosshair = cvars::g_showCrosshair.GetBool();
    const bool traces = cvars::cl_showTraceStats.GetBool();
    ai::AIManager* aiManager = ai::AIManager::Get();
    const bool aiStats = aiManager && cvars::npc_stat.GetInt() != 0;
    const bool aiMonsters = aiManager && cvars::npc_drawDebugInfo.GetInt() != 0;
    ai::EntityContainer* aiEntities = cvars::ai_drawDebugInfo.GetInt() != 0 ? ai::GetEntityContainer() : nullptr;
    rend::ParticlesStorage* particles =
        cvars::g_showParticlesStats.GetBool() && ai::GetEntityContainer() ? rend::GetParticlesStorage() : nullptr;
    Grapher* grapher = cvars::grapher_enable.GetBool() ? Grapher::Get() : nullptr;
    const bool stats = cvars::g_showFpsStats.GetInt() || cvars::script_showStats.GetInt() ||
                       cvars::g_showViewStats.GetInt() || cvars::r_showStats.GetInt() ||
                       cvars::scene_showStats.GetInt() || cvars::r_showMemStats.GetInt() ||
                       cvars::r_showStructStats.GetInt() || cvars::g_showGrassStats.GetInt() ||
                       cvars::g_showDecalsStats.GetInt() || cvars::mem_showStats.GetInt() ||
                       cvars::mem_showTags.GetInt() || cvars::mem_showTexMemTags.GetInt();
    if (!cinematics && !sound && !devices && !crosshair && !traces && !particles && !grapher && !stats && !aiStats &&
        !aiMonsters && !aiEntities) {
        SmoothedFps() = 0.1f * (1.0f / (game.frameTime + 1e-9f)) + 0.9f * SmoothedFps();
        return;
    }
    BeginSection(u"Statistic visualization", 0xFF00FFu);
    // The grass page reads the grass system of the level, when it has one.
    StatsFeed::Grass& grassStats = GetStatsFeed().grass;
    grassStats = {};
    if (const rend::GrassSystem* grass = rend::GetGrassSystem())
        grassStats = {int(grass->GetVisibleInstanceCount()), int(grass->GetTotalInstanceCount()),
                      int(grass->KindCount()), int(grass->drawCount)};
    // The particles' page is one of the overlay's.
    StatsFeed::Particles& particleStats = GetStatsFeed().particles;
    particleStats = {};
    if (particles) {
        const rend::ParticleStats p = particles->Stats();
        particleStats = {true,
                         int(p.particles),
                         int(p.instancesInUse),
                         int(p.instancesCut),
                         int(p.blocksInUse),
                         int(p.blocksAllocated),
                         int(p.systemRecordsCut)};
    }
    DrawStatsOverlay(game.frameTime);
    if (grapher)
        grapher->Draw();
    if (crosshair) {
        const float cx = float(cvars::r_width.GetInt()) * 0.5f, cy = float(cvars::r_height.GetInt()) * 0.5f;
        rend::DrawLine2D(Vec2(cx - 10.0f, cy), Vec2(cx + 10.0f, cy), 0xFFFFFFFFu);
        rend::DrawLine2D(Vec2(cx, cy - 10.0f), Vec2(cx, cy + 10.0f), 0xFFFFFFFFu);
    }
    if (cinematics)
        cinematics->DrawDebug();
    if (sound)
        sound->DrawStats();
    if (aiStats)
        aiManager->DrawDebug();
    if (aiMonsters)
        aiManager->DrawMonsterDebugInfo();
    if (aiEntities)
        for (int i = 0; i < aiEntities->Entities().Count(); ++i)
            aiEntities->Entities().At(i)->DrawDebug();
    if (devices)
        DrawJoystickState(devices->Joystick());
    if (traces) {
        // No hull queries are counted: their line is left out.
        const ai::TraceStats& stats = ai::GetTraceStats();
        rend::CmdPushBlendMode(2);
        DebugText::TextColour() = 0xFFFFFFFFu;
        DebugText::Printf(0, 410, "^2Trace stats");
        DebugText::Printf(0, 420, "TraceLine: %d", int(stats.traceLine));
        DebugText::Printf(0, 430, "TraceVisible: %d", int(stats.lineOfSight));
        DebugText::Printf(0, 450, "TraceAll:  %d", int(stats.lineAll));
        DebugText::Flush();
    }
    EndSection();
}

void ApplyCameraShake(GameApp& game, float gameDelta)
{
    if (!game.deviceReady || !game.cameras)
        return;
    game.cameras->ApplyShake(GetPlayerView(), gameDelta);
}

Matrix44 ScreenshotCropMatrix(const float tile[4])
{
    Matrix44 crop;
    const float width = tile[2] - tile[0], height = tile[3] - tile[1];
    if (width == 0.0f || height == 0.0f)
        return crop;
    crop.m[0][0] = 2.0f / width;
    crop.m[1][1] = 2.0f / height;
    crop.m[3][0] = -2.0f * tile[0] / width - 1.0f;
    crop.m[3][1] = -2.0f * tile[1] / height - 1.0f;
    return crop;
}

void ScreenshotTileRect(int k, int n, int margin, int width, int height, float out[4])
{
    if (n < 1)
        n = 1;
    int c = k % n, r = k / n;
    float half = float(margin / 2);
    float v = (2.0f * half / float(n)) / float(width - margin);
    float e = (2.0f * half / float(n)) / float(height - margin);
    out[0] = 2.0f * float(c) / float(n) - 1.0f - v;
    out[2] = 2.0f * float(c + 1) / float(n) - 1.0f + v;
    out[1] = 2.0f * float(r) / float(n) - 1.0f - e;
    out[3] = 2.0f * float(r + 1) / float(n) - 1.0f + e;
}

namespace {

// The model preview views in the order they are taken: the file suffix
// and the side the camera looks from.
struct PreviewView {
    const char* suffix;
    Vec3 side;
};
constexpr PreviewView kPreviewViews[8] = {
    {"d_+x", {1, 0, 0}}, {"d_+z", {0, 0, 1}}, {"d_-x", {-1, 0, 0}}, {"d_-z", {0, 0, -1}},
    {"b_+x", {1, 0, 0}}, {"b_-x", {-1, 0, 0}}, {"b_+z", {0, 0, 1}}, {"b_-z", {0, 0, -1}},
};
constexpr int kFirstPreviewShot = 18;  // S - 2 of the first view's copy; one view every 4 frames

void PlacePreviewCamera(const ScreenshotState& s, int view)
{
    rend::Camera* camera = rend::GetActiveCamera();
    if (!camera)
        return;
    camera->position = s.previewCentre + kPreviewViews[view].side * s.previewDistance;
    camera->target = s.previewCentre;
    camera->SetUpVector(Vec3{0, 1, 0});
    camera->dirty = 1;
}

// The preview views' start: false when there is nothing to view.
bool StartPreviewViews(GameApp& game)
{
    ScreenshotState& s = game.screenshot;
    ai::EntityContainer* container = ai::GetEntityContainer();
    ai::BaseEntity* preview = container ? container->GetEntityByName("modelPreview") : nullptr;
    Vec3 mn, mx;
    if (preview)
        preview->GetWorldBounds(mn, mx);
    if (!preview || !preview->GetRenderInstance() || !(mn.x <= mx.x && mn.y <= mx.y && mn.z <= mx.z)) {
        VK2_ERROR("Model preview shots: no model preview entity with a model");
        return false;
    }
    ReleaseTextureRef(s.texture);
    s.texture = CreateShotTexture(cvars::r_width.GetInt(), cvars::r_height.GetInt());
    if (!s.texture) {
        VK2_ERROR("Screenshot: cannot create the screenshot texture");
        return false;
    }
    s.hideOverlays = true;
    s.savedExposureAuto = cvars::g_exposureAuto.GetInt();
    s.savedExposure = cvars::g_exposure.GetFloat();
    s.savedDrawPostEffects = cvars::g_drawPostEffects.GetInt();
    s.savedDrawShadows = cvars::g_drawShadows.GetInt();
    s.savedMsaa = cvars::r_msaa.GetInt();
    s.savedDebugShading = cvars::r_debugShading.GetInt();
    if (rend::Camera* camera = rend::GetActiveCamera()) {
        s.savedCameraPosition = camera->position;
        s.savedCameraTarget = camera->target;
        s.savedCameraUp = camera->up;
    }
    // The debug shading first: its change sets the exposure and the post
    // effects of its own.
    cvars::r_debugShading.SetInt(5);
    cvars::g_exposureAuto.SetInt(0);
    cvars::g_exposure.SetFloat(1.0f);
    cvars::g_drawPostEffects.SetInt(0);
    if (cvars::g_drawShadows.GetInt() != 0)
        cvars::g_drawShadows.SetInt(0);
    cvars::r_msaa.SetInt(0);
    s.previewCentre = (mn + mx) * 0.5f;
    s.previewDistance = 2.4f * ((mx - mn) * 0.5f).Length();
    PlacePreviewCamera(s, 0);
    return true;
}

// The settings and the camera the views changed, as they were.
void EndPreviewViews(ScreenshotState& s)
{
    cvars::r_debugShading.SetInt(s.savedDebugShading);
    cvars::g_exposureAuto.SetInt(s.savedExposureAuto);
    cvars::g_exposure.SetFloat(s.savedExposure);
    cvars::g_drawPostEffects.SetInt(s.savedDrawPostEffects);
    if (cvars::g_drawShadows.GetInt() != s.savedDrawShadows)
        cvars::g_drawShadows.SetInt(s.savedDrawShadows);
    cvars::r_msaa.SetInt(s.savedMsaa);
    if (rend::Camera* camera = rend::GetActiveCamera()) {
        camera->position = s.savedCameraPosition;
        camera->target = s.savedCameraTarget;
        camera->SetUpVector(s.savedCameraUp);
        camera->dirty = 1;
    }
}

}  // namespace

void PrepareScreenshotTextures(GameApp& game)
{
    ScreenshotState& s = game.screenshot;
    ReleaseTextureRef(s.retiredTexture);
    if (s.cubeSettingsRestore) {
        // A finished cube shot gives the cubemap settings back.
        s.cubeSettingsRestore = false;
        if (s.cubeSettingsSaved) {
            cvars::g_drawCubemap.SetInt(s.savedDrawCubemap);
            cvars::scene_cubemapFarPlane.SetFloat(s.savedCubemapFarPlane);
        }
        s.cubeSettingsSaved = false;
    }
    if (s.previewRestore) {
        s.previewRestore = false;
        EndPreviewViews(s);
    }
    StartQueuedScreenshot(game);
    const int step = s.state - 2;
    if (step == 14) {
        if (!StartPreviewViews(game))
            EndShot(game);
        return;
    }
    // After each view's copy (but the last) the camera moves to the next
    // side; the second four views are taken with debug shading 11.
    if (step > kFirstPreviewShot && step < kFirstPreviewShot + 28 && (step - kFirstPreviewShot) % 4 == 1) {
        const int view = (step - kFirstPreviewShot) / 4 + 1;
        if (view == 4)
            cvars::r_debugShading.SetInt(11);
        PlacePreviewCamera(s, view);
        return;
    }
    if (step == 3) {
        // A cube shot: the cubemap is drawn from the camera (frame step 19)
        // as far as the camera sees, from the next frame on.
        if (!s.cubeSettingsSaved) {
            s.savedDrawCubemap = cvars::g_drawCubemap.GetInt();
            s.savedCubemapFarPlane = cvars::scene_cubemapFarPlane.GetFloat();
            s.cubeSettingsSaved = true;
        }
        cvars::g_drawCubemap.SetInt(1);
        cvars::scene_cubemapFarPlane.SetFloat(cvars::cam_farPlane.GetFloat());
        s.cubeFacesNext = true;
        return;
    }
    if (step == 4) {
        // The frame that draws the faces; the worker copies them into this.
        ReleaseTextureRef(s.texture);
        const int size = cvars::g_cubemapResolution.GetInt();
        if (size > 0) {
            rend::Texture* cube =
                rend::CreateDynamicTexture("cubeScreenshot", uint32_t(size), uint32_t(size), rend::kDynTexCubeTarget, false);
            rend::AddTextureRef(cube);
            s.texture = cube;
        }
        return;
    }
    if (step != 0 && step != 5)
        return;
    // A new request may come while a capture still holds its texture.
    ReleaseTextureRef(s.texture);
    if (step == 0) {
        int margin = s.tiles == 1 ? 0 : 128;
        s.texture = CreateShotTexture(cvars::r_width.GetInt() - margin, cvars::r_height.GetInt() - margin);
    } else {
        s.texture = CreateShotTexture(s.width, s.height);
    }
}

void ScreenshotStep(GameApp& game)
{
    ScreenshotState& s = game.screenshot;
    int S = s.state;
    if (S == 0)
        return;
    s.state = S + 1;
    int step = S - 2;
    if (step < 0 || step >= 47)
        return;
    int width = cvars::r_width.GetInt(), height = cvars::r_height.GetInt();
    char path[300];
    switch (step) {
        case 0:
            // The texture was made by PrepareScreenshotTextures.
            s.margin = s.tiles == 1 ? 0 : 128;
            s.tileCounter = 0;
            ScreenshotTileRect(0, s.tiles, s.margin, width, height, s.tile);
            if (!s.texture) {
                VK2_ERROR("Screenshot: cannot create the screenshot texture");
                EndShot(game);
            }
            break;
        case 2:
            if (s.texture)
                rend::CopyRenderTargetRectToTexture(ShotTexture(game), s.margin / 2, s.margin / 2,
                                                    width - s.margin, height - s.margin);
            if (std::strcmp(s.name.CStr(), "LAN") == 0) {
                s.state = 10;
                break;
            }
            ++s.tileCounter;
            if (s.tiles == 1)
                std::snprintf(path, sizeof path, "%s.tga", s.name.CStr());
            else
                std::snprintf(path, sizeof path, "%s-%02d.tga", s.name.CStr(), s.tileCounter);
            Export(game, path);
            if (s.tileCounter >= s.tiles * s.tiles) {
                s.tile[0] = s.tile[1] = -1.0f;
                s.tile[2] = s.tile[3] = 1.0f;
                EndShot(game);
            } else {
                ScreenshotTileRect(s.tileCounter, s.tiles, s.margin, width, height, s.tile);
                s.state = 3;
            }
            break;
        case 3:
            // The cube shot's settings were made by the main thread.
            break;
        case 4: {
            // The six faces of the reflection cubemap, drawn this frame.
            const rend::Texture* reflection = rend::GetSceneState().reflectionTexture;
            bool copied = s.texture && reflection && reflection->texMap && ShotTexture(game)->texMap;
            if (!copied)
                VK2_ERROR("Cube screenshot: no cube texture or no reflection cubemap");
            for (uint32_t face = 0; copied && face < 6; ++face)
                copied = rend::CopyTexMap(0, 0, ShotTexture(game)->texMap, reflection->texMap, face);
            if (copied) {
                std::snprintf(path, sizeof path, "%s.dds", s.name.CStr());
                if (!rend::ExportTexMap(ShotTexture(game)->texMap, path, rend::kExportDds))
                    VK2_ERROR("Screenshot: cannot write '%s'", path);
            }
            EndShot(game);
            s.cubeSettingsRestore = true;
            break;
        }
        case 5:
            if (!s.texture)
                EndShot(game);
            break;
        case 7:
            std::snprintf(path, sizeof path, "%s.tga", s.name.CStr());
            Export(game, path);
            EndShot(game);
            break;
        case 13:
            // The capture for the remote console's client, unless a
            // transfer is still running.
            if (s.texture && !net::IsScreenshotTransferRunning())
                net::CaptureScreenshotForRemote(ShotTexture(game));
            EndShot(game);
            break;
        case 14:
            // The views were set up by the main thread.
            break;
        default:
            if (step >= kFirstPreviewShot && (step - kFirstPreviewShot) % 4 == 0 && s.texture) {
                const int view = (step - kFirstPreviewShot) / 4;
                rend::CopyRenderTargetRectToTexture(ShotTexture(game), 0, 0, width, height);
                std::snprintf(path, sizeof path, "%s_%s.tga", s.name.CStr(), kPreviewViews[view].suffix);
                Export(game, path);
                if (view == 7) {
                    EndShot(game);
                    s.previewRestore = true;
                }
            }
            break;
    }
}

Matrix44 RotationZ(float angle)
{
    Matrix44 r;
    float c = std::cos(angle), sn = std::sin(angle);
    r.m[0][0] = c;
    r.m[1][1] = c;
    r.m[0][1] = sn;
    r.m[1][0] = -sn;
    return r;
}

float SignedAngle2D(float ax, float ay, float bx, float by)
{
    float la = std::sqrt(ax * ax + ay * ay + 1.1920929e-7f);
    float lb = std::sqrt(bx * bx + by * by + 1.1920929e-7f);
    float d = (ax / la) * (bx / lb) + (ay / la) * (by / lb);
    if (d > 1.0f)
        d = 1.0f;
    if (d < -1.0f)
        d = -1.0f;
    float angle = std::acos(d);
    return bx * ay - by * ax < 0 ? -angle : angle;
}

}  // namespace vk2
