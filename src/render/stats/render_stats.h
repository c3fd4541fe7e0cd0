#pragma once
// The render statistics and the render console commands: the loaded
// textures' overview on the console and their report file, the render
// queue dump, reloading materials and textures, renumbering sort keys and
// the textures coloured by mip level.
#include <cstdint>
#include <string>
#include <vector>

namespace vk2::rend {

struct TexMap;
struct Geometry;
class BuffersManager;

// The name of a texture kind ("What is that???" for one that is none).
const char* GetTexMapKindName(uint32_t kind);
// "%d (%.2f Kb / %.2f Mb)" of a byte count.
std::string FormatReportSize(uint64_t bytes);
// One report line of a 2D or cube map, and of a volume map; each adds the
// map's size to *total.
std::string FormatTexMapStatsLine(const TexMap* map, uint64_t* total);
std::string FormatVolumeTexMapStatsLine(const TexMap* map, uint64_t* total);

// The overview lines as the console gets them.
void ShowTexturesStats();
// The texture report's whole text (banner included).
std::string FormatTexturesStats();

// "%12d b (%7.2f Kb / %5.2f Mb)" of a byte count (the buffer reports).
std::string FormatBufferReportSize(uint64_t bytes);
// The vertex- and index-buffer reports' whole texts (banner included) of a
// manager; a used vertex row names the stream and vertex type of the first
// geometry of the list that draws from it.
std::string FormatVertexBuffersStats(const BuffersManager& manager, const std::vector<const Geometry*>& geometries);
std::string FormatIndexBuffersStats(const BuffersManager& manager);

// A render queue dump asked for by the console: kept here until the frame
// hands it to the queue, at a point where the render worker is not drawing.
void RequestRenderQueueDumpFromConsole(const char* fileName);
void HandOverRenderQueueDump();

// Registers the commands once (InitDeviceGlobals).
void RegisterRenderStatsCommands();

}  // namespace vk2::rend
