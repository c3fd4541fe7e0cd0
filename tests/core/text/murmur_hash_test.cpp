/*
 * Checks the one-shot and the incremental MurmurHash2 against a reference made of RefBody and
 * RefFinal, and checks the test for finite floats. The length is xored into the seed, the body
 * takes four bytes at a time and then the tail, and the final mix runs once. The incremental form
 * uses the length of its first piece only, so the result depends on how the data is split.
 */
#include "core/text/murmur_hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vk2 {
namespace {

// The published 32-bit MurmurHash2, split into its body (from a given starting
// value) and its final avalanche, written independently of the engine's code.
uint32_t RefBody(uint32_t h, const unsigned char* data, size_t len) {
    const uint32_t m = 0x5bd1e995;
    while (len >= 4) {
        uint32_t k;
        // The copy allows an unaligned address, such as data + 7 in the incremental test.
        std::memcpy(&k, data, 4);  // test machines are little-endian
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        len -= 4;
    }
    // Three left-over bytes go to bits 16 to 23, 8 to 15 and 0 to 7, followed by one multiply.
    // With none left, h is unchanged.
    if (len == 3) h ^= uint32_t(data[2]) << 16;
    if (len >= 2) h ^= uint32_t(data[1]) << 8;
    if (len >= 1) {
        h ^= data[0];
        h *= m;
    }
    return h;
}

uint32_t RefFinal(uint32_t h) {
    h ^= h >> 13;
    h *= 0x5bd1e995;
    h ^= h >> 15;
    return h;
}

// The length goes in before the body: seed 0x9747b28c with three bytes starts at 0x9747b28f.
uint32_t RefMurmur2(uint32_t seed, const std::string& bytes) {
    auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    return RefFinal(RefBody(seed ^ uint32_t(bytes.size()), d, bytes.size()));
}

TEST(MurmurHash2, MatchesPublishedAlgorithm) {
    std::string binary;
    // As 37 is odd, the first 256 steps give each byte value once, including those that are
    // negative as a signed char. 257 bytes leave a tail of one, and the cut to 254 leaves two.
    for (int i = 0; i < 257; ++i) binary.push_back(static_cast<char>(i * 37 + 11));
    const struct {
        uint32_t seed;
        std::string bytes;
    } cases[] = {
        {0, ""},
        {1, ""},
        {0, "a"},
        {0x9747b28c, "ab"},
        {0x9747b28c, "abc"},
        {0x9747b28c, "abcd"},
        {0x9747b28c, "Hello, world!"},
        {0xFFFFFFFF, "The quick brown fox jumps over the lazy dog"},
        {12345, std::string("\0\0\0\0\xff", 5)},
        {0xdeadbeef, binary},
        {7, binary.substr(0, 254)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MurmurHash2(c.seed, c.bytes.data(), c.bytes.size()), RefMurmur2(c.seed, c.bytes))
            << "seed " << c.seed << " length " << c.bytes.size();
    }
    // Seed 0 and length 0 start at 0, and the final mix keeps 0 at 0.
    EXPECT_EQ(MurmurHash2(0, nullptr, 0), 0u);
}

TEST(MurmurHash2, IncrementalForm) {
    std::vector<unsigned char> data(65536);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
    const uint32_t seed = 0x1234;

    MurmurHash2State one{seed, 0};
    MurmurHash2Update(one, data.data(), data.size());
    MurmurHash2State two{seed, 0};
    MurmurHash2Update(two, data.data(), 32768);
    MurmurHash2Update(two, data.data() + 32768, 32768);
    // Whole-block pieces differ only in the starting value: seed ^ 32768, not ^ 65536.
    EXPECT_EQ(MurmurHash2Finish(one), MurmurHash2(seed, data.data(), data.size()));
    EXPECT_NE(MurmurHash2Finish(two), MurmurHash2Finish(one));
    // 32768 is a multiple of 4, so two body runs in a row equal one run over all 65536 bytes.
    EXPECT_EQ(MurmurHash2Finish(two), RefFinal(RefBody(seed ^ 32768u, data.data(), 65536)));

    // Pieces with tails mix each tail at the end of its own piece.
    MurmurHash2State odd{seed, 0};
    // Seven bytes are one block and a tail of three. The next piece starts a new block at byte 7
    // and does not fill up that tail.
    MurmurHash2Update(odd, data.data(), 7);
    MurmurHash2Update(odd, data.data() + 7, 6);
    uint32_t expected = RefBody(RefBody(seed ^ 7u, data.data(), 7), data.data() + 7, 6);
    EXPECT_EQ(MurmurHash2Finish(odd), RefFinal(expected));
}

TEST(IsFiniteFloat, Values) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(IsFiniteFloat(std::numeric_limits<float>::max()));
    EXPECT_TRUE(IsFiniteFloat(-std::numeric_limits<float>::max()));
    EXPECT_TRUE(IsFiniteFloat(std::numeric_limits<float>::denorm_min()));
    EXPECT_TRUE(IsFiniteFloat(-0.0f));
    EXPECT_FALSE(IsFiniteFloat(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(IsFiniteFloat(-std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(IsFiniteFloat(inf));
    EXPECT_FALSE(IsFiniteFloat(-inf));
}

}  // namespace
}  // namespace vk2
