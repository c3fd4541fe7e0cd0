/*
 * Keeps the window drawn and responsive while a load keeps the main loop from running. One
 * callback is current at a time; long steps call it with a phase, and a shared time check drops
 * the calls that come too soon to draw. Switching callbacks ends the old one before it begins the
 * new one, which is where the icon's texture and material are released and loaded. The finishing
 * calls poll the asynchronous reads, calling the callback between polls, then put the empty
 * callback back and release the device from the calling thread.
 */
#include "game/loading.h"

#include "net/network_system.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "app/console/console.h"
#include "app/debug_text/debug_text.h"
#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar_table.h"
#include "core/files/async_reads.h"
#include "core/files/file_server.h"
#include "core/jobs/profiler.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/main_loop.h"
#include "core/kernel/message_bus.h"
#include "game/game_app.h"
#include "game/shell_hooks.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "render/texture/texture_ref.h"
#include "ui/manager/ui_manager.h"

namespace vk2 {

namespace {

constexpr float kFrameInterval = 0.03f;
constexpr float kPi = 3.14159265358979f;

LoadingCallbackFn g_callback = EmptyLoadingCallback;
bool g_loading = false;
int g_framesDrawn = 0;
int g_waitSleepMs = 33;

struct IconState {
    rend::Texture* texture = nullptr;
    rend::MaterialInstance* material = nullptr;
    // Above zero while the begin phase is loading the texture and material, so a call that
    // re-enters from there draws nothing.
    int nesting = 0;
    // Negative until the first frame, which makes that frame due at once. The end phase leaves it
    // alone, so the interval also holds across two loads in a row.
    float lastFrame = -1.0f;
};
IconState g_icon;
float g_uiLastFrame = -1.0f;

// The loading frame's time check: true (and the kernel's frame advanced)
// when a frame is due.
bool FrameDue(float& last)
{
    // The clock is refreshed here because the main loop is not running. With the last frame at
    // 10.00 s, a call at 10.02 s is refused and one at 10.04 s draws.
    UpdateTime();
    float now = GetKernelClock().now;
    if (last >= 0.0f && now - last < kFrameInterval)
        return false;
    BeginFrame();
    last = now;
    return true;
}

// Finishes a scene the caller has begun. The quads and text must be uploaded before the command
// lists are swapped and executed, and the commands must run before the scene ends.
void Present()
{
    DebugText::UploadVertices();
    rend::SwapRenderCommandLists();
    rend::ExecuteRenderCommands();
    rend::DeviceEndScene();
    rend::DevicePresent();
    ++g_framesDrawn;
    NoteFramePresented("loading");
}

// Turns the corners about the centre and maps the strip u0 to u1 of the texture onto them. With
// half 10 and a quarter turn, the corner (-10, -10) lands at (10, -10), which is clockwise on a
// screen whose y runs down.
void AddSquare(float cx, float cy, float half, float angle, float u0, float u1)
{
    const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    const float uv[4][2] = {{u0, 0.0f}, {u1, 0.0f}, {u1, 1.0f}, {u0, 1.0f}};
    float c = std::cos(angle), s = std::sin(angle);
    Quad2DVertex q[4];
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        q[i].x = cx + x * c - y * s;
        q[i].y = cy + x * s + y * c;
        q[i].u = Quad2DCoord(uv[i][0]);
        q[i].v = Quad2DCoord(uv[i][1]);
        q[i].colour = 0xFFFFFFFFu;
    }
    DebugText::AppendQuad(q);
}

// An instance of the "misc\ui" pattern drawing the texture, holding one
// reference; null without a material manager.
rend::MaterialInstance* CreateIconMaterial(rend::Texture* texture)
{
    if (!rend::GetMaterialManager())
        return nullptr;
    rend::Material* material = rend::CreateMaterialFromPattern(rend::FindMaterialPattern("misc\\ui"));
    rend::MaterialInstance* instance = rend::CreateMaterialInstance(material);
    if (!instance)
        return nullptr;
    // This reference is the one LoadingIcon gives back at its end phase.
    rend::AddInstanceRef(instance);
    if (rend::MaterialParamValue* slot = instance->GetParam(rend::kParamDiffuseSampler))
        rend::SetMaterialParamTexture(slot, texture);
    // Pixels (y down) to clip space: the pattern's shader adds (-1, 1).
    float w = float(cvars::r_width.GetInt()), h = float(cvars::r_height.GetInt());
    // On a 1280 x 720 screen the pixel (1280, 720) scales to (2, -2), and the shader's offset
    // takes it to (1, -1), the bottom right corner. A size of zero gives a scale of zero instead
    // of a division by zero.
    const float scale[4] = {w > 0 ? 2.0f / w : 0.0f, h > 0 ? -2.0f / h : 0.0f, 0.0f, 0.0f};
    if (rend::MaterialParamValue* slot = instance->GetParam(rend::kParamUserParam0Float4))
        rend::SetMaterialParamFloat4(slot, scale);
    return instance;
}

void DrawIconFrame()
{
    // A missing or lost device drops the frame, but FrameDue has already counted it, so the next
    // attempt waits a full interval.
    if (!rend::GetDevice() || !rend::DeviceTestCooperativeLevel())
        return;
    rend::DeviceBeginScene();
    rend::DeviceClear(0xFF000000u, 1);
    int w = cvars::r_width.GetInt(), h = cvars::r_height.GetInt();
    float half, cx, cy;
    LoadingIconLayout(w, h, &half, &cx, &cy);
    float seconds = GetKernelClock().now;
    rend::CmdPushBlendMode(2);
    AddSquare(cx, cy, half, 0.0f, 0.0f, 0.5f);
    // The right half of the texture spins over the still left half, one turn a second. At 12.25 s
    // the remainder 0.25 gives a quarter turn.
    AddSquare(cx, cy, half, std::fmod(seconds, 1.0f) * 2.0f * kPi, 0.5f, 1.0f);
    // The squares go out with the icon's material before the console's text is added, which has
    // its own flush.
    DebugText::FlushVertices(g_icon.material);
    rend::CmdPopBlendMode();
    if (Console* console = GetConsole(); console && cvars::con_drawNotify.GetBool()) {
        rend::CmdPushBlendMode(2);
        DebugText::SetFont(DebugText::Font8());
        DebugText::TextColour() = 0xFFFFFFFFu;
        console->DrawNotify();
        DebugText::Flush();
    }
    // The statistics overlay draws here when
    // they land.
    Present();
}

// Drains the asynchronous reads; false when a quit came meanwhile.
bool DrainAsyncReads()
{
    StartAsyncLoading(FileServer::GetFileAccessListener());
    // Dispatching comes first, so with nothing left to read no frame is drawn and no sleep is
    // spent.
    while (DispatchAsyncLoadCallbacks()) {
        if (!PumpWindowEvents())
            return false;
        LoadingCallback(kLoadingProgress);
        std::this_thread::sleep_for(std::chrono::milliseconds(g_waitSleepMs));
    }
    return true;
}

void EndLoading()
{
    // The switch sends the end phase, which may release render resources, so it comes before this
    // thread gives up the device.
    SwitchLoadingCallback(EmptyLoadingCallback);
    if (rend::GetDevice())
        rend::ReleaseDeviceFromThisThread();
}

}  // namespace

LoadingCallbackFn GetLoadingCallback()
{
    return g_callback;
}

void LoadingCallback(int phase)
{
    g_callback(phase);
}

// The old callback is still current when it gets its end, and the new one is stored before its
// begin, so a call nested in either phase reaches the right one. Passing the current callback
// again ends and restarts it.
void SwitchLoadingCallback(LoadingCallbackFn callback)
{
    if (!callback)
        callback = EmptyLoadingCallback;
    g_callback(kLoadingEnd);
    g_callback = callback;
    g_callback(kLoadingBegin);
}

bool IsLoadingScreenUp()
{
    return g_loading;
}

int LoadingFramesDrawn()
{
    return g_framesDrawn;
}

void SetLoadingWaitSleep(int milliseconds)
{
    g_waitSleepMs = milliseconds;
}

// At 1920 x 1080 the half size is 48 and the centre is (1840, 1015). The size grows with the
// width, while the distance from the right and bottom edges is fixed in pixels.
void LoadingIconLayout(int screenWidth, int screenHeight, float* halfSize, float* centreX, float* centreY)
{
    *halfSize = float(screenWidth) * 0.025f;
    *centreX = float(screenWidth - 80);
    *centreY = float(screenHeight - 65);
}

void EmptyLoadingCallback(int) {}

void LoadingIcon(int phase)
{
    if (phase == kLoadingBegin) {
        ++g_icon.nesting;
        if (!g_icon.texture) {
            g_icon.texture = rend::LoadTextureFromFile("textures/sys_loading", rend::kTexLoadSynchronous);
            rend::AddTextureRef(g_icon.texture);
        }
        if (!g_icon.material)
            g_icon.material = CreateIconMaterial(g_icon.texture);
        g_loading = true;
        --g_icon.nesting;
    } else if (phase == kLoadingEnd) {
        g_loading = false;
        // The material is released before the texture it draws with.
        rend::ReleaseInstanceRef(g_icon.material);
        g_icon.material = nullptr;
        if (g_icon.texture)
            rend::ReleaseTexture(g_icon.texture);
        g_icon.texture = nullptr;
        return;
    }
    // The nesting test comes first, so a re-entrant call does not use up the frame interval. A
    // begin gets here too and may draw straight away.
    if (g_icon.nesting > 0 || !FrameDue(g_icon.lastFrame))
        return;
    if (net::NetworkSystem* network = net::GetNetworkSystem())
        network->PumpWhileLoading();
    DrawIconFrame();
}

void LoadingScreenUi(int phase)
{
    if (phase == kLoadingBegin || phase == kLoadingEnd) {
        g_loading = phase == kLoadingBegin;
        if (MessageBus* bus = GetMessageBus())
            bus->Send(BusMessage{kMsgLoadingScreen, phase == kLoadingBegin ? 1 : 0, 0});
        if (phase == kLoadingEnd)
            return;
    }
    if (!FrameDue(g_uiLastFrame))
        return;
    if (!rend::GetDevice() || !rend::DeviceTestCooperativeLevel())
        return;
    // Read after FrameDue, which has just advanced the kernel's frame.
    const float dt = GetKernelClock().frameDelta;
    if (g_uiManager)
        g_uiManager->UiUpdate(dt);
    rend::DeviceBeginScene();
    rend::DeviceClear(0xFF000000u, 1);
    if (g_uiManager)
        g_uiManager->Render(dt);
    Present();
}

void BeginLoadingScreen()
{
    // The switch below may draw a frame at once from this thread, so the render jobs are finished
    // first.
    WaitRenderJobs();
    SwitchLoadingCallback(cvars::cl_showLoadingScreen.GetBool() ? LoadingScreenUi : LoadingIcon);
}

void StartLoadingIcon()
{
    SwitchLoadingCallback(LoadingIcon);
}

void FinishLoading()
{
    if (DrainAsyncReads()) {
        if (GameApp* game = GetGameApp())
            game->NotifyLevelStarted();
        // The level's start may queue further reads, which this second pass waits for. A quit
        // during the first pass skips both, yet the loading still ends below.
        DrainAsyncReads();
    }
    EndLoading();
}

void WaitAsyncLoading()
{
    ProfileBegin("Async Loading");
    StartAsyncLoading(FileServer::GetFileAccessListener());
    // Unlike DrainAsyncReads, the callback runs before the first dispatch, so it is called once
    // even with nothing to read. A quit leaves the loop with reads possibly outstanding.
    while (PumpWindowEvents()) {
        LoadingCallback(kLoadingProgress);
        if (!DispatchAsyncLoadCallbacks())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(g_waitSleepMs));
    }
    ProfileEnd();
    EndLoading();
}

}  // namespace vk2
