// Entity handles: allocation order, generations, forced ids, dense order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "entity/base_entity.h"
#include "entity/entity_list.h"
#include "support/log_capture.h"

namespace vk2::ai {
namespace {

// Checks the list that gives entities their handles and finds them again. A handle's low 12 bits
// are its slot and the rest counts generations, so 4097 is slot 1 in its second generation, and a
// lookup succeeds only if the slot holds exactly that handle. A cursor picks the next handle,
// while a separate dense array serves iteration. The fixture owns the entities; the list works
// with plain pointers to them.
class EntityListTest : public ::testing::Test {
protected:
    // The entity is not in the list until a test adds it. Its address stays valid while the vector
    // grows, because only the owning pointers move.
    BaseEntity* Make() {
        m_entities.push_back(std::make_unique<BaseEntity>());
        return m_entities.back().get();
    }
    std::unique_ptr<EntityList> m_list = std::make_unique<EntityList>();
    std::vector<std::unique_ptr<BaseEntity>> m_entities;
};

TEST_F(EntityListTest, HandlesCarryAGeneration) {
    EntityList& list = *m_list;
    BaseEntity* a = Make();
    BaseEntity* b = Make();
    BaseEntity* c = Make();
    EXPECT_EQ(list.Add(a), 0);
    EXPECT_EQ(list.Add(b), 1);
    EXPECT_EQ(list.Add(c), 2);
    list.Remove(1);
    EXPECT_EQ(list.Get(1), nullptr);
    EXPECT_FALSE(list.IsValidHandle(1));
    EXPECT_EQ(list.Add(b), 3);  // the counter moves on, not back to slot 1
    // Fills the remaining slots up to 4095, which leaves slot 1 as the one free slot.
    for (int h = 4; h < 4096; ++h) ASSERT_EQ(list.Add(Make()), h);
    // 4096 would be slot 0, which is taken; slot 1 is free under a new generation.
    EXPECT_EQ(list.Add(Make()), 4097);
    EXPECT_EQ(list.Get(1), nullptr);
    EXPECT_NE(list.Get(4097), nullptr);
    EXPECT_FALSE(list.IsValidHandle(1));
    EXPECT_FALSE(list.IsValidHandle(-1));
}

TEST_F(EntityListTest, ForcedIdsLeaveTheCursor) {
    EntityList& list = *m_list;
    BaseEntity* a = Make();
    EXPECT_EQ(list.Add(a), 0);
    // 4097 falls into slot 1, where the cursor already stands, but a forced id does not advance
    // it.
    EXPECT_TRUE(list.AddForceId(Make(), 4097));
    EXPECT_EQ(list.Cursor(), 1u);
    EXPECT_EQ(list.Get(1), nullptr);
    EXPECT_NE(list.Get(4097), nullptr);
    EXPECT_EQ(list.Add(Make()), 2);  // slot 1 is skipped
    EXPECT_FALSE(list.AddForceId(Make(), -1));

    test::LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    BaseEntity* late = Make();
    EXPECT_FALSE(list.AddForceId(late, 2));
    // Dense index 2 happens to match handle 2, as nothing has been removed. The refused entity has
    // not replaced the one in the slot.
    EXPECT_EQ(list.Get(2), list.At(2));
    ASSERT_EQ(log.Errors().size(), 1u);
    // Both entities print id -1, even the one held under handle 2, so the list does not write the
    // handle into the entity.
    EXPECT_EQ(log.Errors()[0],
              "EntityList::AddForceId: adding entity 'Type: 'BaseEntity', id: -1, def = 'n/a'' with id '2' but "
              "it's alread used by 'Type: 'BaseEntity', id: -1, def = 'n/a''");
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(EntityListTest, RemovalMovesTheLastIntoTheGap) {
    EntityList& list = *m_list;
    BaseEntity* e[3] = {Make(), Make(), Make()};
    for (BaseEntity* x : e) list.Add(x);
    list.Remove(0);
    ASSERT_EQ(list.Count(), 2);
    // The order e0, e1, e2 becomes e2, e1, so a dense index does not survive a removal, while
    // handle 1 still finds e1.
    EXPECT_EQ(list.At(0), e[2]);
    EXPECT_EQ(list.At(1), e[1]);
    // Stale, free and foreign handles change nothing.
    list.Remove(0);
    list.Remove(-1);
    list.Remove(4096 + 1);  // slot 1 holds handle 1, not 4097
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1), e[1]);
}

TEST_F(EntityListTest, AFullListRefuses) {
    EntityList& list = *m_list;
    for (int i = 0; i < EntityList::kSlots; ++i) ASSERT_EQ(list.Add(Make()), i);
    EXPECT_EQ(list.Add(Make()), -1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Generations restart as well, so a handle kept from before a Clear can match a new entity.
    EXPECT_EQ(list.Add(Make()), 0);  // handles start again after a clear
}

}  // namespace
}  // namespace vk2::ai
