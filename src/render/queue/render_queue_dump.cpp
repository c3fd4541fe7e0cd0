/*
 * Turns the queued draws into a text table, pass by pass, and hands the text to the report writer.
 * It only reads the queue, so rows follow the order the index array holds at the time of the call.
 * Once the windows are emptied, just the banner, the headings and a total of zero remain.
 */
#include "render/queue/render_queue_dump.h"

#include <cstdarg>
#include <cstdio>

#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "render/material/material_instance.h"
#include "render/queue/render_queue.h"
#include "render/stats/render_report.h"

namespace vk2::rend {

namespace {

void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One call adds at most 1023 characters; vsnprintf cuts off the rest, so a long row is built in
// several calls.
void Appendf(std::string& out, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

}  // namespace

std::string FormatRenderQueueDump() {
    const std::string equals = std::string(145, '=') + "\n";
    const std::string dashes = std::string(145, '-') + "\n";
    std::string out = ReportBanner("Render queue dumping") + equals;
    out += "       Sort key (G|T|Ml|Mh)         Dist    Geometry name                    Material name               "
           "Technique name\n";
    out += equals;
    uint32_t total = 0;
    const uint16_t* indices = RenderQueueIndices();
    for (int p = 0; p < kRenderPassCount; ++p) {
        for (uint32_t s = 0; s < RenderPassSubQueues(p); ++s) {
            // No set offset is added, so only windows of set 0 are listed.
            uint32_t w = RenderPassWindow(p) + s;
            uint32_t b = RenderQueueWindowBegin(w), e = RenderQueueWindowEnd(w);
            if (b == e) continue;
            Appendf(out, "Pass - %s; subpass - %d \n", RenderPassName(p), int(s));
            out += dashes;
            for (uint32_t i = b; i < e; ++i) {
                // The entry is a record number, and the same number selects the key, the record
                // and the distance.
                uint16_t r = indices[i];
                const DrawSortKey& k = RenderQueueKey(r);
                const DrawRecord& rec = RenderQueueRecord(r);
                const char* patternName = rec.instance && rec.instance->pattern ? rec.instance->pattern->name.CStr() : "";
                Appendf(out, "%08x-%08x-%08x%08x ", k.g, k.t, k.mh, k.ml);
                // The distance is zero-padded to five characters: 3.14159 prints as 03.14, while
                // 123.456 widens to 123.46.
                Appendf(out, "%05.2f %-32s %-32s %-32s\n", double(RenderQueueDistance(r)), "", patternName, "");
            }
            out += dashes;
            // The end is exclusive: a window from 64 to 67 holds 3 draws.
            Appendf(out, "Render objects in pass: %d\n", int(e - b));
            out += equals + "\n";
            total += e - b;
        }
    }
    out += "\n\n" + equals;
    Appendf(out, "Total render objects: %d\n", int(total));
    out += equals;
    return out;
}

bool WriteRenderQueueDump(const char* fileName) {
    return WriteReportFile(fileName, FormatRenderQueueDump(), "render queue dump");
}

}  // namespace vk2::rend
