// Level decals: the "decals.dat" records of a level, read, checked and
// placed onto the leaves they reach, again after a decal reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "world/decals/level_decals.h"
#include "world/decals/moving_decals.h"
#include "world/decals/scene_decals.h"
#include "world_fixture.h"

namespace vk2::rend::test {
namespace {

// One record as a test writes it down, with fields in the order DecalFile stores them. The name is
// a C string here and becomes a 32-byte field in the file, so a longer name is cut and loses its
// terminator.
struct Rec {
    const char* name;
    Vec3 centre, direction, uAxis;
    float sizeV, sizeDir, sizeU, alpha;
    uint32_t flags;
};

// Builds a file image in memory: an 8-byte header of signature and record count, then 88 bytes a
// record (32 name, 36 for three vectors, 16 for four floats, 4 flags). A negative count means the
// real number of records; another value makes the header disagree with the data. Signature 4 is
// the one the reader accepts.
std::vector<uint8_t> DecalFile(const std::vector<Rec>& recs, uint32_t signature = 4, int32_t count = -1)
{
    Bytes b;
    b.U32(signature);
    b.U32(count < 0 ? uint32_t(recs.size()) : uint32_t(count));
    for (const Rec& r : recs) {
        // Zeroed first, so that the bytes after a short name are zero in the file.
        char name[32] = {};
        std::memcpy(name, r.name, std::min<size_t>(std::strlen(r.name), 32));
        b.Raw(name, 32);
        for (const Vec3& v : {r.centre, r.direction, r.uAxis}) {
            b.F32(v.x);
            b.F32(v.y);
            b.F32(v.z);
        }
        b.F32(r.sizeV);
        b.F32(r.sizeDir);
        b.F32(r.sizeU);
        b.F32(r.alpha);
        b.U32(r.flags);
    }
    return b.data;
}

TEST(LevelDecalFile, RecordsAreCheckedAndShortFilesGiveWholeRecords)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Records 1 to 5 each break one rule: a NaN centre, an infinite size, a zero size, a zero
    // direction, and a uAxis parallel to the direction, which leaves no plane to span. The first
    // and last are valid in themselves.
    const std::vector<Rec> recs = {
        {"good", {1, 2, 3}, {0, 1, 0}, {1, 0, 0}, 2, 1, 3, 0.5f, 1},
        {"nan", {std::nanf(""), 0, 0}, {0, 1, 0}, {1, 0, 0}, 1, 1, 1, 1, 0},
        {"inf", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, inf, 1, 1, 1, 0},
        {"size0", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1, 0, 1, 1, 0},
        {"zero", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1, 1, 1, 1, 0},
        {"parallel", {0, 0, 0}, {0, 1, 0}, {0, -2, 0}, 1, 1, 1, 1, 0},
        {"last", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 1, 1, 1, 0},
    };
    std::vector<uint8_t> file = DecalFile(recs);
    // Seven records make 8 + 7 * 88 = 624 bytes. At 614 the last one has only 78 of its 88,
    // although the header still counts seven.
    file.resize(file.size() - 10);  // the last record cut short
    // Offset 8 is the name of record 0, right after the header. Filling all 32 bytes makes the
    // reader end the string itself, which is why 31 characters are expected below.
    std::memset(file.data() + 8, 'n', 32);  // a name without its zero
    LogCapture log;
    std::vector<LevelDecalRecord> got;
    EXPECT_TRUE(ReadLevelDecalFile(
        file.data(), uint32_t(file.size()), "levels/x/decals.dat", "levels/x",
        [](const LevelDecalRecord& r, void* u) { static_cast<std::vector<LevelDecalRecord>*>(u)->push_back(r); },
        &got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::string(got[0].name), std::string(31, 'n'));
    EXPECT_EQ(got[0].centre, (Vec3{1, 2, 3}));
    EXPECT_EQ(got[0].flags, 1u);
    const auto errors = log.Errors();
    // Five errors for five refused records: the one cut short is dropped without an error of its
    // own, and the read still returns true.
    ASSERT_EQ(errors.size(), 5u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_NE(errors[i - 1].find("record " + std::to_string(i) + " of 'levels/x/decals.dat'"), std::string::npos);

    // Sizes U 3, V 2, direction 1: halves 1.5, 1, 0.5.
    DecalPlacement p;
    DecalDescription d;
    // The placement takes its axes in the order U, V, direction, while the record stores V,
    // direction, U. The three sizes differ so that a swapped pair would show.
    MakeLevelDecalPlacement(got[0], &d, &p);
    EXPECT_FLOAT_EQ(p.halfSize.x, 1.5f);
    EXPECT_FLOAT_EQ(p.halfSize.y, 1.0f);
    EXPECT_FLOAT_EQ(p.halfSize.z, 0.5f);
    // The record's single alpha fills both ends of the placement's alpha range.
    EXPECT_EQ(p.alpha0, 0.5f);
    EXPECT_EQ(p.alpha1, 0.5f);

    LogCapture bad;
    // A wrong signature fails the whole read before the callback sees a record, and gives one
    // error instead of one per record.
    const std::vector<uint8_t> wrong = DecalFile(recs, 5);
    EXPECT_FALSE(ReadLevelDecalFile(
        wrong.data(), uint32_t(wrong.size()), "levels/x/decals.dat", "levels/x",
        [](const LevelDecalRecord&, void*) { ADD_FAILURE(); }, nullptr));
    ASSERT_EQ(bad.Errors().size(), 1u);
    EXPECT_NE(bad.Errors()[0].find("Неверная сигнатура файла деколов levels/x"), std::string::npos);
}

// Finite values whose products overflow are refused at reading as well.
TEST(LevelDecalFile, RecordsBeyondTheValueBoundAreRefused)
{
    // A direction of length 1e20 is finite, but its square, 1e40, exceeds the float maximum of
    // about 3.4e38. The "edge" record keeps 1e7 allowed for centre, axes and size, and "bright"
    // shows that 2e7 is too much, for alpha too. Axes need not be unit length.
    const std::vector<Rec> recs = {
        {"far", {3e38f, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1, 1, 1, 1, 1},
        {"long", {0, 0, 0}, {1e20f, 0, 0}, {0, 1, 0}, 1, 1, 1, 1, 1},
        {"wide", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1, 1, 3e38f, 1, 1},
        {"bright", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1, 1, 1, 2e7f, 1},
        {"edge", {1e7f, -1e7f, 0}, {0, 1e7f, 0}, {1e7f, 0, 0}, 1e7f, 1, 1, 1, 1},
    };
    const std::vector<uint8_t> file = DecalFile(recs);
    LogCapture log;
    std::vector<LevelDecalRecord> got;
    EXPECT_TRUE(ReadLevelDecalFile(
        file.data(), uint32_t(file.size()), "levels/x/decals.dat", "levels/x",
        [](const LevelDecalRecord& r, void* u) { static_cast<std::vector<LevelDecalRecord>*>(u)->push_back(r); },
        &got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::string(got[0].name), "edge");
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(errors[i].find("record " + std::to_string(i) + " of 'levels/x/decals.dat'"), std::string::npos);
}

// Runs the decal system on a corridor of three zones with twelve leaves in a row along x. A test
// writes its decals.dat before LoadStrip, because loading places the records, and calls SetTargets
// after it, because the leaves must exist by then.
class LevelDecalsTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_TRUE(StartDecals());
        // "scorch" is the one description known here. It is loaded before any level, since records
        // are matched by name while the level loads.
        GetDecalsSystem()->Descriptions().LoadText("decals.dat", "scorch { blend alpha }\n", false);
    }
    void TearDown() override
    {
        // Decals stop while the world they refer to still exists, the reverse of SetUp.
        StopDecals();
        WorldTest::TearDown();
    }
    // Every leaf of the corridor gets one (empty) decal target.
    static void SetTargets()
    {
        // Static because the leaves keep its address after this function returns. All twelve share
        // the one object, so nothing may write through the pointer.
        static const DecalSource target{};
        for (uint32_t z = 1; z <= 3; ++z)
            for (uint32_t l = 0; l < 4; ++l) {
                Leaf(z, l).decalTargets = const_cast<DecalSource*>(&target);
                Leaf(z, l).decalTargetCount = 1;
            }
    }
    // The corridor's three zones of four leaves each, 2.5 wide in x.
    void LoadStrip()
    {
        std::vector<TestZone> zones;
        for (uint32_t z = 0; z < 3; ++z) {
            std::vector<BoundingBox> leaves;
            for (int i = 0; i < 4; ++i) {
                const float x = float(z) * 10 + float(i) * 2.5f;
                leaves.push_back(Box(x, 0, 0, x + 2.5f, 10, 10));
            }
            zones.push_back(TestZone::Room(z + 1, Box(float(z) * 10, 0, 0, float(z) * 10 + 10, 10, 10), leaves));
        }
        LoadCorridor(zones);
    }
};

TEST_F(LevelDecalsTest, FlatRecordStopsAtNinePartsAndResetPlacesAgain)
{
    // Centre 15 with U size 30 spans x from 0 to 30 and so reaches all twelve leaves, yet nine
    // parts are placed. The other two records must add nothing: one has flags 0, the other a name
    // without a description.
    Write("levels/c/corridor/decals.dat",
          DecalFile({{"scorch", {15, 5, 5}, {0, 1, 0}, {1, 0, 0}, 2, 2, 30, 1, 1},
                     {"scorch", {15, 5, 5}, {0, 1, 0}, {1, 0, 0}, 2, 2, 30, 1, 0},  // no targets
                     {"unknown", {6, 5, 5}, {0, 1, 0}, {1, 0, 0}, 2, 2, 12, 1, 1}}));
    LoadStrip();
    DecalsSystem* decals = GetDecalsSystem();
    EXPECT_EQ(decals->CountLiveDecals(), 9u) << m_log.All();
    // A leaf's receiver, stamped by the static draw when the leaf is seen.
    EXPECT_GE(Leaf(1, 0).decalSlot, 0);

    // Removing the live decals does not forget the level's records: the count falls to 0, and the
    // scene's reset brings the same nine back.
    decals->RemoveAllDecals();
    EXPECT_EQ(decals->CountLiveDecals(), 0u);
    Scene::ResetDecals();
    EXPECT_EQ(decals->CountLiveDecals(), 9u);
}

TEST_F(LevelDecalsTest, WrongSignatureLogsTheFolder)
{
    // The record itself would be placed, with a known name and x from 0 to 12. Signature 5 alone
    // keeps it out.
    Write("levels/c/corridor/decals.dat", DecalFile({{"scorch", {6, 5, 5}, {0, 1, 0}, {1, 0, 0}, 2, 2, 12, 1, 1}}, 5));
    LoadStrip();
    EXPECT_EQ(GetDecalsSystem()->CountLiveDecals(), 0u);
    EXPECT_NE(m_log.All().find("Неверная сигнатура файла деколов"), std::string::npos);
}

TEST_F(LevelDecalsTest, ImpactDecalsQueueOneRequestPerLeafWithTargets)
{
    LoadStrip();
    SetTargets();
    DecalsSystem* decals = GetDecalsSystem();
    // Centre 5 +- 1 in x meets the leaves [2.5, 5] and [5, 7.5].
    Scene::AddDecal({5, 5, 5}, "scorch", {0, 1, 0}, {1, 0, 0}, 1.0f);
    EXPECT_EQ(decals->PendingCount(), 2u);
    // Bad input and unknown names queue nothing.
    const float nan = std::nanf("");
    // One fault a call: a NaN position, a zero size, a zero direction, an unknown name. The count
    // must stay at the 2 of the valid call.
    Scene::AddDecal({nan, 5, 5}, "scorch", {0, 1, 0}, {1, 0, 0}, 1.0f);
    Scene::AddDecal({5, 5, 5}, "scorch", {0, 1, 0}, {1, 0, 0}, 0.0f);
    Scene::AddDecal({5, 5, 5}, "scorch", {0, 0, 0}, {1, 0, 0}, 1.0f);
    Scene::AddDecal({5, 5, 5}, "nothing", {0, 1, 0}, {1, 0, 0}, 1.0f);
    EXPECT_EQ(decals->PendingCount(), 2u);
    // Thirty-two a frame.
    for (int i = 0; i < 20; ++i) Scene::AddDecal({5, 5, 5}, "scorch", {0, 1, 0}, {1, 0, 0}, 1.0f);
    // Twenty calls at two leaves each, on top of the 2 already queued, would make 42; the queue
    // stops at 32.
    EXPECT_EQ(decals->PendingCount(), 32u);
}

TEST_F(LevelDecalsTest, MovingDecalCommitsOnTurnsAndPreviewsStraightAhead)
{
    LoadStrip();
    SetTargets();
    DecalsSystem* decals = GetDecalsSystem();
    const Vec3 up{0, 1, 0};
    const int slot = Scene::AddMovingDecal({1, 5, 5}, up, {1, 0, 0}, 1.0f, "scorch");
    ASSERT_EQ(slot, 0);
    const MovingDecal* m = Scene::GetMovingDecal(slot);
    ASSERT_NE(m, nullptr);
    // The segment lies across the direction of travel, half the width to each side: width 1 about
    // z 5 gives 4.5 and 5.5. The start is on the side of up x direction, here -z.
    EXPECT_TRUE(Vec3::IsNear(m->segmentStart, {1, 5, 4.5f}, 1e-5f));
    EXPECT_TRUE(Vec3::IsNear(m->segmentEnd, {1, 5, 5.5f}, 1e-5f));
    EXPECT_EQ(Scene::AddMovingDecal({1, 5, 5}, up, {1, 0, 0}, 1.0f, "nothing"), -1);

    // Within 0.1 of the committed position nothing is queued.
    Scene::UpdateMovingDecal(slot, {1.05f, 5, 5}, up, {1, 0, 0}, false);
    EXPECT_EQ(decals->PendingCount() + decals->FrameRequestCount(), 0u);
    // Straight ahead: only a preview.
    Scene::UpdateMovingDecal(slot, {3, 5, 5}, up, {1, 0, 0}, false);
    EXPECT_EQ(decals->PendingCount(), 0u);
    EXPECT_GT(decals->FrameRequestCount(), 0u);
    // A turn commits.
    const float k = 0.70711f;
    Scene::UpdateMovingDecal(slot, {4, 5, 6}, up, {k, 0, k}, false);
    EXPECT_GT(decals->PendingCount(), 0u);
    // The step from {1, 5, 5} to {4, 5, 6} is (3, 0, 1), of length 3.16228. Fade grows by 0.3 a
    // unit: 0.3 * 3.16228 = 0.94868.
    EXPECT_NEAR(m->fade, 0.94868f, 1e-4f);
    // The unit vector halfway between the travelled direction (0.94868, 0, 0.31623) and the one
    // passed in, (0.70711, 0, 0.70711): their sum, normalised.
    EXPECT_TRUE(Vec3::IsNear(m->lastDirection, {0.85065f, 0, 0.52573f}, 1e-4f));
    // Equal to the fraction of twice the length: 2 * 3.16228 = 6.32456 leaves 0.32456.
    EXPECT_NEAR(m->textureOffset, 0.32456f, 1e-4f);
    EXPECT_TRUE(Vec3::IsNear(m->lastPosition, {4, 5, 6}, 1e-6f));

    // Bad slots do nothing; a released slot is handed out again once.
    Scene::UpdateMovingDecal(-1, {4, 5, 6}, up, {1, 0, 0}, true);
    Scene::UpdateMovingDecal(77, {4, 5, 6}, up, {1, 0, 0}, true);
    EXPECT_EQ(Scene::CountMovingDecals(), 1);
    Scene::ReleaseMovingDecal(slot);
    // The second release must not free slot 0 twice. Otherwise both of the adds below would get
    // slot 0 and two marks would share one record.
    Scene::ReleaseMovingDecal(slot);
    EXPECT_EQ(Scene::GetMovingDecal(slot), nullptr);
    EXPECT_EQ(Scene::CountMovingDecals(), 0);
    EXPECT_EQ(Scene::AddMovingDecal({1, 5, 5}, up, {1, 0, 0}, 1.0f, "scorch"), 0);
    EXPECT_EQ(Scene::AddMovingDecal({1, 5, 5}, up, {1, 0, 0}, 1.0f, "scorch"), 1);
    // The statistics' "skidmarks" line counts the slots in use.
    EXPECT_EQ(Scene::CountMovingDecals(), 2);
}

TEST_F(LevelDecalsTest, MovingDecalFadesOutOverItsDistanceAndTheTableIsBounded)
{
    LoadStrip();
    const Vec3 up{0, 1, 0};
    const int slot = Scene::AddMovingDecal({1, 5, 5}, up, {1, 0, 0}, 1.0f, "scorch");
    // Forced segments fade in past 1.
    Scene::UpdateMovingDecal(slot, {5, 5, 5}, up, {1, 0, 0}, true);
    const MovingDecal* m = Scene::GetMovingDecal(slot);
    EXPECT_NEAR(m->fade, 1.2f, 1e-5f);
    EXPECT_EQ(m->fadingIn, 0);
    Scene::FadeOutMovingDecal(slot);
    // Fading out takes the same 0.3 a unit from 1.2, so it lasts 4 units, up to x 9. At 8.9 about
    // 0.03 is left; at 9.1 it would be below zero and the decal turns inactive.
    Scene::UpdateMovingDecal(slot, {8.9f, 5, 5}, up, {1, 0, 0}, false);
    EXPECT_EQ(m->active, 1);
    Scene::UpdateMovingDecal(slot, {9.1f, 5, 5}, up, {1, 0, 0}, false);
    EXPECT_EQ(m->active, 0);

    // Slot 0 has faded out but was not released, so it still counts as taken. The remaining
    // kMaxMovingDecals - 1 adds therefore fill the table, and the next one gets -1.
    for (int i = 1; i < kMaxMovingDecals; ++i) EXPECT_GE(Scene::AddMovingDecal({1, 5, 5}, up, {1, 0, 0}, 1, "scorch"), 0);
    EXPECT_EQ(Scene::AddMovingDecal({1, 5, 5}, up, {1, 0, 0}, 1, "scorch"), -1);
    // The reset frees the moving slots too, and numbering starts from 0 again.
    Scene::ResetDecals();
    EXPECT_EQ(Scene::GetMovingDecal(5), nullptr);
    EXPECT_EQ(Scene::AddMovingDecal({1, 5, 5}, up, {1, 0, 0}, 1, "scorch"), 0);
}

}  // namespace
}  // namespace vk2::rend::test
