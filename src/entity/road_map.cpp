/*
 * Keeps one global list of paths, created and destroyed explicitly, whose entries are borrowed
 * pointers that are never deleted here. Also cuts ranges and moves list elements.
 */
#include "entity/road_map.h"

#include <cstring>

#include "core/kernel/logger.h"

namespace vk2::ai {

namespace {
RoadMap* g_roadMap = nullptr;
}

void RoadMap::AddPath(BaseEntity* path) {
    m_dirty = 0;
    if (m_pathCount >= kMaxPaths) {
        VK2_FATAL("RoadMap: path overflow!!!");
        return;
    }
    m_paths[m_pathCount++] = path;
}

void RoadMap::RemovePath(BaseEntity* path) {
    m_dirty = 0;
    for (int i = 0; i < m_pathCount; ++i) {
        if (m_paths[i] != path) continue;
        for (int j = i + 1; j < m_pathCount; ++j) m_paths[j - 1] = m_paths[j];
        m_paths[--m_pathCount] = nullptr;
        return;
    }
}

void RoadMap::Clear() {
    for (int i = 0; i < m_roadCount; ++i) m_roads[i].words[0] = 0;
    m_roadCount = 0;
    m_counters[0] = m_counters[1] = 0;
    m_dirty = 0;
}

RoadMap* GetRoadMap() { return g_roadMap; }

void CreateRoadMap() {
    if (!g_roadMap) g_roadMap = new RoadMap();
}

void DestroyRoadMap() {
    delete g_roadMap;
    g_roadMap = nullptr;
}

void RangeList::Subtract(float high, float low) {
    // Pieces appended by a split lie past n and are not visited.
    const uint32_t n = count;
    for (uint32_t i = 0; i < n; ++i) {
        Range& r = ranges[i];
        // Cutting 4 to 6 out of {0, 10} leaves {0, 4} and appends {6, 10}. A range covered whole
        // stays in the list with no length: cutting 1 to 8 out of {2, 5} gives {5, 5}.
        if (low < r.low) {
            if (high > r.low) r.low = high < r.high ? high : r.high;
        } else if (low < r.high) {
            if (high < r.high && count < kMaxRanges) ranges[count++] = {high, r.high};
            r.high = low;
        }
    }
}

void MoveElements(const uint32_t* first, const uint32_t* last, uint32_t* destination) {
    if (last > first) std::memmove(destination, first, size_t(last - first) * sizeof(uint32_t));
}

}  // namespace vk2::ai
