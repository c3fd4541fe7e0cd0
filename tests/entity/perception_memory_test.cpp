// The perception memories: targets (reports, delay, age, sorted lookups),
// facing targets, failed targets, heard sounds, and their save images with
// the counts and indices a load refuses.
#include <cstring>

#include "entity/perception_memory.h"
#include "entity/save_game.h"
#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Twenty crates are more than the largest memory here holds (16), so the overflow cases need no
// further entities. The clock starts at 100, which makes the expected times easy to tell from
// unset ones.
class PerceptionMemoryTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_TRUE(LoadDefs("Def = { crate = { class = 'Crate' } }"));
        GameClock::gameTime = 100.0f;
        for (int i = 0; i < 20; ++i) {
            crates.push_back(Spawn("crate", ("c" + std::to_string(i)).c_str()));
            ASSERT_TRUE(crates.back());
        }
    }
    void TearDown() override {
        // The game clock is static, so a value left standing would reach the next test.
        GameClock::gameTime = 0.0f;
        EntityTest::TearDown();
    }
    std::vector<Crate*> crates;
};

TEST_F(PerceptionMemoryTest, DelayedFirstReportIsKnownHalfASecondLaterUntilAPlainReport) {
    TargetMemory m;
    m.Remember(Vec3(1, 0, 0), crates[0], false, true);
    const TargetEntry* e = m.GetEntry(crates[0]);
    ASSERT_TRUE(e);
    EXPECT_FLOAT_EQ(e->acquiredTime, 100.5f);
    EXPECT_EQ(e->lastSeenTime, kNeverSeen);
    GameClock::gameTime = 100.2f;
    // A repeated delayed report does not start the delay again; otherwise the time would move to
    // 100.7 and a target reported often would never become known.
    m.Remember(Vec3(2, 0, 0), crates[0], false, true);  // still delayed
    EXPECT_FLOAT_EQ(m.GetEntry(crates[0])->acquiredTime, 100.5f);
    // A report without delay ends the wait: the acquired time drops from 100.5 to now, 100.2. As
    // this one also says the target was seen, the last seen time and position are set.
    m.Remember(Vec3(3, 0, 0), crates[0], true, false);
    e = m.GetEntry(crates[0]);
    EXPECT_FLOAT_EQ(e->acquiredTime, 100.2f);
    EXPECT_FLOAT_EQ(e->lastSeenTime, 100.2f);
    EXPECT_EQ(e->lastSeenPos, Vec3(3, 0, 0));
    // Asking about an unknown target is allowed and gives a default position and kNeverSeen.
    EXPECT_EQ(m.GetLastSeenPosition(crates[1]), Vec3());
    EXPECT_EQ(m.GetLastSeenTime(crates[1]), kNeverSeen);
}

TEST_F(PerceptionMemoryTest, KeepsSixteenSortedAndIgnoresTheRest) {
    TargetMemory m;
    // Crates 19 down to 4 fill the 16 places; 3 to 0 come too late and are ignored, with no older
    // entry pushed out.
    for (int i = 19; i >= 0; --i) m.Remember(Vec3(), crates[i], true, false);
    ASSERT_EQ(m.Count(), 16u);
    for (uint32_t i = 1; i < m.Count(); ++i) EXPECT_LT(m.At(i - 1).entity, m.At(i).entity);
    EXPECT_TRUE(m.IsKnown(crates[19]));
    EXPECT_FALSE(m.IsKnown(crates[3]));  // came last, memory full
}

TEST_F(PerceptionMemoryTest, UpdateForgetsOldUnpinnedAndGoneTargetsAndTracksRecentSightings) {
    TargetMemory m;
    // The four crates take different ways out: 0 is plain, 1 gets pinned, 2 is deleted, and 3 is
    // the one actually seen.
    for (int i = 0; i < 4; ++i) m.Remember(Vec3(), crates[i], i == 3, false);
    m.Pin(crates[1]);
    m.SetInvestigated(crates[3]);
    EXPECT_TRUE(m.IsInvestigated(crates[3]));
    crates[2]->Remove();
    Frame(0.0f);
    Frame(0.0f);  // deletion is one frame behind
    crates[3]->SetPosition(Vec3(5, 0, 0));
    GameClock::gameTime = 100.9f;
    // The deleted crate leaves at once, whatever its age. Crate 3 was seen 0.9 s ago, so its known
    // position still follows the entity.
    m.Update();
    EXPECT_EQ(m.Count(), 3u);
    EXPECT_EQ(m.GetEntry(crates[3])->lastKnownPos, Vec3(5, 0, 0));  // seen within 1 s
    crates[3]->SetPosition(Vec3(9, 0, 0));
    GameClock::gameTime = 101.5f;
    // Now 1.5 s have passed since the sighting, so the move to x = 9 goes unnoticed and x = 5
    // stays.
    m.Update();
    EXPECT_EQ(m.GetEntry(crates[3])->lastKnownPos, Vec3(5, 0, 0));
    GameClock::gameTime = 160.0f;  // exactly 60 s: kept
    m.Update();
    EXPECT_EQ(m.Count(), 3u);
    GameClock::gameTime = 160.1f;
    m.Update();
    // The reports date from 100, so at 160.1 they are older than 60 s. The pin keeps crate 1;
    // being investigated does not keep crate 3.
    ASSERT_EQ(m.Count(), 1u);
    EXPECT_TRUE(m.IsKnown(crates[1]));
}

TEST_F(PerceptionMemoryTest, MostRecentIsTheLatestReport) {
    TargetMemory m;
    EXPECT_EQ(m.GetMostRecent(), nullptr);
    m.Remember(Vec3(), crates[2], false, false);
    GameClock::gameTime = 101.0f;
    m.Remember(Vec3(), crates[5], false, false);
    GameClock::gameTime = 102.0f;
    m.Remember(Vec3(), crates[1], false, false);
    GameClock::gameTime = 103.0f;
    // Crate 5 is reported again after crate 1, so a renewed report has to count with its new time,
    // 103, and not with the first one, 101.
    m.Remember(Vec3(), crates[5], false, false);
    ASSERT_TRUE(m.GetMostRecent());
    EXPECT_EQ(m.GetMostRecent()->entity, crates[5]->GetHandle());
}

TEST_F(PerceptionMemoryTest, TargetSaveIsFortyTwoBytesAnEntryAndLoadSortsAndRefusesBigCounts) {
    TargetMemory m;
    m.Remember(Vec3(1, 2, 3), crates[4], true, false);
    m.Remember(Vec3(4, 5, 6), crates[1], false, true);
    m.Pin(crates[1]);
    SaveGame save;
    m.Save(save);
    ASSERT_EQ(save.Size(), 4u + 2 * 42);
    save.SetReadPos(0);
    TargetMemory copy;
    ASSERT_TRUE(copy.Load(save));
    ASSERT_EQ(copy.Count(), 2u);
    // Comparing whole entries as bytes covers each field without naming it, so a field left out of
    // saving or loading would show up.
    EXPECT_EQ(std::memcmp(&copy.At(0), &m.At(0), sizeof(TargetEntry)), 0);
    EXPECT_EQ(std::memcmp(&copy.At(1), &m.At(1), sizeof(TargetEntry)), 0);
    // Entries stored out of order are sorted again.
    std::vector<uint8_t> bytes = save.Bytes();
    // The two 42-byte entries change places behind the four-byte count. Lookups rely on the order
    // by entity, so the load must restore it.
    uint8_t swapped[84];
    std::memcpy(swapped, bytes.data() + 4 + 42, 42);
    std::memcpy(swapped + 42, bytes.data() + 4, 42);
    std::memcpy(bytes.data() + 4, swapped, 84);
    SaveGame unsorted;
    unsorted.Assign(bytes.data(), bytes.size());
    unsorted.SetReadPos(0);
    TargetMemory sorted;
    ASSERT_TRUE(sorted.Load(unsorted));
    EXPECT_LT(sorted.At(0).entity, sorted.At(1).entity);
    // The pinned mark has to move together with its entry when the load sorts.
    EXPECT_TRUE(sorted.GetEntry(crates[1])->pinned);
    // A count above 16.
    SaveGame big;
    big.WriteUInt(17);
    // All 17 entries are present, so the count is the one reason for the refusal.
    for (int i = 0; i < 17 * 42; ++i) big.WriteByte(0);
    big.SetReadPos(0);
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_FALSE(copy.Load(big));
    EXPECT_TRUE(big.Refused());
    // A refused load leaves the two entries read before as they were.
    EXPECT_EQ(copy.Count(), 2u);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(PerceptionMemoryTest, FacingTargetsBlendReplaceTheFourthAndUsePointsOnce) {
    FacingTargets f;
    crates[0]->SetPosition(Vec3(0, 0, -10));
    f.AddEntity(crates[0], 0.5f, 10.0f);
    Vec3 dir;
    float w = 0.0f;
    f.Evaluate(Vec3(), dir, w);
    EXPECT_NEAR(dir.z, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(w, 0.5f);
    f.AddPoint(crates[1], Vec3(10, 0, 0), 0.5f);
    f.Evaluate(Vec3(), dir, w);
    // Weights are not summed: the second 0.5 takes half of what the first left open, 0.5 + 0.5 *
    // (1 - 0.5) = 0.75.
    EXPECT_FLOAT_EQ(w, 0.75f);
    EXPECT_GT(dir.x, 0.1f);
    EXPECT_EQ(f.Count(), 1u);  // the point went after one use
    f.Evaluate(Vec3(), dir, w);
    EXPECT_FLOAT_EQ(w, 0.5f);
    // Re-adding an entity replaces its entry; a fifth replaces the fourth.
    f.AddEntity(crates[0], 0.25f, 10.0f);
    EXPECT_EQ(f.Count(), 1u);
    // Crates 1 to 3 join crate 0 and fill the four places. Crate 4 then overwrites the last one,
    // so crate 3 is out and crate 2 keeps its place.
    for (int i = 1; i <= 4; ++i) f.AddEntity(crates[i], 0.1f, 10.0f);
    ASSERT_EQ(f.Count(), 4u);
    EXPECT_EQ(f.At(3).entity, crates[4]->GetHandle());
    EXPECT_EQ(f.At(2).entity, crates[2]->GetHandle());
    // A gone entity's entry is dropped and adds nothing.
    crates[4]->Remove();
    Frame(0.0f);
    Frame(0.0f);  // deletion is one frame behind
    f.Evaluate(Vec3(), dir, w);
    EXPECT_EQ(f.Count(), 3u);
    // Lifetime over: used once more, then dropped.
    GameClock::gameTime = 110.0f;
    // Entries added at 100 for 10 s end at 110. This call still blends them and removes them
    // afterwards, hence a weight above 0 together with a count of 0.
    f.Evaluate(Vec3(), dir, w);
    EXPECT_GT(w, 0.0f);
    EXPECT_EQ(f.Count(), 0u);
}

TEST_F(PerceptionMemoryTest, FacingTargetsSaveRoundTripsAndRefuseMoreThanFour) {
    FacingTargets f;
    f.AddEntity(crates[0], 0.5f, 2.0f);
    // A point needs no entity, so a null one is saved and loaded like the rest.
    f.AddPoint(nullptr, Vec3(1, 2, 3), 0.3f);
    SaveGame save;
    FacingTargets::Serializer().Save(&f, save);
    EXPECT_EQ(save.Size(), 4u + 2 * 28);
    save.SetReadPos(0);
    FacingTargets copy;
    FacingTargets::Serializer().Load(&copy, save);
    ASSERT_EQ(copy.Count(), 2u);
    EXPECT_EQ(std::memcmp(&copy.At(1), &f.At(1), sizeof(FacingTarget)), 0);
    SaveGame big;
    big.WriteUInt(5);
    for (int i = 0; i < 5 * 28; ++i) big.WriteByte(0);
    big.SetReadPos(0);
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_FALSE(copy.Load(big));
    EXPECT_TRUE(big.Refused());
    EXPECT_EQ(copy.Count(), 2u);
}

TEST_F(PerceptionMemoryTest, FailedTargetsCountWithinFiveForFiveSeconds) {
    FailedTargetMemory m;
    m.Add(Vec3(0, 0, 0), crates[0]);
    EXPECT_TRUE(m.Contains(crates[0], Vec3(4.9f, 0, 0)));
    // The distance limit is exclusive: 4.9 matches and 5.0 does not. The time limit works the same
    // way, as 105.0 shows for an entry made at 100.
    EXPECT_FALSE(m.Contains(crates[0], Vec3(5.0f, 0, 0)));
    EXPECT_FALSE(m.Contains(crates[1], Vec3(0, 0, 0)));
    GameClock::gameTime = 104.9f;
    EXPECT_TRUE(m.Contains(crates[0], Vec3()));
    GameClock::gameTime = 105.0f;
    EXPECT_FALSE(m.Contains(crates[0], Vec3()));
    // The ninth overwrites the oldest.
    for (int i = 0; i < 8; ++i) m.Add(Vec3(static_cast<float>(i * 100), 0, 0), crates[1]);
    // Together with the first add this makes nine for eight slots. The ninth, at x = 700, wraps
    // round to slot 0, and the next write goes to slot 1.
    EXPECT_EQ(m.WriteIndex(), 1);
    EXPECT_EQ(m.At(0).position, Vec3(700, 0, 0));
}

TEST_F(PerceptionMemoryTest, FailedAndSoundSavesRoundTripAndRefuseBadIndexOrCount) {
    FailedTargetMemory f;
    f.Add(Vec3(1, 2, 3), crates[0]);
    f.Add(Vec3(4, 5, 6), crates[1]);
    SoundMemory s;
    s.Add(crates[0]->GetHandle(), Vec3(1, 0, 0), 2.0f);
    SaveGame save;
    f.Save(save);
    // All eight slots of 20 bytes are written although two are used, so the size does not depend
    // on the content.
    EXPECT_EQ(save.Size(), 4u + 8 * 20);
    s.Save(save);
    EXPECT_EQ(save.Size(), 2 * (4u + 8 * 20));
    save.SetReadPos(0);
    FailedTargetMemory f2;
    SoundMemory s2;
    // Both memories share one image without any marks between them, so they must be loaded in the
    // order they were saved.
    ASSERT_TRUE(f2.Load(save));
    ASSERT_TRUE(s2.Load(save));
    EXPECT_EQ(f2.WriteIndex(), 2);
    EXPECT_TRUE(f2.Contains(crates[1], Vec3(4, 5, 6)));
    // The sound was heard at x = 1, so 4.9 is 3.9 away and inside, while 6.0 is exactly 5 away and
    // outside.
    EXPECT_TRUE(s2.Contains(crates[0]->GetHandle(), Vec3(4.9f, 0, 0)));
    EXPECT_FALSE(s2.Contains(crates[0]->GetHandle(), Vec3(6.0f, 0, 0)));
    struct Case {
        bool failed;
        int32_t first;
    };
    // The first number means different things: for failed targets it is the next slot to write, 0
    // to 7, so 8 and -1 are refused; for sounds it is a count, where 8 is still full and 9 too
    // many.
    for (const Case c : {Case{true, 8}, Case{true, -1}, Case{false, 9}}) {
        SaveGame bad;
        bad.WriteInt(c.first);
        for (int i = 0; i < 8 * 20; ++i) bad.WriteByte(0);
        bad.SetReadPos(0);
        LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
        const bool ok = c.failed ? f2.Load(bad) : s2.Load(bad);
        EXPECT_FALSE(ok) << c.first;
        EXPECT_TRUE(bad.Refused());
        EXPECT_EQ(log.Errors().size(), 1u);
    }
    // The three refused loads changed nothing in the memories filled earlier.
    EXPECT_EQ(f2.WriteIndex(), 2);
    EXPECT_EQ(s2.Count(), 1u);
}

TEST_F(PerceptionMemoryTest, SoundMemoryRefreshesItsSourceAndReplacesTheSoonestToEnd) {
    SoundMemory s;
    // Crate i's sound ends at 101 + i, so each has its own end time and the one ending soonest is
    // clear.
    for (int i = 0; i < 8; ++i) s.Add(crates[i]->GetHandle(), Vec3(), 1.0f + i);
    // The same source is renewed in place, so the count stays 8. Its end moves from 104 to 100.5,
    // which makes it the next to be replaced.
    s.Add(crates[3]->GetHandle(), Vec3(1, 0, 0), 0.5f);
    EXPECT_EQ(s.Count(), 8u);
    s.Add(crates[9]->GetHandle(), Vec3(), 3.0f);  // replaces crate 3's (ends soonest)
    EXPECT_FALSE(s.Contains(crates[3]->GetHandle(), Vec3(1, 0, 0)));
    EXPECT_TRUE(s.Contains(crates[9]->GetHandle(), Vec3()));
    GameClock::gameTime = 103.0f;
    // Crate 9's sound lasted 3 s from 100 and is over at exactly 103, while crate 7's goes on
    // until 108.
    EXPECT_FALSE(s.Contains(crates[9]->GetHandle(), Vec3()));
    EXPECT_TRUE(s.Contains(crates[7]->GetHandle(), Vec3()));
}

}  // namespace
}  // namespace vk2::ai::test
