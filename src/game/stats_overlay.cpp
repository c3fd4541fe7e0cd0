/*
 * Draws the statistics pages, the small axis cross and the title-safe frame over the picture.
 * DrawStatsOverlay updates the smoothed frame rate, then builds a Column and fills it one page at
 * a time from the console variables, the engine's counters and the shared StatsFeed. Lines are
 * only collected until EndSection, which measures the page, picks its place and prints it, so each
 * page has to end with that call. The scene's page is the exception: its hook draws directly and
 * the Column is moved on by hand.
 */
#include "game/stats_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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
#include "render/geometry/buffers_manager.h"
#include "render/texture/texture.h"
#include "script/lua_api.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// Colours hold alpha, red, green and blue from the top byte down.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kCyan = 0xFF00FFFFu;
// The pages' dark backing, and the room it leaves round the text.
constexpr uint32_t kBacking = 0xFF000000u;
constexpr float kBackingAlpha = 0.75f;
constexpr float kPad = 3.0f;
// Pixels from one line to the next; page heights and the blank line between pages are counted in
// it too.
constexpr float kLineStep = 10.0f;
constexpr float kColumnGap = 12.0f;
constexpr float kLeft = 10.0f;
// The scene's page (its lines are drawn by the scene) is this many
// characters wide at most.
constexpr int kScenePageChars = 20;

// The characters a line shows ("^2" colour codes take no room).
int ShownChars(const std::string& text)
{
    int n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a caret followed by a digit is a code, so "^2Stats" counts 5, while a lone or final
        // caret counts as a character.
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            ++i;
            continue;
        }
        ++n;
    }
    return n;
}

// Takes the text's own rectangle and grows it by kPad on each side: x 10 and width 80 are covered
// from 7 to 93.
void Backing(float x, float y, float w, float h)
{
    rend::DrawRect2D(Vec2(x - kPad, y - kPad), Vec2(x + w + kPad, y + h + kPad), 2, kBackingAlpha, kBacking);
}

// The pages down columns below the status line: a page (a section's lines)
// goes whole into the column, or starts the next one when it would run
// past the bottom; each page sits on a dark backing. Lines are kept until
// the page ends.
struct Column {
    // y is where the next page starts, and top is where each new column begins again.
    float x = kLeft, y = 0, top = 0, bottom = 0;
    float width = 0;  // the widest page of the column
    std::vector<std::pair<std::string, uint32_t>> lines;

    // The size is read anew for each Column, and one is built per draw, so a changed r_height
    // takes effect on the next draw.
    Column()
    {
        top = y = StatsPagesTop();
        bottom = float(cvars::r_height.GetInt()) - kLineStep;
    }
    // The text is copied into the list, so the caller's buffer may go as soon as this returns.
    void Line(const char* text, uint32_t colour) { lines.emplace_back(text, colour); }
    template <typename... Args>
    void Linef(uint32_t colour, const char* format, Args... args)
    {
        // A longer line is cut to 255 characters. The arguments must match the format's
        // conversions, since they go straight to snprintf.
        char text[256];
        std::snprintf(text, sizeof text, format, args...);
        Line(text, colour);
    }
    // Room for a page of `height` pixels, in this column or the next.
    void Reserve(float height)
    {
        // The first test keeps a page taller than the column at the top of it, as moving on would
        // only leave an empty column behind. With a bottom of 710, a page 200 high at y 520 would
        // end at 720 and so moves.
        if (y > top && y + height > bottom) {
            // The step clears the widest page so far, the padding of both backings and the gap:
            // from x 10 with a width of 160 the next column starts at 188.
            x += width + 2 * kPad + kColumnGap;
            y = top;
            width = 0;
        }
    }
    void EndSection()
    {
        // Ending a page without lines draws nothing and leaves no gap.
        if (lines.empty())
            return;
        const float height = float(lines.size()) * kLineStep;
        int chars = 0;
        for (const auto& line : lines)
            chars = std::max(chars, ShownChars(line.first));
        // The width assumes that every character is equally wide, with colour codes already left
        // out.
        const float w = float(chars) * DebugText::CharWidth();
        // This may change x and y, so it has to come before anything is drawn at them.
        Reserve(height);
        Backing(x, y, w, height);
        for (const auto& [text, colour] : lines) {
            DebugText::TextColour() = colour;
            // The text goes through "%s" so that a percent sign in it is not read as a conversion.
            DebugText::Printf(x, y, "%s", text.c_str());
            y += kLineStep;
        }
        y += kLineStep;
        // This comes after Reserve, which sets width to 0 on a new column; the next column's place
        // depends on it.
        width = std::max(width, w);
        lines.clear();
    }
};

// The memory tables' pages. The engine's heaps keep no statistics here:
// their blocks read 0.
void MemoryBlock(Column& col, bool withAverage)
{
    col.Linef(kWhite, "used     %9.2f", 0.0);
    col.Linef(kWhite, "overhead %9.2f", 0.0);
    col.Linef(kWhite, "reserved %9.2f", 0.0);
    if (withAverage)
        col.Linef(kWhite, "avg allc %9.2f", 0.0);
    col.Linef(kWhite, "allocs   %9d", 0);
    col.Linef(kWhite, "deallocs %9d", 0);
}

// The two switches work independently, and each page is ended inside its own branch.
void DrawMemoryStats(Column& col)
{
    const bool stats = cvars::mem_showStats.GetInt() != 0;
    const bool tags = cvars::mem_showTags.GetInt() != 0;
    if (stats) {
        col.Line("^2Stats", kWhite);
        col.Line("^5Overall", kWhite);
        MemoryBlock(col, true);
        col.EndSection();
        col.Line("^2Frame stats", kWhite);
        col.Line("^5Frame overall", kWhite);
        MemoryBlock(col, false);
        col.EndSection();
        // Both start at 0, so the page has defined values even if the call leaves them alone.
        uint32_t current = 0, peak = 0;
        plat::sound::GetMemoryStats(&current, &peak);
        const plat::MemoryInfo memory = plat::GetMemoryInfo();
        // A double, so that the quotients below are doubles too, as the %f conversions need.
        const double mb = 1024.0 * 1024.0;
        col.Line("^2Memory (mb)", kWhite);
        col.Linef(kWhite, "sound    cur   %-8.2f max  %-8.2f", current / mb, peak / mb);
        col.Linef(kWhite, "sys heap total %-8.2f free %-8.2f", memory.heapTotal / mb, memory.heapFree / mb);
        col.Linef(kWhite, "         used  %-8.2f", memory.heapUsed / mb);
        col.Linef(kWhite, "physical total %-8.2f free %-8.2f", memory.physicalTotal / mb, memory.physicalFree / mb);
        col.EndSection();
    }
    if (tags) {
        col.Line("^2Tag     As     Ds     Ks", kWhite);
        col.Linef(kWhite, "TOTAL   %-6d %-6d %-8.2f", 0, 0, 0.0);
        col.EndSection();
    }
}

// The tag names are listed with constant zeros; no texture is counted for this table.
void DrawTextureMemoryTable(Column& col)
{
    if (cvars::mem_showTexMemTags.GetInt() == 0)
        return;
    static const char* const kTags[] = {"Undefined", "RenderTargets", "PostEffects", "StaticModels",
                                        "DynamicModels", "Decals", "Particles", "UI"};
    col.Line("^2Textures Tag    texnum  num   mem(Kb)", kWhite);
    for (const char* tag : kTags)
        col.Linef(kWhite, "%-15s %4d   %4d  %9.2f", tag, 0, 0, 0.0);
    col.Linef(kWhite, "%-15s %4d   %4d  %9.2f", "Total", 0, 0, 0.0);
    col.EndSection();
}

}  // namespace

// Built on the first call and then shared by all callers, so values written through the reference
// are what the next draw shows.
StatsFeed& GetStatsFeed()
{
    static StatsFeed feed;
    return feed;
}

// Keeps its value between frames. From the initial 0, a steady 60 frames a second reads 6, then
// 11.4, and climbs towards 60.
float& SmoothedFps()
{
    static float fps = 0.0f;
    return fps;
}

// Both limits belong to the outer colours: 50 is already green and 35 still red, while 42 is
// yellow.
uint32_t FpsColour(float fps)
{
    if (fps >= 50.0f)
        return 0xFF00FF00u;
    if (fps <= 35.0f)
        return 0xFFFF0000u;
    return 0xFFFFFF00u;
}

// At a height of 720 the edge is 52.5, rounded up to 53, and the pages start at 61.
float StatsPagesTop()
{
    // The status line's bottom edge: 70 of the interface's 960-high layout.
    return std::ceil(float(cvars::r_height.GetInt()) * 70.0f / 960.0f) + 8.0f;
}

StatsBufferMemory GetStatsBufferMemory()
{
    StatsBufferMemory m;
    m.textures = rend::TextureHandleCount();
    m.textureMaps = rend::TexMapCount();
    const rend::BuffersManager* manager = rend::GetBuffersManager();
    // Without a manager only the two texture counts have been filled in.
    if (!manager)
        return m;
    // As the buffer reports count them: a vertex buffer's capacity times
    // its vertex size, an index buffer's capacity in 16-bit indices.
    for (const rend::DynamicVb* vb : manager->VertexBuffers()) {
        if (!vb)
            continue;
        // Widened before the multiplication, so a large buffer's size is not cut to 32 bits.
        const uint64_t bytes = uint64_t(vb->capacity) * vb->vertexSize;
        (vb->dynamic ? m.dynamicVb : m.staticVb) += 1;
        (vb->dynamic ? m.dynamicVbBytes : m.staticVbBytes) += bytes;
    }
    for (const rend::DynamicIb* ib : manager->IndexBuffers()) {
        if (!ib)
            continue;
        const uint64_t bytes = uint64_t(ib->capacity) * 2;
        (ib->dynamic ? m.dynamicIb : m.staticIb) += 1;
        (ib->dynamic ? m.dynamicIbBytes : m.staticIbBytes) += bytes;
    }
    return m;
}

void DrawStatsOverlay(float frameDelta)
{
    float& fps = SmoothedFps();
    // A tenth of this frame's rate and nine tenths of the old value: after 60, a frame of 0.05
    // seconds gives 2 + 54 = 56. The small term avoids a division by zero. It runs before the
    // early return, so the value is current when a page is switched on.
    fps = 0.1f * (1.0f / (frameDelta + 1e-9f)) + 0.9f * fps;
    // Every page's switch has to be in this list, or that page would not appear when it is the
    // only one switched on.
    const bool anyColumn = cvars::g_showFpsStats.GetInt() >= 1 || cvars::script_showStats.GetInt() ||
                           cvars::g_showViewStats.GetInt() || cvars::r_showStats.GetInt() ||
                           cvars::scene_showStats.GetInt() || cvars::r_showMemStats.GetInt() ||
                           cvars::r_showStructStats.GetInt() || cvars::g_showGrassStats.GetInt() ||
                           cvars::g_showDecalsStats.GetInt() || GetStatsFeed().particles.shown ||
                           cvars::mem_showStats.GetInt() || cvars::mem_showTags.GetInt() ||
                           cvars::mem_showTexMemTags.GetInt();
    if (!anyColumn)
        return;
    // The font is set before the first page, ahead of any measuring or printing.
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = kWhite;
    rend::CmdPushBlendMode(2);

    Column col;
    const int fpsLevel = cvars::g_showFpsStats.GetInt();
    // Level 1 shows the rate alone; level 2 and above add the times to the same page.
    if (fpsLevel >= 1) {
        col.Linef(FpsColour(fps), "fps      : %4.1f ", fps);
        if (fpsLevel >= 2) {
            col.Linef(kWhite, "ms/frame : %.1f", frameDelta * 1000.0f);
            col.Linef(kWhite, "sys  time: %f", GetKernelClock().frameTime);
            col.Linef(kWhite, "game time: %f", GameClock::gameTime);
        }
        col.EndSection();
    }
    // The scene draws its own lines from the left edge, so its page comes
    // first in the first column; the hook steps a line before its heading
    // and returns the line after its last.
    if (cvars::scene_showStats.GetInt() && GetStatsFeed().sceneLines) {
        const float first = col.y;
        // Starting one step higher puts the heading at first. With first at 61 and five lines, the
        // last is at 101 and 111 comes back, so the backing is 50 high and the next page starts at
        // 121.
        const float next = GetStatsFeed().sceneLines(col.x, col.y - kLineStep);
        const float w = float(kScenePageChars) * DebugText::CharWidth();
        Backing(col.x, first, w, next - first);
        // The hook bypasses EndSection, so its width is recorded here for the step to the next
        // column.
        col.width = std::max(col.width, w);
        col.y = next + kLineStep;
    }
    if (cvars::script_showStats.GetInt() && g_scriptServer.IsRunning()) {
        lua_State* L = g_scriptServer.GetState();
        // Nothing is pushed on the Lua stack here, so there is nothing to restore. lua_gettop
        // counts the slots of the current call, not those of its callers.
        const int top = lua_gettop(L);
        col.Line("^2Script Stats", kWhite);
        col.Linef(kWhite, "total memory used: %5.2f", double(g_scriptServer.GetMemoryUsage()) / 1024.0);
        // Each used slot is counted as 16 bytes, so 128 slots read 2.00.
        col.Linef(kWhite, "stack memory used: %5.2f", double(top) * 16.0 / 1024.0);
        col.Linef(kWhite, "total stack slots: %d", int(LUAI_MAXCSTACK));
        col.Linef(kWhite, "free stack slots:  %d", int(LUAI_MAXCSTACK) - top);
        col.EndSection();
    }
    if (cvars::g_showViewStats.GetInt()) {
        // Both stay zero on the page when there is no active camera.
        Vec3 pos{0, 0, 0}, dir{0, 0, 0};
        if (rend::Camera* camera = rend::GetActiveCamera()) {
            pos = camera->position;
            const Vec3 d = camera->target - camera->position;
            // The small term keeps the length above zero, so a target equal to the position gives
            // a zero direction instead of a NaN.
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
        // An estimate from the last frame's triangles and the smoothed rate: 100000 triangles at
        // 60 read 6000000.
        col.Linef(kCyan, "tris/sec  %d", int(float(c.tris) * fps));
        col.Line("^2Render Switches", kCyan);
        col.Linef(kCyan, "rt        %d", c.renderTargets);
        col.Linef(kCyan, "tex       %d", c.textures);
        // Rows given a literal 0 in this page have no counter behind them.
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
    }
    if (cvars::r_showMemStats.GetInt()) {
        const StatsBufferMemory m = GetStatsBufferMemory();
        const double kb = 1024.0;
        col.Line("^2Render Memory", kCyan);
        col.Linef(kCyan, "#tex      %d", m.textures);
        col.Linef(kCyan, "#texMaps  %d", m.textureMaps);
        col.Linef(kCyan, "#dynVb    %-11d", m.dynamicVb);
        col.Linef(kCyan, "dynVbSz   %-8.2f Kb", double(m.dynamicVbBytes) / kb);
        col.Linef(kCyan, "#statVb   %-11d", m.staticVb);
        col.Linef(kCyan, "statVbSz  %-8.2f Kb", double(m.staticVbBytes) / kb);
        col.Linef(kCyan, "#dynIb    %-11d", m.dynamicIb);
        col.Linef(kCyan, "dynIbSz   %-8.2f Kb", double(m.dynamicIbBytes) / kb);
        col.Linef(kCyan, "#statIb   %-11d", m.staticIb);
        col.Linef(kCyan, "statIbSz  %-8.2f Kb", double(m.staticIbBytes) / kb);
        col.EndSection();
    }
    if (cvars::r_showStructStats.GetInt()) {
        // Cleared first, so a field that the call does not fill reads 0.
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
        // A fraction, not a percentage: 8192 submitted reads 0.25.
        col.Linef(kCyan, "QdUtlz %0.2f", double(GetQuad2DBuffer().submitted) / 32768.0);
        col.EndSection();
    }
    if (cvars::g_showGrassStats.GetInt()) {
        const StatsFeed::Grass& g = GetStatsFeed().grass;
        col.Line("^2Grass stats", kCyan);
        // From 5193 visible instances the line begins with a colour code. Both formats take the
        // same single number, and ShownChars skips the code, so the page keeps its width.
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
    // This page is switched by a flag in the feed itself, not by a console variable read here.
    if (GetStatsFeed().particles.shown) {
        const StatsFeed::Particles& p = GetStatsFeed().particles;
        col.Line("^2Particles Stats", kWhite);
        col.Linef(kWhite, "number   %-5d", p.particles);
        col.Linef(kWhite, "#instUse %-5d", p.instancesInUse);
        col.Linef(kWhite, "#instAll %-5d", p.instancesCut);
        col.Linef(kWhite, "#poolUse %-5d", p.blocksInUse);
        col.Linef(kWhite, "#poolAll %-5d", p.blocksAllocated);
        col.Linef(kWhite, "#instPool%-5d", p.systemRecordsCut);
        col.EndSection();
    }
    DrawMemoryStats(col);
    DrawTextureMemoryTable(col);
    // Runs once after the last page, so a new page belongs above it.
    DebugText::Flush();
}

void DrawSmallAxis()
{
    rend::Camera* camera = rend::GetActiveCamera();
    // Leaves before the first push, so the event and the state stacks stay balanced.
    if (!camera)
        return;
    rend::AppendRenderCommand(rend::kOpBeginEvent, rend::CommandWord(u"Small axis drawing"), 0xFF00FFu);
    rend::CmdPushDepthState(0);
    constexpr float kNear = 0.001f, kFar = 1000.001f;
    Matrix44 ortho;
    // The view is 50 by 37.5 units with the origin in the middle, a 4:3 shape whatever the
    // screen's size.
    ortho.m[0][0] = 2.0f / 50.0f;
    ortho.m[1][1] = 2.0f / 37.5f;
    // With the offset below, depth runs from 0 at kNear to 1 at kFar.
    ortho.m[2][2] = 1.0f / (kFar - kNear);
    ortho.m[3][2] = -kNear / (kFar - kNear);
    rend::CmdPushProjMatrix(ortho);
    Matrix44 view;
    rend::MatrixLookAt(Vec3{0, 0, -1}, Vec3{0, 1, 0}, Vec3{0, 0, 0}, &view);
    rend::CmdPushViewMatrix(view);
    Matrix44 cameraView;
    camera->GetViewMatrix(&cameraView);
    // The place is fixed near the lower left corner: -24 of 25 and -18 of 18.75 are both -0.96 of
    // the half extent. The camera's matrix is passed for the axes alone, while the pushed view
    // stays fixed.
    rend::DebugDrawAxesAt(Vec3{-24, -18, 0}, cameraView);
    // The pops mirror the pushes in reverse order; a state pushed above needs its pop here.
    rend::CmdPopViewMatrix();
    rend::CmdPopProjMatrix();
    rend::CmdPopDepthState();
    rend::AppendRenderCommand(rend::kOpEndEvent);
}

void DrawTitleSafeFrame()
{
    const float w = float(cvars::r_width.GetInt()), h = float(cvars::r_height.GetInt());
    // The margin is 7.5 percent on each side: at 1280 by 720 the frame runs from 96 to 1184 and
    // from 54 to 666. The corners go round in order, as the line joins neighbours.
    const Vec2 points[4] = {Vec2(0.075f * w, 0.075f * h), Vec2(w - 0.075f * w, 0.075f * h),
                            Vec2(w - 0.075f * w, h - 0.075f * h), Vec2(0.075f * w, h - 0.075f * h)};
    rend::DrawPolyline2D(points, 4, true, 0xFF00FF00u);
}

}  // namespace vk2
