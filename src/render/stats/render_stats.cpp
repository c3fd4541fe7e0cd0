#include "render/stats/render_stats.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/text/fixed_string.h"
#include "core/text/path.h"
#include "core/text/text_parse.h"
#include "platform/os/local_time.h"
#include "render/material/material_manager.h"
#include "render/queue/render_queue.h"
#include "render/stats/render_report.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"

namespace vk2::rend {

namespace {

constexpr int kKinds = 9;
constexpr int32_t kMsgRenderSync = 125;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

void WaitForRenderJob()
{
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{kMsgRenderSync, 0, 0});
}

const char* MipText(uint32_t loadFlags)
{
    switch (loadFlags & 3u) {
        case 0: return "None";
        case 1: return "Point";
        default: return "Trilinear";
    }
}

// The listed maps with a device texture, by kind.
std::vector<const TexMap*> Buckets(std::vector<const TexMap*> (&out)[kKinds])
{
    std::vector<const TexMap*> all;
    for (int i = 0; i < TexMapCount(); ++i) {
        const TexMap* map = TexMapAt(i);
        if (map && map->texture != plat::kNoGpuHandle && map->kind < uint32_t(kKinds)) {
            out[map->kind].push_back(map);
            all.push_back(map);
        }
    }
    return all;
}

uint64_t SizeOf(const std::vector<const TexMap*>& maps)
{
    uint64_t total = 0;
    for (const TexMap* map : maps)
        total += GetTexMapMemorySize(map);
    return total;
}

PathString g_pendingDump;
bool g_dumpPending = false;

// The default file name of a dump: "<prefix>-MM.DD-hh.mm.log", the month
// counted from 0.
template <const char* Prefix>
void CompleteDumpName(const CommandArgs& typed, CompletionList& list)
{
    plat::CalendarTime t;
    if (!plat::CurrentLocalTime(&t))
        t = plat::CalendarTime{0, 1, 0, 0, 0, 0};
    list.AddFormatted("%s %s-%02d.%02d-%02d.%02d.log", typed[0], Prefix, t.month - 1, t.day, t.hour, t.minute);
}
constexpr char kTexStats[] = "texStats";
constexpr char kVbStats[] = "vbStats";
constexpr char kIbStats[] = "ibStats";
constexpr char kRenderQueue[] = "renderQueue";

bool DumpNameUsable(const char* command, const char* name)
{
    if (PathIsSafeName(name))
        return true;
    VK2_ERROR("%s: refused file name '%s'", command, name);
    return false;
}

void CmdShowTexturesStats(const CommandArgs&)
{
    WaitForRenderJob();
    ShowTexturesStats();
}

void CmdDumpTexturesStats(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /DumpTexturesStats <filename>\n");
        return;
    }
    if (!DumpNameUsable(args[0], args[1]))
        return;
    WaitForRenderJob();
    WriteReportFile(args[1], FormatTexturesStats(), "texture report");
}

// The buffer reports need the buffers manager's lists, which this build
// does not keep.
template <bool Vertex>
void CmdDumpBufferStats(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf(Vertex ? "Usage: /DumpVbStats <filename>\n" : "Usage: /DumpIbStats <filename>\n");
        return;
    }
    VK2_ERROR("%s: buffer reports are not available in this build", args[0]);
}

void CmdDumpRenderQueue(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /DumpRenderQueue <filename>\n");
        return;
    }
    if (DumpNameUsable(args[0], args[1]))
        RequestRenderQueueDumpFromConsole(args[1]);
}

void CmdReloadMaterials(const CommandArgs& args)
{
    WaitForRenderJob();
    if (MaterialManager* materials = GetMaterialManager())
        materials->RequestReload(args.Count() > 1 && StrToBool(args[1]));
}

void CmdReloadTextures(const CommandArgs&)
{
    WaitForRenderJob();
    FileServer::Remount();
    const int count = RecreateDefaultPoolTextures();
    if (count == 0)
        ConsolePrintf("Nothing to reload");
    else
        ConsolePrintf("Reloaded %d textures", count);
}

void CmdRecalcSortKeys(const CommandArgs&)
{
    WaitForRenderJob();
    RecalcSortKeys();
}

void CmdShowTexturesMips(const CommandArgs&)
{
    WaitForRenderJob();
    ShowTextureMips();
}

}  // namespace

const char* GetTexMapKindName(uint32_t kind)
{
    switch (kind) {
        case 0: return "2D textures";
        case 1: return "2D dynamic textures";
        case 2: return "2D render target textures";
        case 4: return "Cube maps";
        case 5: return "Dynamic cube maps";
        case 6: return "Cube map render targets";
        case 7: return "Volume textures";
        case 8: return "Dynamic volume textures";
        default: return "What is that???";
    }
}

std::string FormatReportSize(uint64_t bytes)
{
    return Format("%llu (%.2f Kb / %.2f Mb)", static_cast<unsigned long long>(bytes), double(bytes) / 1024.0,
                  double(bytes) / 1048576.0);
}

std::string FormatTexMapStatsLine(const TexMap* map, uint64_t* total)
{
    const uint32_t bytes = GetTexMapMemorySize(map);
    if (total)
        *total += bytes;
    const std::string resolution = Format("%ux%u", map->desc.width, map->desc.height);
    const std::string size = Format("%8u (%5.2f Kb)", bytes, double(bytes) / 1024.0);
    return Format("%10s    %9s    %22s    %9s    %s\n", GetFormatName(map->desc.format), resolution.c_str(),
                  size.c_str(), MipText(map->loadFlags), map->name.CStr());
}

std::string FormatVolumeTexMapStatsLine(const TexMap* map, uint64_t* total)
{
    const uint32_t bytes = GetTexMapMemorySize(map);
    if (total)
        *total += bytes;
    const std::string resolution = Format("%ux%ux%u", map->desc.width, map->desc.height, map->desc.depth);
    const std::string size = Format("%8u (%5.2f Kb)", bytes, double(bytes) / 1024.0);
    return Format("%10s    %12s    %22s    %s\n", GetFormatName(map->desc.format), resolution.c_str(), size.c_str(),
                  map->name.CStr());
}

void ShowTexturesStats()
{
    std::vector<const TexMap*> buckets[kKinds];
    const uint64_t total = SizeOf(Buckets(buckets));
    for (int kind = 0; kind < kKinds; ++kind)
        ConsolePrintf("^2%-25s ^7( %d entries ): ^3%40s", GetTexMapKindName(uint32_t(kind)), int(buckets[kind].size()),
                      FormatReportSize(SizeOf(buckets[kind])).c_str());
    ConsolePrintf("^6%s\n", std::string(98, '=').c_str());
    ConsolePrintf("^6Total ApproxSize for all textures: %s\n", FormatReportSize(total).c_str());
}

std::string FormatTexturesStats()
{
    std::vector<const TexMap*> buckets[kKinds];
    Buckets(buckets);
    std::string out = ReportBanner("Loaded textures info");
    out += "** General stats **\n";
    out += Format("2D textures: %d\nDynamic 2D textures: %d\n2D render targets: %d\nCube maps: %d\n"
                  "Dynamic cube maps: %d\nCube map render targets: %d\nVolume textures: %d\n"
                  "Dynamic volume textures: %d\n\n",
                  int(buckets[0].size()), int(buckets[1].size()), int(buckets[2].size()), int(buckets[4].size()),
                  int(buckets[5].size()), int(buckets[6].size()), int(buckets[7].size()), int(buckets[8].size()));
    const std::string dashes = std::string(98, '-') + "\n";
    uint64_t all = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
        const bool volume = kind == 7 || kind == 8;
        std::vector<const TexMap*>& maps = buckets[kind];
        std::stable_sort(maps.begin(), maps.end(), [volume](const TexMap* a, const TexMap* b) {
            if (a->desc.format != b->desc.format)
                return a->desc.format < b->desc.format;
            const uint64_t sa = uint64_t(a->desc.width) * a->desc.height * (volume ? a->desc.depth : 1);
            const uint64_t sb = uint64_t(b->desc.width) * b->desc.height * (volume ? b->desc.depth : 1);
            return sa < sb;
        });
        out += Format("** %s ( %d entries ) **\n", GetTexMapKindName(uint32_t(kind)), int(maps.size()));
        out += volume ? "   Format       Resolution              ApproxSize          File\n"
                      : "   Format       Resolution           ApproxSize          Mips     File\n";
        out += dashes;
        uint64_t total = 0;
        if (maps.empty())
            out += "nothing\n";
        for (const TexMap* map : maps)
            out += volume ? FormatVolumeTexMapStatsLine(map, &total) : FormatTexMapStatsLine(map, &total);
        out += dashes;
        out += Format("Total ApproxSize for %s: %s\n\n", GetTexMapKindName(uint32_t(kind)),
                      FormatReportSize(total).c_str());
        all += total;
    }
    out += std::string(98, '=') + "\n\n\n";
    out += Format("Total ApproxSize for all textures: %s\n\n\n", FormatReportSize(all).c_str());
    return out;
}

void RequestRenderQueueDumpFromConsole(const char* fileName)
{
    g_pendingDump = fileName ? fileName : "";
    g_dumpPending = true;
}

void HandOverRenderQueueDump()
{
    if (!g_dumpPending)
        return;
    g_dumpPending = false;
    RequestRenderQueueDump(g_pendingDump.CStr());
}

void RegisterRenderStatsCommands()
{
    if (FindCommand("r_showTexturesStats"))
        return;
    RegisterCommand("r_showTexturesStats", CmdShowTexturesStats);
    RegisterCommand("r_dumpTexturesStats", CmdDumpTexturesStats, CompleteDumpName<kTexStats>);
    RegisterCommand("r_dumpVbStats", CmdDumpBufferStats<true>, CompleteDumpName<kVbStats>);
    RegisterCommand("r_dumpIbStats", CmdDumpBufferStats<false>, CompleteDumpName<kIbStats>);
    RegisterCommand("r_dumpRenderQueue", CmdDumpRenderQueue, CompleteDumpName<kRenderQueue>);
    RegisterCommand("r_reloadMaterials", CmdReloadMaterials);
    RegisterCommand("r_reloadTextures", CmdReloadTextures);
    RegisterCommand("r_recalcSortKeys", CmdRecalcSortKeys);
    RegisterCommand("r_showTexturesMips", CmdShowTexturesMips);
}

}  // namespace vk2::rend
