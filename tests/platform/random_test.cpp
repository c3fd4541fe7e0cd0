/*
 * Checks that the seed alone fixes what Random returns: seed 1 must give five known numbers, and
 * seeding again must repeat the first eight, which lie between 0 and kRandMax.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, ReproducesTheRuntimeSequence)
{
    vk2::plat::SeedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(vk2::plat::Random(), e);
}

TEST(Random, ReseedingRestartsTheSequenceAndStaysInRange)
{
    vk2::plat::SeedRandom(12345);
    int first[8];
    for (int& v : first) {
        v = vk2::plat::Random();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, vk2::plat::kRandMax);
    }
    vk2::plat::SeedRandom(12345);
    for (int v : first)
        EXPECT_EQ(vk2::plat::Random(), v);
}

}  // namespace
