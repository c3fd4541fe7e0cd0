#pragma once
// The seven navigation hulls that moving creatures are sorted into, their
// overall heights and the hash that marks a saved world graph as built for
// this table.
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2::ai {

struct NavigationHull {
    const char* name;
    float radius;
    float height;  // of the cylindrical part
    float third;   // the navigation code's third size value
    float offset;  // vertical offset of the centre: -(radius + height / 2)
    int32_t isBox;
    Vec3 boxMin;
    Vec3 boxMax;
};

constexpr int kNavigationHullCount = 7;

// The built-in table; `index` 0 to 6.
const NavigationHull& GetNavigationHull(int index);
// The hull's overall height: the box's height for a box hull, else
// 2 * radius + height. 0 for an index outside the table.
float GetHullSize(int index);
// Hash of the table's sizes and box flags (names and box corners do not
// enter it).
int32_t ComputeHullHash();
int32_t ComputeHullHash(const NavigationHull* hulls, int count);

}  // namespace vk2::ai
