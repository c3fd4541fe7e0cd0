// Foot placement on slopes and floors, the planted flags, the reach clamp,
// the degenerate knee and the saved record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/monsters/leg_ik.h"
#include "entity/save_game.h"
#include "../monster_fixture.h"
#include "physics/physics_world.h"
#include "entity/traces.h"

namespace vk2::ai::test {
namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kMask = kCharacterClipMask & ~0x40u;
// The knee circle's radius carries a small bias (+0.001 under the root), so
// the solved ankle lands within a few millimetres of its target.
constexpr float kSolveSlack = 5e-3f;

class LegIKTest : public MonsterTest {
protected:
    void SetUp() override {
        MonsterTest::SetUp();
        // b0 root; legs b1..b4 at x = +0.2 and b5..b8 at x = -0.2: hip at
        // 1.0, knee 0.42 lower and 0.2 ahead, ankle 0.42 below it and back
        // under the hip (at 0.16), toe 0.05 lower and ahead.
        AnimModel& m = MakeModel({{-1, {}, {}},
                                  {0, {0.2f, 1.0f, 0}, {}},
                                  {1, {0, -0.42f, -0.2f}, {}},
                                  {2, {0, -0.42f, 0.2f}, {}},
                                  {3, {0, -0.05f, -0.15f}, {}},
                                  {0, {-0.2f, 1.0f, 0}, {}},
                                  {5, {0, -0.42f, -0.2f}, {}},
                                  {6, {0, -0.42f, 0.2f}, {}},
                                  {7, {0, -0.05f, -0.15f}, {}}},
                                 "legged");
        m.Add({"idle", 1, 1.0f});
        m.model.legCount = 2;
        m.model.legs[0] = {1, 2, 3, 4};
        m.model.legs[1] = {5, 6, 7, 8};
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) +
                               "legged = { class = 'RecordingMonster', model = 'legged', health = 100 },"));
        m_monster = Monster({0, 0, 0}, "legged");
        ASSERT_NE(m_monster, nullptr);
        ASSERT_GE(m_monster->GetBoneCount(), 9u);
        m_ik.RebuildFromModel(m_monster->GetModel());
        cvars::ik_leg.SetInt(1);
    }
    void TearDown() override {
        cvars::ik_leg.SetInt(0);
        MonsterTest::TearDown();
    }
    // A static ground (the level's group 1) whose top passes through the origin, tilted about z
    // by the angle (degrees): it rises toward +x.
    void Slope(float degrees, float height = 0.0f) {
        const float a = degrees * kPi / 180.0f;
        Matrix44 at = Matrix44::FromQuat(Quat::FromAxisAngle({0, 0, 1}, a));
        at.SetTranslation(Vec3{-std::sin(a), std::cos(a), 0} * -0.5f + Vec3{0, height, 0});
        ASSERT_NE(PhysicsWorld::CreateStaticBox(PhysicsWorld::DefaultMaterial(), {5, 0.5f, 5}, at, 1), nullptr);
    }
    // A level static floor (group 1) whose top is at the height.
    void Ground(float y) { Slope(0.0f, y); }
    Vec3 Bone(int b) { return m_monster->GetBoneTransform(b).GetTranslation(); }
    Matrix44 Local(int b) { return m_monster->GetBoneLocalTransform(b); }
    static bool SameMatrix(const Matrix44& a, const Matrix44& b) {
        for (int r = 0; r < 4; ++r)
            if (!NearVec(a.GetRow(r), b.GetRow(r), 1e-5f)) return false;
        return true;
    }

    RecordingMonster* m_monster = nullptr;
    LegIK m_ik;
    const float m_upper = std::sqrt(0.42f * 0.42f + 0.04f);
    const float m_lower = m_upper;
};

TEST_F(LegIKTest, TheModelsChainsArePlanted) {
    ASSERT_EQ(m_ik.count, 2);
    EXPECT_EQ(m_ik.legs[1][LegIK::kHip], 5);
    EXPECT_EQ(m_ik.legs[1][LegIK::kToe], 8);
    EXPECT_EQ(m_ik.planted[0], 1);
    EXPECT_EQ(m_ik.planted[1], 1);
    m_ik.RebuildFromModel(nullptr);
    EXPECT_EQ(m_ik.count, 0);
}

TEST_F(LegIKTest, AThirtyDegreeSlopeBendsTheUphillLegOntoTheGround) {
    Slope(30.0f, 0.15f);
    const Vec3 hipBefore = Bone(1);
    ASSERT_NEAR(Bone(3).y, 0.16f, 1e-4f);
    m_ik.Apply(*m_monster, kMask);
    // Ground under the uphill ankle at 0.15 + 0.2 tan 30; the ankle keeps
    // its 0.05 above the toe.
    const float rise = 0.2f * std::tan(30.0f * kPi / 180.0f);
    EXPECT_NEAR(Bone(3).y, 0.15f + rise + 0.05f, kSolveSlack);
    EXPECT_NEAR(Bone(3).x, 0.2f, 2e-3f);
    EXPECT_TRUE(NearVec(Bone(1), hipBefore));
    // The bones keep their lengths.
    EXPECT_NEAR((Bone(2) - Bone(1)).Length(), m_upper, 1e-3f);
    EXPECT_NEAR((Bone(3) - Bone(2)).Length(), m_lower, 1e-3f);
    // The foot lies on the slope: the ankle's up axis along its normal.
    const float a = 30.0f * kPi / 180.0f;
    const Vec3 normal{-std::sin(a), std::cos(a), 0};
    const Vec3 ankleUp = m_monster->GetBoneTransform(3).GetRow(1);
    EXPECT_GT(ankleUp.Dot(normal), ankleUp.y);
    EXPECT_GT(ankleUp.Dot(normal), 0.99f);
    // The planted downhill leg is pulled down the slope.
    EXPECT_NEAR(Bone(7).y, 0.15f - rise + 0.05f, kSolveSlack);
}

TEST_F(LegIKTest, AFiftyDegreeSlopeKeepsThePose) {
    Slope(50.0f);
    const Matrix44 hip = Local(1), knee = Local(2), ankle = Local(3);
    m_ik.Apply(*m_monster, kMask);
    EXPECT_TRUE(SameMatrix(Local(1), hip));
    EXPECT_TRUE(SameMatrix(Local(2), knee));
    EXPECT_TRUE(SameMatrix(Local(3), ankle));
}

TEST_F(LegIKTest, AReleasedLegAboveTheGroundStaysAPlantedOneIsPulledDown) {
    Ground(0.05f);
    m_ik.SetPlantedFromText("1", false);
    const Matrix44 released = Local(7);
    const Vec3 releasedAnkle = Bone(7);
    m_ik.Apply(*m_monster, kMask);
    EXPECT_TRUE(NearVec(Bone(7), releasedAnkle));
    EXPECT_TRUE(SameMatrix(Local(7), released));
    EXPECT_NEAR(Bone(3).y, 0.1f, kSolveSlack);
    // leg_ik_enable with -1 plants every leg.
    m_ik.SetPlantedFromText("-1", true);
    EXPECT_EQ(m_ik.planted[1], 1);
    m_ik.Apply(*m_monster, kMask);
    EXPECT_NEAR(Bone(7).y, 0.1f, kSolveSlack);
}

TEST_F(LegIKTest, SetPlantedIgnoresALegPastTheCount) {
    m_ik.SetPlanted(2, false);
    m_ik.SetPlanted(7, false);
    EXPECT_EQ(m_ik.planted[0], 1);
    EXPECT_EQ(m_ik.planted[1], 1);
    EXPECT_EQ(m_ik.planted[2], 0);
    m_ik.SetPlanted(-1, false);
    EXPECT_EQ(m_ik.planted[0], 0);
    EXPECT_EQ(m_ik.planted[1], 0);
}

TEST_F(LegIKTest, AFarGroundIsReachedAtJustUnderFullExtension) {
    Ground(-0.5f);
    m_ik.Apply(*m_monster, kMask);
    EXPECT_NEAR((Bone(3) - Bone(1)).Length(), m_upper + m_lower - 0.0001f, kSolveSlack);
    EXPECT_LT(Bone(3).y, 0.1f);
}

TEST_F(LegIKTest, NothingMovesWithTheFeatureOffOrNoGround) {
    Slope(30.0f);
    const Matrix44 hip = Local(1), ankle = Local(3);
    cvars::ik_leg.SetInt(0);
    m_ik.Apply(*m_monster, kMask);
    EXPECT_TRUE(SameMatrix(Local(1), hip));
    EXPECT_TRUE(SameMatrix(Local(3), ankle));
    // Ground more than 1.0 under the ankle: no hit.
    cvars::ik_leg.SetInt(1);
    m_monster->SetPosition({0, 2.0f, 0});
    const Matrix44 lifted = Local(1);
    m_ik.Apply(*m_monster, kMask);
    EXPECT_TRUE(SameMatrix(Local(1), lifted));
}

TEST_F(LegIKTest, ABadStoredBoneNeverMovesTheEntityItself) {
    Slope(30.0f);
    m_ik.legs[0][LegIK::kHip] = 0;
    m_ik.legs[1][LegIK::kKnee] = 400;
    const Matrix44 root = m_monster->GetWorldTransform();
    m_ik.Apply(*m_monster, kMask);
    EXPECT_TRUE(SameMatrix(m_monster->GetWorldTransform(), root));
}

TEST(LegIKKnee, ATargetAtTheHipWithEqualBonesFailsInsteadOfTurningNaN) {
    Vec3 knee{9, 9, 9};
    EXPECT_FALSE(LegIK::SolveTwoBoneKnee({0, 0, 0}, {0, -0.5f, 0}, 0.5f, 0.5f, knee));
    EXPECT_FALSE(LegIK::SolveTwoBoneKnee({0, -1e-7f, 0}, {0, -0.5f, 0}, 0.5f, 0.5f, knee));
    // Out of reach either way.
    EXPECT_FALSE(LegIK::SolveTwoBoneKnee({0, -1.2f, 0}, {0, -0.5f, 0}, 0.5f, 0.6f, knee));
    EXPECT_FALSE(LegIK::SolveTwoBoneKnee({0, -0.05f, 0}, {0, -0.5f, 0}, 0.5f, 0.2f, knee));
    // A bent knee on the side of the old one.
    ASSERT_TRUE(LegIK::SolveTwoBoneKnee({0, -0.8f, 0}, {0, -0.5f, -0.1f}, 0.5f, 0.5f, knee));
    EXPECT_NEAR(knee.Length(), 0.5f, 2e-3f);
    EXPECT_NEAR((knee - Vec3{0, -0.8f, 0}).Length(), 0.5f, 2e-3f);
    EXPECT_LT(knee.z, 0.0f);
}

// --- The saved record.

SaveGame Bytes(const std::vector<uint8_t>& bytes) {
    SaveGame save;
    save.Assign(bytes.data(), bytes.size());
    save.SetReadPos(0);
    return save;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

TEST(LegIKRecord, RoundTripsAndReadsTruncatedAndLongRecords) {
    LegIK ik;
    ik.count = 2;
    int32_t bones[2][4] = {{1, 2, 3, 4}, {5, 6, 7, -1}};
    std::memcpy(ik.legs, bones, sizeof bones);
    ik.planted[0] = 1;
    ik.planted[1] = 0;
    SaveGame save;
    ik.Save(save);
    EXPECT_EQ(save.Size(), 4u + 2u * 17u);
    save.SetReadPos(0);
    LegIK back;
    back.Load(save);
    EXPECT_EQ(back.count, 2);
    EXPECT_EQ(back.legs[1][LegIK::kAnkle], 7);
    EXPECT_EQ(back.legs[1][LegIK::kToe], -1);
    EXPECT_EQ(back.planted[0], 1);
    EXPECT_EQ(back.planted[1], 0);
    EXPECT_EQ(save.Remaining(), 0u);

    // Cut inside the second leg's bones: its flag is read, its bones stay.
    std::vector<uint8_t> cut(save.Bytes().begin(), save.Bytes().begin() + 4 + 17 + 1 + 10);
    LegIK partial;
    partial.planted[1] = 1;
    SaveGame c = Bytes(cut);
    partial.Load(c);
    EXPECT_EQ(partial.count, 2);
    EXPECT_EQ(partial.legs[0][LegIK::kToe], 4);
    EXPECT_EQ(partial.planted[1], 0);
    EXPECT_EQ(partial.legs[1][LegIK::kHip], -1);

    // Three bytes: not even the count.
    LegIK untouched;
    untouched.count = 3;
    SaveGame three = Bytes({2, 0, 0});
    untouched.Load(three);
    EXPECT_EQ(untouched.count, 3);

    // Six legs stored: four stay, the rest is read past.
    std::vector<uint8_t> six;
    PutU32(six, 6);
    for (int leg = 0; leg < 6; ++leg) {
        six.push_back(static_cast<uint8_t>(leg & 1));
        for (int b = 0; b < 4; ++b) PutU32(six, static_cast<uint32_t>(leg * 10 + b));
    }
    six.push_back(0xAB);
    SaveGame s6 = Bytes(six);
    LegIK many;
    many.Load(s6);
    EXPECT_EQ(many.count, 4);
    EXPECT_EQ(many.legs[3][LegIK::kToe], 33);
    EXPECT_EQ(s6.Remaining(), 1u);
}

}  // namespace
}  // namespace vk2::ai::test
