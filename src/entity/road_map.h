#pragma once
// The road map: the level's paths in registration order (a path joins when
// it is made and leaves when it is destroyed, only while the map exists),
// and two small list helpers the fixed lists of the game share.
// Main thread only.
#include <cstdint>

namespace vk2::ai {

class BaseEntity;

class RoadMap {
public:
    static constexpr int kMaxPaths = 256;
    static constexpr int kMaxRoads = 64;

    // The 257th path is refused with a FATAL message; the list keeps working.
    void AddPath(BaseEntity* path);
    // The first entry equal to the path, later ones moving down.
    void RemovePath(BaseEntity* path);
    // Empties the per-road records; the paths leave by themselves.
    void Clear();

    int PathCount() const { return m_pathCount; }
    BaseEntity* Path(int index) const { return index >= 0 && index < m_pathCount ? m_paths[index] : nullptr; }
    bool IsDirty() const { return m_dirty != 0; }
    void SetDirty() { m_dirty = 1; }

private:
    struct RoadRecord {
        uint32_t words[12] = {};
    };
    uint8_t m_dirty = 0;
    int m_pathCount = 0;
    BaseEntity* m_paths[kMaxPaths] = {};
    RoadRecord m_roads[kMaxRoads];
    int m_roadCount = 0;
    int m_counters[2] = {0, 0};
};

// The one road map (the game logic makes it at Init), null when none.
RoadMap* GetRoadMap();
void CreateRoadMap();
void DestroyRoadMap();

// Up to 16 ranges {low, high} of floats.
struct RangeList {
    static constexpr uint32_t kMaxRanges = 16;
    struct Range {
        float low = 0.0f;
        float high = 0.0f;
    };
    uint32_t count = 0;
    Range ranges[kMaxRanges];

    // Removes [low, high] from each range present before the call: a range
    // cut in the middle is split, the upper piece dropped when the list is
    // full.
    void Subtract(float high, float low);
};

// Overlap-safe move of the 32-bit elements [first, last) to destination,
// inside one array.
void MoveElements(const uint32_t* first, const uint32_t* last, uint32_t* destination);

}  // namespace vk2::ai
