/*
 * Gathers sizes and usage from the texture, geometry and buffer lists, turns them into console
 * lines or report files, and registers the console commands behind them. The commands that read or
 * change render data first send a sync message on the bus; the report commands then build the
 * whole text in memory and pass it to WriteReportFile. The render queue dump goes another way: its
 * command only stores a name and a flag in file-level state, and HandOverRenderQueueDump passes
 * them to the queue later.
 */
#include "render/stats/render_stats.h"

#include "core/text/string_util.h"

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
#include "render/geometry/buffers_manager.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_manager.h"
#include "render/queue/render_queue.h"
#include "render/stats/render_report.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"

namespace vk2::rend {

namespace {

// Kinds run from 0 to 8 and index the bucket arrays directly. Kind 3 has no name in
// GetTexMapKindName but still owns a bucket.
constexpr int kKinds = 9;
constexpr int32_t kMsgRenderSync = 125;


// Commands call this before they touch the texture, geometry or buffer lists, so it has to stay
// ahead of any such read. With no message bus it returns at once.
void WaitForRenderJob()
{
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{kMsgRenderSync, 0, 0});
}

// Only the low two bits of the load flags count, and 2 and 3 both give "Trilinear". Flags of 5
// leave 1, which is "Point".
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
    // Holds the same maps as all the buckets together, in list order. The buckets are only
    // appended to, so the caller must pass them in empty.
    std::vector<const TexMap*> all;
    for (int i = 0; i < TexMapCount(); ++i) {
        const TexMap* map = TexMapAt(i);
        // The kind test guards the index into the caller's array. A map of kind 9 or above is left
        // out of the returned list too, so the totals and the buckets agree.
        if (map && map->texture != plat::kNoGpuHandle && map->kind < uint32_t(kKinds)) {
            out[map->kind].push_back(map);
            all.push_back(map);
        }
    }
    return all;
}

// Adds in 64 bits, because the sizes are handled elsewhere as 32-bit values and the sum of many
// maps can pass 4 GB.
uint64_t SizeOf(const std::vector<const TexMap*>& maps)
{
    uint64_t total = 0;
    for (const TexMap* map : maps)
        total += GetTexMapMemorySize(map);
    return total;
}

// A single slot: a second request before the hand-over replaces the first name.
PathString g_pendingDump;
// Kept apart from the name, so a request with an empty name still counts as pending.
bool g_dumpPending = false;

// The default file name of a dump: "<prefix>-MM.DD-hh.mm.log", the month
// counted from 0.
template <const char* Prefix>
void CompleteDumpName(const CommandArgs& typed, CompletionList& list)
{
    plat::CalendarTime t;
    // If the local time can't be read, fixed fields stand in and a name is still offered.
    if (!plat::CurrentLocalTime(&t))
        t = plat::CalendarTime{0, 1, 0, 0, 0, 0};
    // The suggestion repeats the command in front of the name. With a month field of 3, day 7 and
    // 14:05, the texture dump gets "texStats-02.07-14.05.log".
    list.AddFormatted("%s %s-%02d.%02d-%02d.%02d.log", typed[0], Prefix, t.month - 1, t.day, t.hour, t.minute);
}
// Named arrays, because a string literal can't be a template argument; CompleteDumpName takes them
// as its Prefix.
constexpr char kTexStats[] = "texStats";
constexpr char kVbStats[] = "vbStats";
constexpr char kIbStats[] = "ibStats";
constexpr char kRenderQueue[] = "renderQueue";

// The dump commands pass the typed name through here before anything is written or queued. A name
// that PathIsSafeName turns down is logged together with the command, and the dump is dropped.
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
    // The count includes the command itself, so 2 means exactly one file name.
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /DumpTexturesStats <filename>\n");
        return;
    }
    if (!DumpNameUsable(args[0], args[1]))
        return;
    WaitForRenderJob();
    WriteReportFile(args[1], FormatTexturesStats(), "texture report");
}

// Every listed geometry, for the vertex report's stream names.
std::vector<const Geometry*> ListedGeometries()
{
    // Null slots are skipped here, so RowStream can use each pointer without a test.
    std::vector<const Geometry*> out;
    for (int i = 0; i < GeometryCount(); ++i)
        if (const Geometry* g = GeometryAt(i))
            out.push_back(g);
    return out;
}

// One body serves both buffer commands; the template flag picks the usage line, the formatter and
// the name used in error messages.
template <bool Vertex>
void CmdDumpBufferStats(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf(Vertex ? "Usage: /DumpVbStats <filename>\n" : "Usage: /DumpIbStats <filename>\n");
        return;
    }
    if (!DumpNameUsable(args[0], args[1]))
        return;
    WaitForRenderJob();
    const BuffersManager* manager = GetBuffersManager();
    // The formatters take the manager by reference, so a null one has to be caught here.
    if (!manager) {
        VK2_ERROR("%s: no render device, no buffers to report", args[0]);
        return;
    }
    if (Vertex)
        WriteReportFile(args[1], FormatVertexBuffersStats(*manager, ListedGeometries()), "vertex-buffer report");
    else
        WriteReportFile(args[1], FormatIndexBuffersStats(*manager), "index-buffer report");
}

// The rows of a buffer in chain order, with their ids.
template <class Fn>
void ForEachRow(const BuffersManager& m, const BufferObject& buffer, Fn fn)
{
    // Caps the walk at the size of the row table, so a chain that loops back on itself ends
    // instead of hanging the console. An id without a row ends it as well.
    int guard = 0;
    for (uint16_t id = buffer.firstRow; id != kNoRow && guard < int(kRowTableSize); ++guard) {
        const BufferRow* row = m.Row(id);
        if (!row)
            break;
        fn(id, *row);
        // Read after the callback has run, so the callback must leave the chain as it is.
        id = row->next;
    }
}

int CountRows(const BuffersManager& m, const BufferObject& buffer)
{
    int n = 0;
    ForEachRow(m, buffer, [&](uint16_t, const BufferRow&) { ++n; });
    return n;
}

// The unused share of all bytes: 300 used and 100 unused give 25.0. When both are zero the result
// is 0, which avoids dividing by zero.
double WastePercent(uint64_t used, uint64_t unused)
{
    return used + unused ? double(unused) / double(used + unused) * 100.0 : 0.0;
}

// The stream of the first geometry drawing from the row, and its type name;
// -1 and "UNK" when none does.
std::pair<int, std::string> RowStream(const std::vector<const Geometry*>& geometries, uint16_t row)
{
    // A linear search over geometries and streams, repeated for each used row of a report. The
    // first match in list order wins, so a row shared by several geometries names only one stream
    // and type.
    for (const Geometry* g : geometries)
        for (int s = 0; s < kVertexStreams; ++s)
            if (g->vertexRows[s] == row)
                return {s, GetVertexType(GetGeometryStreamFormat(g->vertexType, s)).name};
    return {-1, "UNK"};
}

void CmdDumpRenderQueue(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /DumpRenderQueue <filename>\n");
        return;
    }
    // There is no sync here, since the command only stores the name; the queue gets it at the
    // hand-over.
    if (DumpNameUsable(args[0], args[1]))
        RequestRenderQueueDumpFromConsole(args[1]);
}

void CmdReloadMaterials(const CommandArgs& args)
{
    WaitForRenderJob();
    // The argument is optional: without one the request carries false, and args[1] is not read.
    if (MaterialManager* materials = GetMaterialManager())
        materials->RequestReload(args.Count() > 1 && StrToBool(args[1]));
}

void CmdReloadTextures(const CommandArgs&)
{
    WaitForRenderJob();
    // The remount comes before the recreation, so whatever that step reads through the file server
    // comes from the fresh mounts.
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

// Kind 3 falls to the default text. The listings loop over all nine kinds, so both of them show
// that text as a row or section of its own.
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

// 1536 bytes give "1536 (1.50 Kb / 0.00 Mb)". The cast makes the argument match %llu on platforms
// where uint64_t is another type.
std::string FormatReportSize(uint64_t bytes)
{
    return StrFormat("%llu (%.2f Kb / %.2f Mb)", static_cast<unsigned long long>(bytes), double(bytes) / 1024.0,
                  double(bytes) / 1048576.0);
}

std::string FormatTexMapStatsLine(const TexMap* map, uint64_t* total)
{
    const uint32_t bytes = GetTexMapMemorySize(map);
    // A null total is allowed, for a caller that wants just the line.
    if (total)
        *total += bytes;
    // Resolution and size are made into strings first, so each can be padded as one column. The
    // widths are minimums: "16384x16384" has 11 characters and pushes the rest of its line to the
    // right.
    const std::string resolution = StrFormat("%ux%u", map->desc.width, map->desc.height);
    const std::string size = StrFormat("%8u (%5.2f Kb)", bytes, double(bytes) / 1024.0);
    return StrFormat("%10s    %9s    %22s    %9s    %s\n", GetFormatName(map->desc.format), resolution.c_str(),
                  size.c_str(), MipText(map->loadFlags), map->name.CStr());
}

// The depth joins the resolution and the mip column is dropped, which matches the table heading
// that FormatTexturesStats prints for kinds 7 and 8. A change to these widths needs the same
// change there.
std::string FormatVolumeTexMapStatsLine(const TexMap* map, uint64_t* total)
{
    const uint32_t bytes = GetTexMapMemorySize(map);
    if (total)
        *total += bytes;
    const std::string resolution = StrFormat("%ux%ux%u", map->desc.width, map->desc.height, map->desc.depth);
    const std::string size = StrFormat("%8u (%5.2f Kb)", bytes, double(bytes) / 1024.0);
    return StrFormat("%10s    %12s    %22s    %s\n", GetFormatName(map->desc.format), resolution.c_str(), size.c_str(),
                  map->name.CStr());
}

void ShowTexturesStats()
{
    std::vector<const TexMap*> buckets[kKinds];
    // Buckets fills the array as a side effect, and the list it returns is summed for the grand
    // total, so this line must run before the loop below.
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
    // The returned list isn't needed here, because the grand total is added up from the sections.
    Buckets(buckets);
    std::string out = ReportBanner("Loaded textures info");
    out += "** General stats **\n";
    // Index 3 is passed over in this summary, while the loop below still prints a section for it
    // and adds its bytes to the total.
    out += StrFormat("2D textures: %d\nDynamic 2D textures: %d\n2D render targets: %d\nCube maps: %d\n"
                  "Dynamic cube maps: %d\nCube map render targets: %d\nVolume textures: %d\n"
                  "Dynamic volume textures: %d\n\n",
                  int(buckets[0].size()), int(buckets[1].size()), int(buckets[2].size()), int(buckets[4].size()),
                  int(buckets[5].size()), int(buckets[6].size()), int(buckets[7].size()), int(buckets[8].size()));
    const std::string dashes = std::string(98, '-') + "\n";
    uint64_t all = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
        const bool volume = kind == 7 || kind == 8;
        std::vector<const TexMap*>& maps = buckets[kind];
        // Orders by format number, then by texel count with the smallest first: 256x256 (65536
        // texels) comes before 512x512 (262144) of the same format. Depth counts only for volume
        // kinds. The first factor is widened to 64 bits, so the product isn't cut to 32. Maps that
        // compare equal keep their list order.
        std::stable_sort(maps.begin(), maps.end(), [volume](const TexMap* a, const TexMap* b) {
            if (a->desc.format != b->desc.format)
                return a->desc.format < b->desc.format;
            const uint64_t sa = uint64_t(a->desc.width) * a->desc.height * (volume ? a->desc.depth : 1);
            const uint64_t sb = uint64_t(b->desc.width) * b->desc.height * (volume ? b->desc.depth : 1);
            return sa < sb;
        });
        out += StrFormat("** %s ( %d entries ) **\n", GetTexMapKindName(uint32_t(kind)), int(maps.size()));
        out += volume ? "   Format       Resolution              ApproxSize          File\n"
                      : "   Format       Resolution           ApproxSize          Mips     File\n";
        out += dashes;
        uint64_t total = 0;
        if (maps.empty())
            out += "nothing\n";
        // The line formatters add each map's size to the section total as they print it, so the
        // total is complete only after this loop.
        for (const TexMap* map : maps)
            out += volume ? FormatVolumeTexMapStatsLine(map, &total) : FormatTexMapStatsLine(map, &total);
        out += dashes;
        out += StrFormat("Total ApproxSize for %s: %s\n\n", GetTexMapKindName(uint32_t(kind)),
                      FormatReportSize(total).c_str());
        all += total;
    }
    out += std::string(98, '=') + "\n\n\n";
    out += StrFormat("Total ApproxSize for all textures: %s\n\n\n", FormatReportSize(all).c_str());
    return out;
}

std::string FormatBufferReportSize(uint64_t bytes)
{
    return StrFormat("%12llu b (%7.2f Kb / %5.2f Mb)", static_cast<unsigned long long>(bytes), double(bytes) / 1024.0,
                  double(bytes) / 1048576.0);
}

std::string FormatVertexBuffersStats(const BuffersManager& m, const std::vector<const Geometry*>& geometries)
{
    // Null slots are dropped from both lists, but the count line below takes the manager's full
    // list size, so it can be larger than static plus dynamic.
    std::vector<const DynamicVb*> statics, dynamics;
    for (const DynamicVb* vb : m.VertexBuffers())
        if (vb)
            (vb->dynamic ? dynamics : statics).push_back(vb);
    std::string out = ReportBanner("Existing vertex buffers info");
    out += "** General stats **\n";
    out += StrFormat("Vertex Buffers count: %d\n\tincuding:\n", int(m.VertexBuffers().size()));
    out += StrFormat("\t\tstatic: %d\n\t\tdynamic: %d\n\n\n", int(statics.size()), int(dynamics.size()));
    // Compares the vertex size alone; the stable sort keeps buffers of equal vertex size in the
    // manager's order.
    auto bySize = [](const DynamicVb* a, const DynamicVb* b) { return a->vertexSize < b->vertexSize; };
    std::stable_sort(statics.begin(), statics.end(), bySize);
    std::stable_sort(dynamics.begin(), dynamics.end(), bySize);
    const std::string wide(96, '=');
    const std::string dashes = std::string(96, '-') + "\n";
    out += "======================STATIC VERTEX BUFFERS=======================\n";
    out += "==================================================================\n\n";
    uint64_t staticBytes = 0, usedAll = 0, unusedAll = 0, dynamicBytes = 0, rows = 0;
    for (const DynamicVb* vb : statics) {
        // Widened before multiplying, so the byte count of a large buffer isn't cut to 32 bits.
        const uint64_t bytes = uint64_t(vb->capacity) * vb->vertexSize;
        staticBytes += bytes;
        const int count = CountRows(m, *vb);
        rows += uint64_t(count);
        out += StrFormat("Static vb #%d: vertex size - %d, vertices - %d,\n\t\tsize - %s, batches - %d\n",
                      int(vb->listIndex), int(vb->vertexSize), int(vb->capacity),
                      FormatBufferReportSize(bytes).c_str(), count);
        out += dashes;
        out += " Bind  VertexType      Offset     NumVerts      Size,b            Used              Description\n";
        out += dashes;
        uint64_t used = 0, unused = 0;
        // A row with an owner is in use, and its id is looked up among the geometries; a free row
        // prints stream -1. The sums cover the rows in the chain, not the buffer's capacity. With
        // a vertex size of 32, an owned row of 300 vertices and a free one of 100 give 9600 used,
        // 3200 unused and a waste of 25.000%.
        ForEachRow(m, *vb, [&](uint16_t id, const BufferRow& row) {
            const uint64_t rowBytes = uint64_t(row.size) * vb->vertexSize;
            if (row.owner) {
                const auto [stream, type] = RowStream(geometries, id);
                out += StrFormat("%2d %11s        %5d       %5d       %8d    %12s  %24s\n", stream, type.c_str(),
                              int(row.offset), int(row.size), int(rowBytes), "true", "--");
                used += rowBytes;
            } else {
                out += StrFormat("%2d %11s        %5d       %5d       %8d    %12s\n", -1, "--", int(row.offset),
                              int(row.size), int(rowBytes), "false");
                unused += rowBytes;
            }
        });
        out += dashes;
        out += StrFormat("used %s, unused %s,\nwaste - %2.3f%%\n", FormatBufferReportSize(used).c_str(),
                      FormatBufferReportSize(unused).c_str(), WastePercent(used, unused));
        out += wide + "\n\n\n";
        // The summary's waste is worked out from these sums, not averaged over the buffers, so
        // large buffers weigh more.
        usedAll += used;
        unusedAll += unused;
    }
    out += "=================================DYNAMIC VERTEX BUFFERS=========================================\n";
    out += wide + "\n\n";
    for (const DynamicVb* vb : dynamics) {
        const uint64_t bytes = uint64_t(vb->capacity) * vb->vertexSize;
        dynamicBytes += bytes;
        rows += uint64_t(CountRows(m, *vb));
        // A dynamic buffer gets no row table: its first row alone decides the stream and vertex
        // type shown for the whole buffer. Its rows still count towards the overhead line.
        const auto [stream, type] = RowStream(geometries, vb->firstRow);
        out += StrFormat("Dynamic vb #%d: vertex size - %d, vertices - %d,\n\t\tsize - %s,\n\t\tstream bind - %d\n"
                      "\t\tvertex type - %s\n\t\tgeom name - %-16s\n",
                      int(vb->listIndex), int(vb->vertexSize), int(vb->capacity),
                      FormatBufferReportSize(bytes).c_str(), stream, type.c_str(), "--");
        out += wide + "\n\n\n";
    }
    out += "===========================================SUMMARY==============================================\n";
    out += wide + "\n\n";
    out += StrFormat("Static vb size - %50s\n", FormatBufferReportSize(staticBytes).c_str());
    out += StrFormat("\t  used - %50s\n\tunused - %50s\n\twasted -        %2.3f%%\n\n",
                  FormatBufferReportSize(usedAll).c_str(), FormatBufferReportSize(unusedAll).c_str(),
                  WastePercent(usedAll, unusedAll));
    out += StrFormat("Dynamic vb size - %50s\nTotal size -      %50s\n\n", FormatBufferReportSize(dynamicBytes).c_str(),
                  FormatBufferReportSize(staticBytes + dynamicBytes).c_str());
    // Charges 12 bytes for each chained row, static and dynamic alike, so 1000 rows show as 12000
    // bytes.
    out += StrFormat("BufferItems overhead   - %37s\n", FormatBufferReportSize(rows * 12).c_str());
    return out;
}

// Follows the vertex report's layout with two differences: buffers stay in the manager's order, as
// nothing is sorted, and no geometry is looked up, so rows carry no stream or type.
std::string FormatIndexBuffersStats(const BuffersManager& m)
{
    std::vector<const DynamicIb*> statics, dynamics;
    for (const DynamicIb* ib : m.IndexBuffers())
        if (ib)
            (ib->dynamic ? dynamics : statics).push_back(ib);
    std::string out = ReportBanner("Existing index buffers info");
    out += "** General stats **\n";
    out += StrFormat("Index Buffers count: %d\n\tincuding:\n", int(m.IndexBuffers().size()));
    out += StrFormat("\t\tstatic: %d\n\t\tdynamic: %d\n\n\n", int(statics.size()), int(dynamics.size()));
    const std::string wide(72, '=');
    const std::string dashes = std::string(72, '-') + "\n";
    out += "==========================STATIC INDEX BUFFERS==========================\n";
    out += wide + "\n\n";
    uint64_t staticBytes = 0, usedAll = 0, unusedAll = 0, dynamicBytes = 0, rows = 0;
    for (const DynamicIb* ib : statics) {
        // Each index is counted as 2 bytes, here and in the row sums below, so 30000 indices make
        // 60000 bytes.
        const uint64_t bytes = uint64_t(ib->capacity) * 2;
        staticBytes += bytes;
        const int count = CountRows(m, *ib);
        rows += uint64_t(count);
        out += StrFormat("Static ib #%d: indices - %d,\n\t\tsize - %s, batches - %d\n", int(ib->listIndex),
                      int(ib->capacity), FormatBufferReportSize(bytes).c_str(), count);
        out += dashes;
        out += "   Offset     NumIndices      Used                Description\n";
        out += dashes;
        uint64_t used = 0, unused = 0;
        ForEachRow(m, *ib, [&](uint16_t, const BufferRow& row) {
            if (row.owner) {
                out += StrFormat("    %5d       %5d  %12s  %24s\n", int(row.offset), int(row.size), "true", "--");
                used += uint64_t(row.size) * 2;
            } else {
                out += StrFormat("    %5d       %5d  %12s\n", int(row.offset), int(row.size), "false");
                unused += uint64_t(row.size) * 2;
            }
        });
        out += dashes;
        out += StrFormat("used %s, unused %s,\nwaste - %2.3f%%\n", FormatBufferReportSize(used).c_str(),
                      FormatBufferReportSize(unused).c_str(), WastePercent(used, unused));
        out += wide + "\n\n\n";
        usedAll += used;
        unusedAll += unused;
    }
    out += "======================DYNAMIC INDEX BUFFERS=============================\n";
    out += wide + "\n\n";
    for (const DynamicIb* ib : dynamics) {
        const uint64_t bytes = uint64_t(ib->capacity) * 2;
        dynamicBytes += bytes;
        rows += uint64_t(CountRows(m, *ib));
        out += StrFormat("Dynamic ib #%d: indices - %d,\n\t\tsize - %s,\n\t\tname - %-16s\n", int(ib->listIndex),
                      int(ib->capacity), FormatBufferReportSize(bytes).c_str(), "--");
        out += wide + "\n\n\n";
    }
    out += "=============================SUMMARY====================================\n";
    out += wide + "\n\n";
    out += StrFormat("Static ib size - %40s\n", FormatBufferReportSize(staticBytes).c_str());
    out += StrFormat("\t  used - %40s\n\tunused - %40s\n\twasted -        %2.3f%%\n\n",
                  FormatBufferReportSize(usedAll).c_str(), FormatBufferReportSize(unusedAll).c_str(),
                  WastePercent(usedAll, unusedAll));
    out += StrFormat("Dynamic ib size - %40s\nTotal size -      %40s\n\n", FormatBufferReportSize(dynamicBytes).c_str(),
                  FormatBufferReportSize(staticBytes + dynamicBytes).c_str());
    out += StrFormat("Batches overhead   - %37s\n", FormatBufferReportSize(rows * 12).c_str());
    return out;
}

void RequestRenderQueueDumpFromConsole(const char* fileName)
{
    // A null name is stored as an empty one.
    g_pendingDump = fileName ? fileName : "";
    g_dumpPending = true;
}

void HandOverRenderQueueDump()
{
    // Without a request this returns at once, so it can be called every frame.
    if (!g_dumpPending)
        return;
    // Cleared before the hand-over, so one request leads to one dump. The name keeps its old text
    // afterwards, as the flag alone marks a request.
    g_dumpPending = false;
    RequestRenderQueueDump(g_pendingDump.CStr());
}

void RegisterRenderStatsCommands()
{
    // This one command stands for the whole set: once it is found, nothing is registered again. It
    // therefore has to stay among the commands registered below.
    if (FindCommand("r_showTexturesStats"))
        return;
    RegisterCommand("r_showTexturesStats", CmdShowTexturesStats);
    // The four commands that take a file name also get a completion that suggests a time-stamped
    // one.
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
