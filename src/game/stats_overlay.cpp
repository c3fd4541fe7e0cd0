#include "game/stats_overlay.h"

#include <cmath>
#include <cstdio>

#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar_table.h"
#include "core/kernel/kernel_clock.h"
#include "core/math/vec2.h"
#include "platform/audio/sound_events.h"
#include "platform/os/memory_info.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/camera/camera_math.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
#include "script/lua_api.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kCyan = 0xFF00FFFFu;

// A column of lines: 10 pixels each, an empty line after each section.
struct Column {
    float x = 10, y = 10;
    void Line(const char* text, uint32_t colour)
    {
        DebugText::TextColour() = colour;
        DebugText::Printf(x, y, "%s", text);
        y += 10;
    }
    template <typename... Args>
    void Linef(uint32_t colour, const char* format, Args... args)
    {
        char text[256];
        std::snprintf(text, sizeof text, format, args...);
        Line(text, colour);
    }
    void EndSection() { y += 10; }
};

void MemoryBlock(float x, float y, uint32_t colour, bool withAverage)
{
    DebugText::TextColour() = colour;
    const char* lines[] = {"used     %9.2f", "overhead %9.2f", "reserved %9.2f"};
    for (const char* line : lines) {
        DebugText::Printf(x, y, line, 0.0);
        y += 10;
    }
    if (withAverage) {
        DebugText::Printf(x, y, "avg allc %9.2f", 0.0);
        y += 10;
    } else {
        y += 10;
    }
    DebugText::Printf(x, y, "allocs   %9d", 0);
    DebugText::Printf(x, y + 10, "deallocs %9d", 0);
}

void DrawMemoryStats()
{
    const bool stats = cvars::mem_showStats.GetInt() != 0;
    const bool tags = cvars::mem_showTags.GetInt() != 0;
    if (!stats && !tags)
        return;
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = kWhite;
    if (stats) {
        // The engine's heaps keep no statistics here: their blocks read 0.
        DebugText::Printf(300, 10, "^2Stats");
        DebugText::Printf(300, 20, "^5Overall");
        MemoryBlock(320, 30, kWhite, true);
        DebugText::Printf(150, 10, "^2Frame stats");
        DebugText::Printf(150, 20, "^5Frame overall");
        MemoryBlock(170, 30, kWhite, false);
        uint32_t current = 0, peak = 0;
        plat::sound::GetMemoryStats(&current, &peak);
        const plat::MemoryInfo memory = plat::GetMemoryInfo();
        const double mb = 1024.0 * 1024.0;
        DebugText::TextColour() = kWhite;
        DebugText::Printf(150, 110, "Sound (mb):    cur   %-6.2f max  %-6.2f", current / mb, peak / mb);
        DebugText::Printf(150, 120, "SysHeap (mb):  total %-6.2f free %-6.2f used %-6.2f", memory.heapTotal / mb,
                          memory.heapFree / mb, memory.heapUsed / mb);
        DebugText::Printf(150, 130, "Physical (mb): total %-6.2f free %-6.2f", memory.physicalTotal / mb,
                          memory.physicalFree / mb);
    }
    if (tags) {
        DebugText::TextColour() = kWhite;
        DebugText::Printf(520, 10, "^2Tag");
        DebugText::Printf(670, 10, "^2As     Ds     Ks        At     Dt     Kt");
        DebugText::Printf(520, 24, "TOTAL");
        DebugText::Printf(520, 24, "                        %-6d %-6d %-8.2f", 0, 0, 0.0);
    }
    DebugText::Flush();
}

void DrawTextureMemoryTable()
{
    if (cvars::mem_showTexMemTags.GetInt() == 0)
        return;
    static const char* const kTags[] = {"Undefined", "RenderTargets", "PostEffects", "StaticModels",
                                        "DynamicModels", "Decals", "Particles", "UI"};
    // The flush below pops this push.
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = kWhite;
    const float x = float(cvars::r_width.GetInt()) - 350.0f;
    DebugText::Printf(x, 400, "^2Textures Tag");
    DebugText::Printf(x + 150, 400, "^2 texnum   num     mem(Kb)");
    float y = 410;
    for (const char* tag : kTags) {
        DebugText::Printf(x, y, "%s", tag);
        DebugText::Printf(x + 150, y, " %4d   %4d    %9.2f", 0, 0, 0.0);
        y += 10;
    }
    DebugText::Printf(x, y, "Total");
    DebugText::Printf(x + 150, y, " %4d   %4d    %8.2f", 0, 0, 0.0);
    DebugText::Flush();
}

}  // namespace

StatsFeed& GetStatsFeed()
{
    static StatsFeed feed;
    return feed;
}

float& SmoothedFps()
{
    static float fps = 0.0f;
    return fps;
}

uint32_t FpsColour(float fps)
{
    if (fps >= 50.0f)
        return 0xFF00FF00u;
    if (fps <= 35.0f)
        return 0xFFFF0000u;
    return 0xFFFFFF00u;
}

void DrawStatsOverlay(float frameDelta)
{
    float& fps = SmoothedFps();
    fps = 0.1f * (1.0f / (frameDelta + 1e-9f)) + 0.9f * fps;
    const bool anyColumn = cvars::g_showFpsStats.GetInt() >= 1 || cvars::script_showStats.GetInt() ||
                           cvars::g_showViewStats.GetInt() || cvars::r_showStats.GetInt() ||
                           cvars::scene_showStats.GetInt() || cvars::r_showMemStats.GetInt() ||
                           cvars::r_showStructStats.GetInt() || cvars::g_showGrassStats.GetInt() ||
                           cvars::g_showDecalsStats.GetInt();
    if (!anyColumn) {
        DrawMemoryStats();
        DrawTextureMemoryTable();
        return;
    }
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = kWhite;
    rend::CmdPushBlendMode(2);

    Column col;
    float columnWidth = 120.0f;
    const int fpsLevel = cvars::g_showFpsStats.GetInt();
    if (fpsLevel >= 1) {
        col.Linef(FpsColour(fps), "fps      : %4.1f ", fps);
        if (fpsLevel >= 2) {
            col.Linef(kWhite, "ms/frame : %.1f", frameDelta * 1000.0f);
            col.Linef(kWhite, "sys  time: %f", GetKernelClock().frameTime);
            col.Linef(kWhite, "game time: %f", GameClock::gameTime);
        }
        col.EndSection();
    }
    if (cvars::script_showStats.GetInt() && g_scriptServer.IsRunning()) {
        lua_State* L = g_scriptServer.GetState();
        const int top = lua_gettop(L);
        col.Line("^2Script Stats", kWhite);
        col.Linef(kWhite, "total memory used: %5.2f", double(g_scriptServer.GetMemoryUsage()) / 1024.0);
        col.Linef(kWhite, "stack memory used: %5.2f", double(top) * 16.0 / 1024.0);
        col.Linef(kWhite, "total stack slots: %d", int(LUAI_MAXCSTACK));
        col.Linef(kWhite, "free stack slots:  %d", int(LUAI_MAXCSTACK) - top);
        col.EndSection();
        columnWidth = 200.0f;
    }
    if (cvars::g_showViewStats.GetInt()) {
        Vec3 pos{0, 0, 0}, dir{0, 0, 0};
        if (rend::Camera* camera = rend::GetActiveCamera()) {
            pos = camera->position;
            const Vec3 d = camera->target - camera->position;
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + 1.1920929e-7f);
            dir = Vec3{d.x / length, d.y / length, d.z / length};
        }
        col.Line("^2View Stats", kCyan);
        col.Linef(kCyan, "pos: %3.2f %3.2f %3.2f", pos.x, pos.y, pos.z);
        col.Linef(kCyan, "dir: %3.2f %3.2f %3.2f", dir.x, dir.y, dir.z);
        col.EndSection();
    }
    if (cvars::r_showStats.GetInt()) {
        const rend::RenderFrameCounters& c = rend::LastFrameCounters();
        col.Line("^2Render Stats", kCyan);
        col.Linef(kCyan, "dips+dps  %d", c.dips + c.dps);
        col.Linef(kCyan, "dips      %d", c.dips);
        col.Linef(kCyan, "objs      %d", c.dips + c.dps);
        col.Linef(kCyan, "tris      %d", c.tris);
        col.Linef(kCyan, "tris/sec  %d", int(float(c.tris) * fps));
        col.Line("^2Render Switches", kCyan);
        col.Linef(kCyan, "rt        %d", c.renderTargets);
        col.Linef(kCyan, "tex       %d", c.textures);
        col.Linef(kCyan, "samples   %d", 0);
        col.Linef(kCyan, "PS        %d", c.pixelShaders);
        col.Linef(kCyan, "VS        %d", c.vertexShaders);
        col.Linef(kCyan, "vertDecl  %d", c.vertexDecls);
        col.Linef(kCyan, "rs        %d", c.renderStates);
        col.Linef(kCyan, "stage st  %d", 0);
        col.Linef(kCyan, "sampl st  %d", c.samplerStates);
        col.Linef(kCyan, "matrices  %d", 0);
        col.Linef(kCyan, "IB        %d", c.indexBuffers);
        col.Linef(kCyan, "VB        %d", c.vertexBuffers);
        col.Linef(kCyan, "material  %d", 0);
        col.Linef(kCyan, "vs const  %d", c.vertexConstants);
        col.Linef(kCyan, "ps const  %d", c.pixelConstants);
        col.Linef(kCyan, "query all %d", 0);
        col.Linef(kCyan, "query use %d", 0);
        col.Linef(kCyan, "cache sts %s", "ok");
        col.EndSection();
        if (col.y > float(cvars::r_height.GetInt()) - 110.0f) {
            col.x = columnWidth + 10.0f;
            col.y = 10.0f;
        }
    }
    if (cvars::scene_showStats.GetInt() && GetStatsFeed().sceneLines)
        col.y = GetStatsFeed().sceneLines(col.x, col.y);
    if (cvars::r_showMemStats.GetInt()) {
        col.Line("^2Render Memory", kCyan);
        col.Linef(kCyan, "#dynTex   %d", 0);
        col.Linef(kCyan, "#statTex  %d", 0);
        col.Linef(kCyan, "#dynVb    %-11d", 0);
        col.Linef(kCyan, "dynVbSz   %-8.2f", 0.0);
        col.Linef(kCyan, "#statVb   %-11d", 0);
        col.Linef(kCyan, "statVbSz  %-8.2f", 0.0);
        col.Linef(kCyan, "#dynIb    %-11d", 0);
        col.Linef(kCyan, "dynIbSz   %-8.2f", 0.0);
        col.Linef(kCyan, "#statIb   %-11d", 0);
        col.Linef(kCyan, "statIbSz  %-8.2f", 0.0);
        col.EndSection();
    }
    if (cvars::r_showStructStats.GetInt()) {
        rend::RenderStats s{};
        rend::GetRenderStats(&s);
        col.Line("^2Render Structs", kCyan);
        col.Linef(kCyan, "#tex   %d", s.textureHandles);
        col.Linef(kCyan, "#texMp %d", s.textureMaps);
        col.Linef(kCyan, "#geom  %d", s.geometries);
        col.Linef(kCyan, "#vb    %d", s.vertexBuffers);
        col.Linef(kCyan, "#ib    %d", s.indexBuffers);
        col.Linef(kCyan, "cache  %s", "ok");
        col.Linef(kCyan, "#ch    %d", s.shaderTableEntries);
        col.Linef(kCyan, "#uVs   %d", s.vertexShaders);
        col.Linef(kCyan, "#nuVs  %d", s.vertexShaderLookups);
        col.Linef(kCyan, "#uPs   %d", s.pixelShaders);
        col.Linef(kCyan, "#nuPs  %d", s.pixelShaderLookups);
        col.Linef(kCyan, "#tech  %d", s.techniques);
        col.Linef(kCyan, "#patt  %d", s.materialPatterns);
        col.Linef(kCyan, "#mat   %d", s.materials);
        col.Linef(kCyan, "#matIn %d", s.materialExtraReferences);
        col.Linef(kCyan, "QdUtlz %0.2f", double(GetQuad2DBuffer().submitted) / 32768.0);
        col.EndSection();
    }
    if (cvars::g_showGrassStats.GetInt()) {
        const StatsFeed::Grass& g = GetStatsFeed().grass;
        col.Line("^2Grass stats", kCyan);
        col.Linef(kCyan, g.visible >= 5193 ? "^1#instVis %-5d" : "#instVis %-5d", g.visible);
        col.Linef(kCyan, "#instAll %-5d", g.all);
        col.Linef(kCyan, "#models  %-5d", g.models);
        col.Linef(kCyan, "#dips    %-5d", g.dips);
        col.EndSection();
    }
    if (cvars::g_showDecalsStats.GetInt()) {
        const StatsFeed::Decals& d = GetStatsFeed().decals;
        col.Line("^2Decals Stats", kCyan);
        col.Linef(kCyan, "#dcls  %d", d.decals);
        col.Linef(kCyan, "#drawed%d", d.drawn);
        col.Linef(kCyan, "#hands %d", d.handles);
        col.Linef(kCyan, "#dips  %d", d.dips);
        col.Linef(kCyan, "#blocks%d", d.blocks);
        col.Linef(kCyan, "#btches%d", d.batches);
        col.Linef(kCyan, "#vbs   %d", d.buffers);
        col.Linef(kCyan, "#dscrps%d", d.descriptions);
        col.Linef(kCyan, "#stc/fr%d", d.staticPerFrame);
        col.Linef(kCyan, "#dyn/fr%d", d.dynamicPerFrame);
        col.Linef(kCyan, "#vts/dc%2.2f", double(d.verticesPerDecal));
        col.EndSection();
    }
    DebugText::Flush();
    DrawMemoryStats();
    DrawTextureMemoryTable();
}

void DrawSmallAxis()
{
    rend::Camera* camera = rend::GetActiveCamera();
    if (!camera)
        return;
    rend::AppendRenderCommand(rend::kOpBeginEvent, rend::CommandWord(u"Small axis drawing"), 0xFF00FFu);
    rend::CmdPushDepthState(0);
    constexpr float kNear = 0.001f, kFar = 1000.001f;
    Matrix44 ortho;
    ortho.m[0][0] = 2.0f / 50.0f;
    ortho.m[1][1] = 2.0f / 37.5f;
    ortho.m[2][2] = 1.0f / (kFar - kNear);
    ortho.m[3][2] = -kNear / (kFar - kNear);
    rend::CmdPushProjMatrix(ortho);
    Matrix44 view;
    rend::MatrixLookAt(Vec3{0, 0, -1}, Vec3{0, 1, 0}, Vec3{0, 0, 0}, &view);
    rend::CmdPushViewMatrix(view);
    Matrix44 cameraView;
    camera->GetViewMatrix(&cameraView);
    rend::DebugDrawAxesAt(Vec3{-24, -18, 0}, cameraView);
    rend::CmdPopViewMatrix();
    rend::CmdPopProjMatrix();
    rend::CmdPopDepthState();
    rend::AppendRenderCommand(rend::kOpEndEvent);
}

void DrawTitleSafeFrame()
{
    const float w = float(cvars::r_width.GetInt()), h = float(cvars::r_height.GetInt());
    const Vec2 points[4] = {Vec2(0.075f * w, 0.075f * h), Vec2(w - 0.075f * w, 0.075f * h),
                            Vec2(w - 0.075f * w, h - 0.075f * h), Vec2(0.075f * w, h - 0.075f * h)};
    rend::DrawPolyline2D(points, 4, true, 0xFF00FF00u);
}

}  // namespace vk2
