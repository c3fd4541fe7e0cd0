#include "game/frame_render.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/cameras/cinematics.h"
#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "game/game_app.h"
#include "game/remote_console.h"
#include "game/shell_hooks.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
#include "render/post_effects/post_effects.h"
#include "render/texture/texture_ref.h"

namespace vk2 {

namespace {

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

void ReleaseShotTexture(GameApp& game)
{
    if (game.screenshot.texture && ShellHooks().releaseDynamicTexture)
        ShellHooks().releaseDynamicTexture(ShotTexture(game));
    game.screenshot.texture = nullptr;
}

void EndShot(GameApp& game)
{
    ReleaseShotTexture(game);
    game.screenshot.state = 0;
    game.screenshot.hideOverlays = false;
}

bool Export(GameApp& game, const char* path)
{
    bool ok = ShellHooks().exportTexture && game.screenshot.texture &&
              ShellHooks().exportTexture(ShotTexture(game), path, 2);
    if (!ok)
        VK2_ERROR("Screenshot: cannot write '%s'", path);
    return ok;
}

}  // namespace

void PrepareFrame(GameApp& game)
{
    ShellHookTable& hooks = ShellHooks();
    if (hooks.setRenderTime)
        hooks.setRenderTime(GameClock::gameTime);
    if (hooks.resetRenderQueue)
        hooks.resetRenderQueue(GameClock::gameTime);
    game.deviceReady = rend::GetDevice() && rend::DeviceTestCooperativeLevel();
    if (!game.deviceReady)
        return;
    // The preview lighting, the headlights, the scene, the entities,
    // particles, decals and beams record here as they land.
    if (game.screenshot.state == 8 && game.screenshot.texture)
        rend::CmdCopyRenderTarget(ShotTexture(game));

    rend::SetRenderCommandSplit();
    if (cvars::g_drawPostEffects.GetBool()) {
        BeginSection(u"Applying post effects", 0x800080u);
        rend::PostEffects::Apply();
        EndSection();
    } else if (hooks.drawSceneColourTarget) {
        hooks.drawSceneColourTarget(cvars::r_width.GetInt(), cvars::r_height.GetInt());
    }
    rend::MoveLaterCommandsToFront();

    BeginSection(u"Draw user interface", 0x8080FFu);
    // The UI manager draws here when it lands; then the player view's fades
    // and screen blobs.
    GetPlayerView().Render();
    EndSection();
    if (!game.screenshot.hideOverlays)
        DrawDebugOverlays(game);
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
    if (ShellHooks().executeRenderQueue)
        ShellHooks().executeRenderQueue();
    else
        rend::DeviceClear(0xFF000000u, 1);  // the scene's passes clear the target once they exist
    rend::SetRenderStateCached(fill == 0xFFFFFFFFu ? uint32_t(plat::FILL_SOLID) : fill, plat::RS_FILLMODE);
    device->EndEvent();
    device->BeginEvent(0xFF00FFu, "Secondary render pass");
    rend::ExecuteRenderCommands();
    device->EndEvent();
    ScreenshotStep(game);
    rend::DeviceEndScene();
    rend::DevicePresent();
    NoteFramePresented("frame");
}

void DrawDebugOverlays(GameApp&)
{
    // The small axis, the tweak panel, the selector, the debug menu, the
    // render-target previews, the statistics overlay and the trace and
    // particle statistics draw here, each in its own section, as they land.
    // In the statistics section: the cinematics view.
    if (cvars::cinematics_debug.GetBool())
        if (Cinematics* cinematics = GetCinematics())
            cinematics->DrawDebug();
}

void ApplyCameraShake(GameApp& game, float)
{
    if (!game.deviceReady)
        return;
    // The camera manager and the player view apply the shake here.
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
    ShellHookTable& hooks = ShellHooks();
    int width = cvars::r_width.GetInt(), height = cvars::r_height.GetInt();
    char path[300];
    switch (step) {
        case 0:
            s.margin = s.tiles == 1 ? 0 : 128;
            s.texture = hooks.createDynamicTexture
                            ? hooks.createDynamicTexture("Screenshot", width - s.margin, height - s.margin, 5)
                            : nullptr;
            s.tileCounter = 0;
            ScreenshotTileRect(0, s.tiles, s.margin, width, height, s.tile);
            if (!s.texture) {
                VK2_ERROR("Screenshot: cannot create the screenshot texture");
                EndShot(game);
            }
            break;
        case 2:
            if (hooks.copyBackBufferRect && s.texture)
                hooks.copyBackBufferRect(ShotTexture(game), s.margin / 2, s.margin / 2);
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
            // Cube shots need the scene's reflection cubemap; they join with it.
            s.state = 0;
            break;
        case 5:
            s.texture = hooks.createDynamicTexture
                            ? hooks.createDynamicTexture("Screenshot", s.width, s.height, 5)
                            : nullptr;
            if (!s.texture)
                EndShot(game);
            break;
        case 7:
            std::snprintf(path, sizeof path, "%s.tga", s.name.CStr());
            Export(game, path);
            EndShot(game);
            break;
        case 13:
            // The remote console's transfer takes the texture's pixels once
            // the texture lock lands; until then the capture ends here.
            EndShot(game);
            break;
        case 14:
            // Model-preview shots need the "modelPreview" entity.
            s.state = 0;
            break;
        default: break;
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
