/*
 * Keeps a constant table of hull shapes and serves lookups, overall heights and a hash from it.
 * The hash folds the raw float bits of one row after another, so both the values and the row order
 * enter it. Nothing here changes at run time, so the calls need no order.
 */
#include "entity/navigation_hulls.h"

#include <cstring>

namespace vk2::ai {

namespace {

const NavigationHull kHulls[kNavigationHullCount] = {
    {"HUMAN_HULL", 0.4f, 0.7f, 0.3f, -0.75f, 0, {-0.4f, 0, -0.4f}, {0.4f, 1.5f, 0.4f}},
    {"SMALL_HULL", 0.45f, 0.01f, 0.4f, -0.455f, 0, {-0.45f, 0, -0.45f}, {0.45f, 0.91f, 0.45f}},
    {"TINY_HULL", 0.2f, 0.01f, 0.25f, -0.205f, 0, {-0.2f, 0, -0.2f}, {0.2f, 0.41f, 0.2f}},
    {"WIDE_HULL", 0.5f, 0.5f, 0.4f, -0.75f, 0, {-0.5f, 0, -0.5f}, {0.5f, 1.5f, 0.5f}},
    {"LARGE_HULL", 0.7f, 0.8f, 0.5f, -1.1f, 0, {-0.7f, 0, -0.7f}, {0.7f, 2.2f, 0.7f}},
    {"WIDE_LOW_HULL", 1.9f, 0.01f, 0.6f, -1.905f, 0, {-1.9f, 0, -1.9f}, {1.9f, 3.81f, 1.9f}},
    {"GIGANT_HULL", 4.0f, 2.0f, 2.5f, -5.0f, 0, {-4, 0, -4}, {4, 10, 4}},
};

int32_t Bits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// (x >> s) | (x << t) on a signed value: the right shift propagates the sign.
int32_t Rotate(int32_t x, int s, int t)
{
    return int32_t(uint32_t(x >> s) | (uint32_t(x) << t));
}

}  // namespace

const NavigationHull& GetNavigationHull(int index)
{
    // An index outside 0 to 6 falls back to row 0, whereas GetHullSize answers 0 for it.
    return kHulls[index < 0 || index >= kNavigationHullCount ? 0 : index];
}

float GetHullSize(int index)
{
    if (index < 0 || index >= kNavigationHullCount) return 0.0f;
    const NavigationHull& h = kHulls[index];
    // Row 0 gives 2 * 0.4 + 0.7 = 1.5, the same as the height of its box.
    return h.isBox ? h.boxMax.y - h.boxMin.y : 2.0f * h.radius + h.height;
}

int32_t ComputeHullHash(const NavigationHull* hulls, int count)
{
    int32_t r = 0;
    for (int k = 0; k < count; ++k) {
        // The two shifts add up to 32 and move one step per hull: 31 and 1 for the first, 25 and 7
        // for the seventh. They stay in range for a count up to 31.
        const int s = 31 - k;
        const int t = 1 + k;
        const NavigationHull& h = hulls[k];
        r = Rotate(r ^ Bits(h.radius), s, t);
        r = Rotate(r ^ Bits(h.height), s, t);
        r = Rotate(r ^ Bits(h.third), s, t);
        r = Rotate(r ^ Bits(h.offset), s, t);
        r = Rotate(r ^ h.isBox, s, t);
    }
    return r;
}

int32_t ComputeHullHash() { return ComputeHullHash(kHulls, kNavigationHullCount); }

}  // namespace vk2::ai
