/*
 * Records named per-frame values and plots the active ones as line graphs over the screen. Feed
 * stores a graph's pending value and Sample, meant to run once a frame, moves the pending values
 * into ring buffers that share one head index; Draw reads them back from oldest to newest. A dump
 * uses the same samples: StartDump sizes a buffer, Sample fills one row per call, and WriteDump
 * writes the text file after the last row. Console commands drive the single instance, and the
 * choice of active graphs is kept in a console variable.
 */
#include "game/graphers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/files/stream.h"
#include "core/kernel/logger.h"
#include "core/math/vec2.h"
#include "app/debug_text/debug_text.h"
#include "game/stats_overlay.h"
#include "render/commands/render_commands.h"
#include "core/text/path.h"
#include "platform/os/local_time.h"
#include "render/commands/debug_draw.h"

namespace vk2 {

namespace {

// Owned by Create and Destroy. The console commands outlive it, which is why their handlers test
// it for null.
Grapher* g_grapher = nullptr;

struct GraphInfo {
    const char* name;
    uint32_t colour;
};
// The position in this table is the graph's index everywhere: in graphs_, in the saved settings
// and in the order of the dump's columns. Reordering it changes what stored settings refer to.
constexpr GraphInfo kGraphs[Grapher::kGraphCount] = {
    {"FrameTime", 0xFF00FF00u}, {"Fps", 0xFFFF0000u},    {"Dips", 0xFF0000FFu},    {"Polys", 0xFFFFFF00u},
    {"WorldSpeed", 0xFFAA00FFu}, {"User0", 0xFF00FFFFu},  {"User1", 0xFFFFFF00u},   {"User2", 0xFFFF007Fu},
    {"prof01", 0xFF7F23FFu},    {"prof02", 0xFF7F7F22u}, {"prof03", 0xFFFF007Fu}, {"prof04", 0xFF12557Fu},
};

// Count includes the command itself, so three means a name and a bar. The name must match exactly,
// including case, and a bar that is not a number reads as 0.
void ActivateCommand(const CommandArgs& args)
{
    if (args.Count() != 3) {
        ConsolePrintf("Usage: /grapher_activateGraph <graph name> <bar index>\n");
        return;
    }
    const int graph = Grapher::Find(args.Arg(1));
    if (graph < 0) {
        ConsolePrintf("Can't find graph '%s'\n", args.Arg(1));
        return;
    }
    if (g_grapher)
        g_grapher->Activate(graph, std::atoi(args.Arg(2)));
}

void DeactivateCommand(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /grapher_deactivateGraph <graph name>\n");
        return;
    }
    const int graph = Grapher::Find(args.Arg(1));
    if (graph < 0) {
        ConsolePrintf("Can't find graph '%s'\n", args.Arg(1));
        return;
    }
    if (g_grapher)
        g_grapher->Deactivate(graph);
}

// Offers only graphs that are active now, since deactivating any other does nothing.
void DeactivateComplete(const CommandArgs& typed, CompletionList& list)
{
    if (!g_grapher)
        return;
    for (int i = 0; i < Grapher::kGraphCount; ++i)
        if (g_grapher->State(i).active)
            list.AddFormatted("%s %s", typed.Arg(0), Grapher::Name(i));
}

bool ParseFrames(const char* text, int& frames)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Text without leading digits leaves end at the start and is refused. Digits followed by other
    // characters are accepted, so "50x" reads as 50. On failure frames is left as it was.
    if (end == text || value < 1 || value > Grapher::kMaxDumpFrames) {
        VK2_ERROR("grapher_dumpGraphs: the frame count must be 1 to %d, not '%s'", Grapher::kMaxDumpFrames, text);
        return false;
    }
    frames = int(value);
    return true;
}

void DumpCommand(const CommandArgs& args)
{
    if (!g_grapher)
        return;
    // Used when no count is given. A single argument is always the frame count; to choose a file
    // name, both the name and the count must be typed.
    int frames = 1000;
    PathString path;
    if (args.Count() == 1 || args.Count() == 2) {
        if (args.Count() == 2 && !ParseFrames(args.Arg(1), frames))
            return;
        plat::CalendarTime now;
        plat::CurrentLocalTime(&now);
        char name[64];
        std::snprintf(name, sizeof name, "graphers-%02d.%02d-%02d.%02d.%02d.txt", now.month - 1, now.day, now.hour,
                      now.minute, now.second);
        path = name;
    } else if (args.Count() == 3) {
        if (!ParseFrames(args.Arg(2), frames))
            return;
        // The typed name must pass as a safe name before it becomes a path; the extension is then
        // set to ".txt".
        if (!PathIsSafeName(args.Arg(1))) {
            VK2_ERROR("grapher_dumpGraphs: '%s' is not a file name here", args.Arg(1));
            return;
        }
        path = args.Arg(1);
        PathSetExtension(path, ".txt");
    } else {
        return;
    }
    g_grapher->StartDump(path.CStr(), frames);
}

}  // namespace

Grapher* Grapher::Get()
{
    return g_grapher;
}

Grapher* Grapher::Create()
{
    if (g_grapher)
        return g_grapher;
    g_grapher = new Grapher();
    // Checks one name for the set of three, because the commands stay registered after Destroy and
    // a second Create must not add them again.
    if (!FindCommand("grapher_activateGraph")) {
        RegisterCommand("grapher_activateGraph", ActivateCommand);
        RegisterCommand("grapher_deactivateGraph", DeactivateCommand, DeactivateComplete);
        RegisterCommand("grapher_dumpGraphs", DumpCommand);
    }
    // Comes after g_grapher is set and turns on the graphs saved by an earlier session.
    g_grapher->LoadSettings();
    return g_grapher;
}

void Grapher::Destroy()
{
    delete g_grapher;
    g_grapher = nullptr;
}

const char* Grapher::Name(int graph)
{
    return graph >= 0 && graph < kGraphCount ? kGraphs[graph].name : "";
}

// An index out of range gives 0, as Name gives empty text, so callers need no check of their own.
uint32_t Grapher::Colour(int graph)
{
    return graph >= 0 && graph < kGraphCount ? kGraphs[graph].colour : 0;
}

int Grapher::Find(const char* name)
{
    for (int i = 0; name && i < kGraphCount; ++i)
        if (std::strcmp(kGraphs[i].name, name) == 0)
            return i;
    return -1;
}

bool Grapher::Activate(int graph, int bar)
{
    if (graph < 0 || graph >= kGraphCount)
        return false;
    graphs_[graph].active = true;
    graphs_[graph].bar = uint16_t(bar);
    SaveSettings();
    return true;
}

// Returns false for a graph that is already off, and then leaves the saved settings alone.
bool Grapher::Deactivate(int graph)
{
    if (graph < 0 || graph >= kGraphCount || !graphs_[graph].active)
        return false;
    graphs_[graph].active = false;
    SaveSettings();
    return true;
}

// Writes index and bar in pairs: graph 1 on bar 0 and graph 4 on bar 2 give "1 0 4 2 ".
// LoadSettings relies on this order.
void Grapher::SaveSettings()
{
    std::string text;
    char pair[32];
    for (int i = 0; i < 8; ++i)
        if (graphs_[i].active) {
            std::snprintf(pair, sizeof pair, "%d %d ", i, int(graphs_[i].bar));
            text += pair;
        }
    cvars::grapher_settings.SetString(text.c_str());
}

void Grapher::LoadSettings()
{
    const char* p = cvars::grapher_settings.GetString();
    // For "1 0 4 2 " the loop takes two pairs, then finds no number in the trailing space and
    // stops. An index without a bar also ends the reading, with the earlier pairs kept.
    while (p && *p) {
        char* end = nullptr;
        const double first = std::strtod(p, &end);
        if (end == p)
            break;
        p = end;
        const double second = std::strtod(p, &end);
        if (end == p)
            break;
        p = end;
        // A pair whose index is fractional or outside 0 to 11 is skipped, and reading goes on with
        // the next one. Graphs are only switched on here, never off.
        if (first >= 0.0 && first < 12.0 && first == double(int(first)))
            graphs_[int(first)].active = true, graphs_[int(first)].bar = uint16_t(int(second));
    }
}

void Grapher::StartDump(const char* path, int frames)
{
    dumpPath_ = path ? path : "";
    dumpFrames_ = frames;
    dumpRecorded_ = 0;
    dumpActive_ = 0;
    // The number of columns is fixed at this moment, since the buffer is laid out by it until the
    // dump ends.
    for (const GraphState& g : graphs_)
        dumpActive_ += g.active ? 1 : 0;
    if (dumpActive_ == 0)
        return;
    // Gives up the old storage before the new buffer is made, so two large buffers need not exist
    // together. 1000 frames of 3 graphs take 3000 floats.
    dumpBuffer_.clear();
    dumpBuffer_.shrink_to_fit();
    dumpBuffer_.assign(size_t(frames) * size_t(dumpActive_), 0.0f);
    dumping_ = true;
}

// Keeps only the latest value before the next Sample. The value is not cleared afterwards, so a
// graph that is no longer fed continues as a flat line.
void Grapher::Feed(int graph, float value)
{
    if (graph >= 0 && graph < kGraphCount)
        graphs_[graph].pending = value;
}

void Grapher::Sample(float frameDelta, float fps, float worldSpeed)
{
    // These three overwrite anything fed to the same graphs. The frame time is stored in
    // milliseconds, so 0.016 seconds becomes 16.
    graphs_[kFrameTime].pending = frameDelta * 1000.0f;
    graphs_[kFps].pending = fps;
    graphs_[kWorldSpeed].pending = worldSpeed;
    // Moved before the writing, so head_ is the newest sample once this call ends and the slot
    // after it is the oldest. Inactive graphs are recorded too and show their past as soon as they
    // are switched on.
    head_ = (head_ + 1) % kHistory;
    int column = 0;
    for (GraphState& g : graphs_) {
        g.history[head_] = g.pending;
        // Values lie row by row: with 3 columns, row 2 and column 1 go to index 7. The test
        // against dumpActive_ keeps a graph switched on during the dump from writing past its row.
        if (dumping_ && g.active && column < dumpActive_)
            dumpBuffer_[size_t(dumpRecorded_) * size_t(dumpActive_) + size_t(column++)] = g.pending;
    }
    // The increment comes first, so dumpRecorded_ already counts the row just filled when
    // WriteDump uses it as the number of lines.
    if (dumping_ && ++dumpRecorded_ >= dumpFrames_) {
        WriteDump();
        dumping_ = false;
        dumpBuffer_.clear();
        dumpBuffer_.shrink_to_fit();
    }
}

void Grapher::WriteDump()
{
    FileHandle file;
    FileServer::OpenFile(dumpPath_.CStr(), file, kStreamWrite);
    // On failure only the error is logged; Sample drops the recorded data either way, so the dump
    // has to be started again.
    if (!file.IsOpen()) {
        VK2_ERROR("grapher_dumpGraphs: cannot write '%s'", dumpPath_.CStr());
        return;
    }
    std::string line;
    char value[32];
    for (int f = 0; f < dumpRecorded_; ++f) {
        line.clear();
        for (int c = 0; c < dumpActive_; ++c) {
            // The space goes before every value but the first, so a line has none at either end.
            // There is no heading line; columns follow the order of kGraphs.
            std::snprintf(value, sizeof value, c ? " %f" : "%f", dumpBuffer_[size_t(f) * size_t(dumpActive_) + size_t(c)]);
            line += value;
        }
        line += '\n';
        file.WriteString(line.c_str());
    }
}

void Grapher::Draw()
{
    if (!cvars::grapher_enable.GetBool())
        return;
    // The graphs' box: grapher_width and grapher_height of the room below
    // the status line (at most all of it), centred there.
    const float screenW = float(cvars::r_width.GetInt()), screenH = float(cvars::r_height.GetInt());
    // Leaves 20 pixels of the width and 10 at the bottom free. At 1920 by 1080 with a top of 40
    // the room is 1900 by 1030; half of each gives a box of 950 by 515 at x 485 and y 297.5.
    const float roomTop = StatsPagesTop(), roomW = screenW - 20.0f, roomH = screenH - 10.0f - roomTop;
    if (roomW <= 0.0f || roomH <= 0.0f)
        return;
    const float w = roomW * std::clamp(cvars::grapher_width.GetFloat(), 0.05f, 1.0f);
    const float h = roomH * std::clamp(cvars::grapher_height.GetFloat(), 0.05f, 1.0f);
    const float x0 = (screenW - w) * 0.5f;
    const float top = roomTop + (roomH - h) * 0.5f, bottom = top + h;
    const float scale = cvars::grapher_scaleLegend.GetFloat();
    rend::DrawRect2D(Vec2(x0, top), Vec2(x0 + w, bottom), 2, 0.5f, 0xFF000000u);
    const Vec2 box[4] = {Vec2(x0, top), Vec2(x0 + w, top), Vec2(x0 + w, bottom), Vec2(x0, bottom)};
    rend::DrawPolyline2D(box, 4, true, 0xFF808080u);
    rend::DrawLine2D(Vec2(x0, (top + bottom) * 0.5f), Vec2(x0 + w, (top + bottom) * 0.5f), 0xFF404040u);
    Vec2 points[kHistory];
    for (int i = 0; i < kGraphCount; ++i) {
        const GraphState& g = graphs_[i];
        if (!g.active)
            continue;
        for (int k = 0; k < kHistory; ++k) {
            // Starts one past head_, the oldest sample, and ends on head_ itself, so time runs
            // from left to right with the newest value at the right edge.
            const float v = g.history[(head_ + 1 + k) % kHistory];
            // With a scale of 50 a value of 25 reaches half the height and 80 stops at the top. A
            // scale of 0 or less would make the division meaningless, so the line then lies on the
            // bottom; the next line holds negative values there too.
            const float y = scale > 0.0f ? std::min(v / scale, 1.0f) : 0.0f;
            points[k] = Vec2(x0 + w * float(k) / float(kHistory - 1), bottom - h * (y < 0.0f ? 0.0f : y));
        }
        rend::DrawPolyline2D(points, kHistory, false, kGraphs[i].colour);
    }
    // The scale at the left edge (a value at the top is grapher_scaleLegend
    // or more) and the active graphs' names in their colours at the right.
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = 0xFFFFFFFFu;
    DebugText::Printf(x0 + 4.0f, top + 3.0f, "%g", double(scale));
    // Half the scale, placed just under the middle line drawn earlier.
    DebugText::Printf(x0 + 4.0f, (top + bottom) * 0.5f + 3.0f, "%g", double(scale) * 0.5);
    DebugText::Printf(x0 + 4.0f, bottom - 13.0f, "0");
    float legendY = top + 3.0f;
    for (int i = 0; i < kGraphCount; ++i) {
        if (!graphs_[i].active)
            continue;
        const float chars = float(std::strlen(kGraphs[i].name));
        DebugText::TextColour() = kGraphs[i].colour | 0xFF000000u;
        // Aligned to the right by the text's length: "Fps" at 8 pixels a character starts 28
        // pixels from the box's edge.
        DebugText::Printf(x0 + w - 4.0f - chars * DebugText::CharWidth(), legendY, "%s", kGraphs[i].name);
        // Advances only for graphs that were listed, so inactive ones leave no gaps.
        legendY += 10.0f;
    }
    DebugText::Flush();
}

}  // namespace vk2
