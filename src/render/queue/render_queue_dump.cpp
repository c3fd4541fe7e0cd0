#include "render/queue/render_queue_dump.h"

#include <cstdarg>
#include <cstdio>

#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "render/material/material_instance.h"
#include "render/queue/render_queue.h"

namespace vk2::rend {

namespace {

#ifdef NDEBUG
constexpr const char* kBuildConfiguration = "Release";
#else
constexpr const char* kBuildConfiguration = "Debug";
#endif

void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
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
    const std::string head = "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-\n";
    const std::string equals = std::string(145, '=') + "\n";
    const std::string dashes = std::string(145, '-') + "\n";
    std::string out = head + "-==\n" + "-== Log category  : Render queue dumping\n";
    Appendf(out, "-== Build         :  %s %s %s\n", kBuildConfiguration, __DATE__, __TIME__);
    out += "-==\n" + head + "\n" + equals;
    out += "       Sort key (G|T|Ml|Mh)         Dist    Geometry name                    Material name               "
           "Technique name\n";
    out += equals;
    uint32_t total = 0;
    const uint16_t* indices = RenderQueueIndices();
    for (int p = 0; p < kRenderPassCount; ++p) {
        for (uint32_t s = 0; s < RenderPassSubQueues(p); ++s) {
            uint32_t w = RenderPassWindow(p) + s;
            uint32_t b = RenderQueueWindowBegin(w), e = RenderQueueWindowEnd(w);
            if (b == e) continue;
            Appendf(out, "Pass - %s; subpass - %d \n", RenderPassName(p), int(s));
            out += dashes;
            for (uint32_t i = b; i < e; ++i) {
                uint16_t r = indices[i];
                const DrawSortKey& k = RenderQueueKey(r);
                const DrawRecord& rec = RenderQueueRecord(r);
                const char* patternName = rec.instance && rec.instance->pattern ? rec.instance->pattern->name.CStr() : "";
                Appendf(out, "%08x-%08x-%08x%08x ", k.g, k.t, k.mh, k.ml);
                Appendf(out, "%05.2f %-32s %-32s %-32s\n", double(RenderQueueDistance(r)), "", patternName, "");
            }
            out += dashes;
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
    std::string text = FormatRenderQueueDump();
    FileHandle file;
    FileServer::OpenFile(fileName, file, 1);
    if (!file.IsOpen()) {
        VK2_ERROR("Can't create render queue dump file '%s'", fileName);
        return false;
    }
    bool ok = file.Write(text.data(), uint32_t(text.size())) == text.size() && file.Flush();
    file.Close();
    if (!ok) {
        // A full or failing disk leaves a cut file: never report it complete.
        VK2_ERROR("Can't write render queue dump file '%s'", fileName);
        ConsolePrintf("^1Render queue dump to '%s' failed", fileName);
        return false;
    }
    ConsolePrintf("Dump complete");
    return true;
}

}  // namespace vk2::rend
