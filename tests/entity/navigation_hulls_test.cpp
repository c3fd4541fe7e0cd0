// The navigation hull table's sizes and its hash.
#include "entity/navigation_hulls.h"

#include <gtest/gtest.h>

namespace vk2::ai {
namespace {

TEST(NavigationHulls, SizesAreTheOverallHeights)
{
    EXPECT_FLOAT_EQ(GetHullSize(0), 1.5f);
    EXPECT_FLOAT_EQ(GetHullSize(1), 0.91f);
    EXPECT_FLOAT_EQ(GetHullSize(6), 10.0f);
    EXPECT_EQ(GetHullSize(7), 0.0f);
    EXPECT_EQ(GetHullSize(-1), 0.0f);
}

TEST(NavigationHulls, HashIgnoresNamesAndBoxCorners)
{
    EXPECT_EQ(ComputeHullHash(), -41);
    NavigationHull copy[kNavigationHullCount];
    for (int i = 0; i < kNavigationHullCount; ++i) {
        copy[i] = GetNavigationHull(i);
        copy[i].name = "other";
        copy[i].boxMin = {-9, -9, -9};
        copy[i].boxMax = {9, 9, 9};
    }
    EXPECT_EQ(ComputeHullHash(copy, kNavigationHullCount), -41);
    // The sizes do enter it (the sign-propagating shift saturates often,
    // so only a table of zeros is sure to hash differently).
    for (NavigationHull& h : copy) h.radius = h.height = h.third = h.offset = 0.0f;
    EXPECT_EQ(ComputeHullHash(copy, kNavigationHullCount), 0);
}

}  // namespace
}  // namespace vk2::ai
