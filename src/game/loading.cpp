#include "game/loading.h"

#include <chrono>
#include <cmath>
#include <thread>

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
#include "render/texture/texture_ref.h"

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
    int nesting = 0;
    float lastFrame = -1.0f;
};
IconState g_icon;
float g_uiLastFrame = -1.0f;

// The loading frame's time check: true (and the kernel's frame advanced)
// when a frame is due.
bool FrameDue(float& last)
{
    UpdateTime();
    float now = GetKernelClock().now;
    if (last >= 0.0f && now - last < kFrameInterval)
        return false;
    BeginFrame();
    last = now;
    return true;
}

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

void DrawIconFrame()
{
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
    AddSquare(cx, cy, half, std::fmod(seconds, 1.0f) * 2.0f * kPi, 0.5f, 1.0f);
    DebugText::FlushVertices(g_icon.material);
    rend::CmdPopBlendMode();
    // The console's notify lines and the statistics overlay draw here when
    // they land.
    Present();
}

// Drains the asynchronous reads; false when a quit came meanwhile.
bool DrainAsyncReads()
{
    StartAsyncLoading(FileServer::GetFileAccessListener());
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

void LoadingIconLayout(int screenWidth, int screenHeight, float* halfSize, float* centreX, float* centreY)
{
    *halfSize = float(screenWidth) * 0.025f;
    *centreX = float(screenWidth - 80);
    *centreY = float(screenHeight - 65);
}

void EmptyLoadingCallback(int) {}

void LoadingIcon(int phase)
{
    ShellHookTable& hooks = ShellHooks();
    if (phase == kLoadingBegin) {
        ++g_icon.nesting;
        if (hooks.loadTexture && !g_icon.texture)
            g_icon.texture = hooks.loadTexture("textures/sys_loading");
        if (hooks.createUiMaterial && !g_icon.material)
            g_icon.material = hooks.createUiMaterial(g_icon.texture);
        g_loading = true;
        --g_icon.nesting;
    } else if (phase == kLoadingEnd) {
        g_loading = false;
        if (g_icon.material && hooks.releaseMaterial)
            hooks.releaseMaterial(g_icon.material);
        g_icon.material = nullptr;
        if (g_icon.texture)
            rend::ReleaseTexture(g_icon.texture);
        g_icon.texture = nullptr;
        return;
    }
    if (g_icon.nesting > 0 || !FrameDue(g_icon.lastFrame))
        return;
    // The network host is serviced here once it lands.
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
    // The UI's per-frame update and drawing run here once the UI lands.
    rend::DeviceBeginScene();
    rend::DeviceClear(0xFF000000u, 1);
    Present();
}

void BeginLoadingScreen()
{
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
        // The level's start notice goes out here with the level operations.
        DrainAsyncReads();
    }
    EndLoading();
}

void WaitAsyncLoading()
{
    ProfileBegin("Async Loading");
    StartAsyncLoading(FileServer::GetFileAccessListener());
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
