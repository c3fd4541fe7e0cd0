// The stimulus list: taking, refreshing and expiring entries, finding a
// remembered stimulus, positions that follow the source, and the save image
// (including images whose links are broken).
#include <cmath>
#include <cstring>
#include <limits>

#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Checks the fixed pool of 32 stimuli, whose entries sit on either a free list or an active list,
// joined by index with -1 as the end. Add takes a free entry or refreshes the active one with the
// same source and key, and Expire hands entries back. Save and Load carry the whole pool, links
// included, so loading has to verify both lists before it accepts them. Several tests compare the
// list's raw bytes to show that a refused call changed nothing.
class StimulusListTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_TRUE(LoadDefs("Def = { crate = { class = 'Crate' } }"));
        // Entries expire at this time plus their lifetime, so a lifetime of 0.5 gives 10.5.
        GameClock::gameTime = 10.0f;
        a = Spawn("crate", "a");
        b = Spawn("crate", "b");
        ASSERT_TRUE(a && b);
    }

    // The active entries' indices in list order.
    std::vector<int> Active() const {
        std::vector<int> out;
        // The size limit ends the walk after 33 entries, so links that form a cycle give a wrong
        // result instead of an endless loop.
        for (int i = list.ActiveHead(); i >= 0 && out.size() <= 32; i = list.Entry(i).next) out.push_back(i);
        return out;
    }

    StimulusList list;
    Crate* a = nullptr;
    Crate* b = nullptr;
};

TEST_F(StimulusListTest, StartsWithEveryEntryFreeAndLinkedInOrder) {
    EXPECT_EQ(list.FreeHead(), 0);
    EXPECT_EQ(list.ActiveHead(), -1);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(list.Entry(i).next, i < 31 ? i + 1 : -1);
        EXPECT_EQ(list.Entry(i).source, kNoEntity);
        EXPECT_EQ(list.Entry(i).target, kNoEntity);
    }
}

TEST_F(StimulusListTest, FillsTheEntryAndTheThirtyThirdFailsChangingNothing) {
    ASSERT_TRUE(list.Add(a, Vec3(1, 2, 3), StimulusKind::kNoise, 20.0f, 0.5f, StimulusKey::kShot, b));
    const Stimulus& s = list.Entry(list.ActiveHead());
    EXPECT_EQ(s.source, a->GetHandle());
    EXPECT_EQ(s.target, b->GetHandle());
    EXPECT_EQ(s.kind, 1u);
    EXPECT_EQ(s.key, 2);
    EXPECT_FLOAT_EQ(s.radius, 20.0f);
    EXPECT_FLOAT_EQ(s.expiry, 10.5f);
    EXPECT_EQ(s.position, Vec3(1, 2, 3));
    // Together with the entry above, these 31 use up the pool.
    for (int i = 1; i < 32; ++i) ASSERT_TRUE(list.Add(nullptr, Vec3(), 1, 1.0f, 1.0f, 0));
    EXPECT_EQ(list.FreeHead(), -1);
    uint8_t before[sizeof(StimulusList)];
    std::memcpy(before, &list, sizeof(list));
    EXPECT_FALSE(list.Add(nullptr, Vec3(9, 9, 9), 4, 4.0f, 1.0f, 0));
    // Source b with key 7 matches no active entry, so it needs a free one and fails just like the
    // unkeyed stimulus before it.
    EXPECT_FALSE(list.Add(b, Vec3(9, 9, 9), 4, 4.0f, 1.0f, 7));
    EXPECT_EQ(list.FindOrAlloc(b, 7), -1);
    EXPECT_EQ(std::memcmp(before, &list, sizeof(list)), 0);
}

TEST_F(StimulusListTest, SameSourceAndKeyRefreshInPlaceOthersTakeNewEntries) {
    ASSERT_TRUE(list.Add(a, Vec3(1, 0, 0), 1, 20.0f, 0.5f, 2));
    ASSERT_TRUE(list.Add(b, Vec3(2, 0, 0), 1, 20.0f, 0.5f, 2));
    // Key 4 does not match the entry a already has under key 2, so a now holds two entries.
    ASSERT_TRUE(list.Add(a, Vec3(3, 0, 0), 1, 20.0f, 0.5f, 4));
    const std::vector<int> order = Active();
    ASSERT_EQ(order.size(), 3u);
    GameClock::gameTime = 11.0f;
    ASSERT_TRUE(list.Add(a, Vec3(5, 0, 0), 1, 30.0f, 0.5f, 2));
    EXPECT_EQ(Active(), order);  // not moved
    // New entries go to the head of the active list, so the first one added, a with key 2, is the
    // last of the three.
    const Stimulus& s = list.Entry(order[2]);
    EXPECT_EQ(s.position, Vec3(5, 0, 0));
    EXPECT_FLOAT_EQ(s.expiry, 11.5f);
    EXPECT_FLOAT_EQ(s.radius, 30.0f);
    // Unkeyed, or keyed without a source: always a new entry.
    ASSERT_TRUE(list.Add(a, Vec3(), 1, 20.0f, 0.5f, 0));
    ASSERT_TRUE(list.Add(a, Vec3(), 1, 20.0f, 0.5f, 0));
    ASSERT_TRUE(list.Add(nullptr, Vec3(), 1, 20.0f, 0.5f, 3));
    ASSERT_TRUE(list.Add(nullptr, Vec3(), 1, 20.0f, 0.5f, 3));
    // The three entries from before and four new ones; the refresh in between added none.
    EXPECT_EQ(list.ActiveCount(), 7);
}

TEST_F(StimulusListTest, ExpiryAtOrBeforeTheTimeFreesTheEntry) {
    ASSERT_TRUE(list.Add(a, Vec3(), 1, 20.0f, 0.5f, 2));   // 10.5
    ASSERT_TRUE(list.Add(b, Vec3(), 1, 20.0f, 1.0f, 2));   // 11.0
    ASSERT_TRUE(list.Add(nullptr, Vec3(), 1, 20.0f, 0.25f, 0));  // 10.25
    // Only the entry that ends at 10.25 is due; the other two end at 10.5 and 11.0.
    EXPECT_EQ(list.Expire(10.4f), 1);
    EXPECT_EQ(list.Expire(10.5f), 1);  // equal expires
    EXPECT_EQ(list.ActiveCount(), 1);
    EXPECT_EQ(list.Entry(list.ActiveHead()).source, b->GetHandle());
    EXPECT_EQ(list.Expire(11.0f), 1);
    EXPECT_EQ(list.ActiveHead(), -1);
    // All 32 are free again.
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(list.Add(nullptr, Vec3(), 1, 1.0f, 1.0f, 0));
}

TEST_F(StimulusListTest, FindCurrentNeedsTheLiveSourceAndAKey) {
    ASSERT_TRUE(list.Add(a, Vec3(1, 0, 0), 1, 20.0f, 0.5f, 2));
    // A copy, so it keeps position (1, 0, 0) while the refresh below moves the list's entry to (4,
    // 0, 0). FindCurrent uses the copy's source and key to fetch the newer data.
    Stimulus remembered = list.Entry(list.ActiveHead());
    ASSERT_TRUE(list.Add(a, Vec3(4, 0, 0), 1, 20.0f, 0.5f, 2));
    Stimulus out;
    ASSERT_TRUE(list.FindCurrent(remembered, out));
    EXPECT_EQ(out.position, Vec3(4, 0, 0));
    remembered.key = 3;
    EXPECT_FALSE(list.FindCurrent(remembered, out));
    // Key 0 means unkeyed, so it matches nothing even though the source is alive.
    remembered.key = 0;
    EXPECT_FALSE(list.FindCurrent(remembered, out));
    // The matching key is put back so that the missing source is the only reason left for the last
    // lookup to fail.
    remembered.key = 2;
    a->Remove();
    Frame(0.0f);
    Frame(0.0f);  // deletion is one frame behind
    EXPECT_FALSE(list.FindCurrent(remembered, out));
}

TEST_F(StimulusListTest, PositionOfKindsThreeAndSixFollowsTheSourceWhileItExists) {
    a->SetPosition(Vec3(7, 0, 0));
    Stimulus s;
    s.source = a->GetHandle();
    s.position = Vec3(1, 1, 1);
    s.kind = 3;
    EXPECT_EQ(StimulusList::GetPosition(s), Vec3(7, 0, 0));
    // Kind 1 keeps the stored position although its source is alive and elsewhere.
    s.kind = 1;
    EXPECT_EQ(StimulusList::GetPosition(s), Vec3(1, 1, 1));
    s.kind = 6;
    a->Remove();
    Frame(0.0f);
    Frame(0.0f);  // deletion is one frame behind
    // With the source gone, a kind that follows it falls back to the position stored in the
    // stimulus.
    EXPECT_EQ(StimulusList::GetPosition(s), Vec3(1, 1, 1));
}

TEST_F(StimulusListTest, SaveImageRoundTrips) {
    ASSERT_TRUE(list.Add(a, Vec3(1, 2, 3), 1, 20.0f, 0.5f, 2, b));
    ASSERT_TRUE(list.Add(nullptr, Vec3(4, 5, 6), 4, 4.0f, 0.3f, 0));
    SaveGame save;
    list.Save(save);
    ASSERT_EQ(save.Size(), StimulusList::kImageBytes);
    save.SetReadPos(0);
    StimulusList copy;
    ASSERT_TRUE(copy.Load(save));
    // Covers the links and both heads as well as the stimuli, so the copy has the same entries
    // free and active in the same order.
    EXPECT_EQ(std::memcmp(&copy, &list, sizeof(list)), 0);
    EXPECT_EQ(save.Remaining(), 0u);
}

// Builds a list image from entries' next links and two heads.
SaveGame Image(const int32_t (&next)[32], int32_t freeHead, int32_t activeHead, float radius = 1.0f) {
    SaveGame save;
    for (int i = 0; i < 32; ++i) {
        Stimulus s;
        s.radius = radius;
        s.expiry = 1.0f;
        s.next = next[i];
        // Entries go through the list's own writer, so these images differ from real ones only in
        // the values chosen.
        StimulusList::SaveEntry(s, save);
    }
    save.WriteInt(freeHead);
    save.WriteInt(activeHead);
    save.SetReadPos(0);
    return save;
}

TEST_F(StimulusListTest, LoadRefusesLinksThatDoNotFormTwoDisjointListsOfAllEntries) {
    int32_t good[32];
    for (int i = 0; i < 32; ++i) good[i] = i + 1 < 32 ? i + 1 : -1;
    good[15] = -1;  // free 0..15, active 16..31
    {
        SaveGame save = Image(good, 0, 16);
        StimulusList l;
        ASSERT_TRUE(l.Load(save));
        EXPECT_EQ(l.ActiveCount(), 16);
    }
    // Each case changes one link of the good image, or a head or the radius. Rows with index 15
    // and next -1 leave the links as they were.
    struct Case {
        const char* what;
        int index;
        int32_t next;
        int32_t freeHead;
        int32_t activeHead;
        float radius;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // In the first row entry 31 links back to 16, where the active list starts. In the fifth,
    // entry 15 leads the free list on into the active one. In the sixth, starting at 17 leaves
    // entry 16 on neither list.
    const Case cases[] = {
        {"a cycle", 31, 16, 0, 16, 1.0f},
        {"a link past the end", 31, 32, 0, 16, 1.0f},
        {"a link below -1", 3, -2, 0, 16, 1.0f},
        {"a head past the end", 15, -1, 0, 40, 1.0f},
        {"the lists share entries", 15, 16, 0, 16, 1.0f},
        {"an entry on no list", 15, -1, 0, 17, 1.0f},
        {"an infinite radius", 15, -1, 0, 16, inf},
        {"a radius that is not a number", 15, -1, 0, 16, std::nanf("")},
    };
    for (const Case& c : cases) {
        int32_t next[32];
        std::memcpy(next, good, sizeof(next));
        next[c.index] = c.next;
        SaveGame save = Image(next, c.freeHead, c.activeHead, c.radius);
        StimulusList l;
        // The list already holds a stimulus, so a refused load that cleared or partly filled it
        // would show in the byte comparison.
        ASSERT_TRUE(l.Add(a, Vec3(1, 0, 0), 1, 20.0f, 0.5f, 2));
        uint8_t before[sizeof(StimulusList)];
        std::memcpy(before, &l, sizeof(l));
        LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
        EXPECT_FALSE(l.Load(save)) << c.what;
        EXPECT_TRUE(save.Refused()) << c.what;
        EXPECT_EQ(log.Errors().size(), 1u) << c.what;
        EXPECT_EQ(std::memcmp(before, &l, sizeof(l)), 0) << c.what;
    }
    // A short image.
    SaveGame save = Image(good, 0, 16);
    std::vector<uint8_t> bytes = save.Bytes();
    // One byte less cuts into the active head, the last value of the image.
    bytes.resize(bytes.size() - 1);
    SaveGame cut;
    cut.Assign(bytes.data(), bytes.size());
    cut.SetReadPos(0);
    StimulusList l;
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_FALSE(l.Load(cut));
    EXPECT_EQ(l.ActiveHead(), -1);
}

}  // namespace
}  // namespace vk2::ai::test
