/*
 * Checks growth, removal, copying, release and moving of a growable array.
 */
#include "core/text/engine_array.h"

#include <gtest/gtest.h>

namespace vk2 {
namespace {

struct Record {
    int id;
    float value;
};

TEST(EngineArray, CapacityDoublesFromOneAndKeepsElements) {
    EngineArray<Record> a;
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.Data(), nullptr);
    // The fifth append finds 4 slots full and doubles to 8; the ninth doubles to 16.
    const int expectedCapacity[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        Record* r = a.Append();
        *r = {i, i * 0.5f};
        EXPECT_EQ(a.Capacity(), expectedCapacity[i]) << "after append " << i + 1;
        EXPECT_EQ(a.Count(), i + 1);
    }
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i].id, i);
}

TEST(EngineArray, RemoveCopyAndRelease) {
    EngineArray<int> a;
    for (int i = 0; i < 4; ++i) a.Push(i);
    a.Push(a[0]);  // an element of the array itself, pushed while it grows
    a.Push(4);
    a.RemoveAt(1);
    a.RemoveAt(99);
    EngineArray<int> b = a;
    a.Release();
    EXPECT_EQ(a.Capacity(), 0);
    ASSERT_EQ(b.Count(), 5);
    // The pushes give 0 1 2 3 0 4. RemoveAt(1) closes the gap in order, and RemoveAt(99) is out of
    // range and changes nothing. The values outlive a.Release(), so the copy has its own storage.
    const int expected[] = {0, 2, 3, 0, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b[i], expected[i]);
    EngineArray<int> c = std::move(b);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(c.Count(), 5);
}

}  // namespace
}  // namespace vk2
