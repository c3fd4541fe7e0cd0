// Snapshots in one process: the layout and its costs, the bases and their
// release, the reliability rule, the client's apply and the record pools.
#include <cfloat>

#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "core/net/bit_stream_delta.h"
#include "entity/entity_fixture.h"
#include "net/net_snapshots.h"
#include "net_play_helpers.h"
#include "support/log_capture.h"

namespace vk2::net {
namespace {

using ai::BaseEntity;

// Runs both ends of the snapshot code in one process on a single NetSnapshots object, with slot 1
// as the receiving client. The sending tests move an entity, build a snapshot at a chosen time,
// acknowledge it by number and check its size in bits, its flags and the records still kept. The
// applying tests write a snapshot by hand and read it back into the entity container. Slots and
// settings are reset around each test because the settings are global.
class SnapshotTest : public ai::test::EntityTest {
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        ASSERT_TRUE(LoadDefs("Def = { plain = {} }"));
        for (int s = 0; s < NetSnapshots::kSlots; ++s)
            snaps.ResetSlot(s);
    }
    void TearDown() override
    {
        for (int s = 0; s < NetSnapshots::kSlots; ++s)
            snaps.ResetSlot(s);
        cvars::cl_interpolate.SetInt(1);
        cvars::net_reliableSnapshotTimeout.SetFloat(0.5f);
        EntityTest::TearDown();
    }
    BaseEntity* Networked(const Vec3& at)
    {
        BaseEntity* e = m_container->SpawnEntityByDefName("plain", "piece");
        // Without physics the state is only definition, position and rotation; the two velocities
        // of a body are left out, which the bit counts below rely on.
        e->SetFlag(ai::EntityFlags::kNoPhysics, true);
        e->SetPositionRotation(Quat(), at);
        EXPECT_NE(m_container->AddNetworked(e), ai::kNoEntity);
        return e;
    }
    // Builds one snapshot for slot 1; its bits after the id byte.
    int Build(float time, bool& send, bool& reliable, BitStream* keep = nullptr)
    {
        BitStream s;
        s.WriteByte(3);
        snaps.Build(1, s, send, reliable, time);
        if (keep)
            keep->WriteBits(s.Data(), s.BitsUsed());
        // The id byte is taken off again, so 0 means that nothing was written because nothing
        // changed.
        return s.BitsUsed() - 8;
    }

    NetSnapshots snaps;
};

constexpr int kHeaderBits = 32 * 3 + 32;  // time, number, base, the end mark

TEST_F(SnapshotTest, TheFirstIsFullAndReliableAndAnUnchangedOneIsNotSent)
{
    bool send = false, reliable = false;
    // With no entities this is the id byte and the 128 header bits: 8 + 128 = 136 bits, or 17
    // bytes, the size that lastSize reports with the id byte counted in.
    EXPECT_EQ(Build(1.0f, send, reliable) + 8, 17 * 8);
    EXPECT_TRUE(send);
    EXPECT_TRUE(reliable);
    EXPECT_EQ(snaps.slots[1].lastSize, 17);
    EXPECT_EQ(Build(1.1f, send, reliable), 0);
    EXPECT_FALSE(send);
    // A snapshot that is not sent uses up no number and leaves no record.
    EXPECT_EQ(snaps.slots[1].number, 1);
    EXPECT_EQ(snaps.KeptCount(1), 1);
}

TEST_F(SnapshotTest, EntityCostsWithAndWithoutABase)
{
    BaseEntity* e = Networked(Vec3(3, 4, 0));
    bool send = false, reliable = false;
    EXPECT_EQ(Build(1.0f, send, reliable) - kHeaderBits, 161);
    // From here on snapshot 1 is the base: the moved entity then costs 89 bits instead of the 161
    // of a full state.
    snaps.OnAck(1, 1);
    EXPECT_EQ(Build(1.1f, send, reliable), 0);  // unchanged against its base
    e->SetPositionRotation(e->GetRot(), Vec3(-1.5f, 0, 0));
    EXPECT_EQ(Build(1.2f, send, reliable) - kHeaderBits, 89);
    EXPECT_TRUE(send);
    EXPECT_FALSE(reliable);
    // Two rather than three, since the unchanged build at 1.1 took no number.
    EXPECT_EQ(snaps.slots[1].number, 2);
}

TEST_F(SnapshotTest, AcknowledgementsCountMissesAndReleaseAllButBases)
{
    BaseEntity* e = Networked(Vec3(0, 0, 0));
    bool send = false, reliable = false;
    for (int i = 1; i <= 7; ++i) {
        // The position must differ each round; an unchanged entity would send nothing and the
        // numbers would fall behind i.
        e->SetPositionRotation(e->GetRot(), Vec3(float(i), 0, 0));
        Build(float(i), send, reliable);
        if (i == 4)
            snaps.OnAck(1, 4);
    }
    EXPECT_EQ(snaps.slots[1].number, 7);
    vk2::test::LogCapture log;
    // A number above the last one sent is logged and otherwise ignored: the missed count below is
    // the same as if it had not come.
    snaps.OnAck(1, 9);
    EXPECT_TRUE(log.Contains("server: got SNAPSHOT_ACK for snapshot 9 that newer was sented (max sented 7)"));
    snaps.OnAck(1, 7);
    EXPECT_EQ(snaps.slots[1].missed, 3 + 2);  // 1..4 skipped 3, 5..7 skipped 2
    // Only snapshot 7, the new base, is left; the older ones cannot serve as a base any more.
    EXPECT_EQ(snaps.KeptCount(1), 1);
    snaps.OnAck(1, 6);
    EXPECT_TRUE(log.Contains("server: got SNAPSHOT_ACK for old snapshot. alredy have 7 and got 6"));
}

TEST_F(SnapshotTest, AnOldBaseMakesTheSnapshotReliable)
{
    BaseEntity* e = Networked(Vec3(0, 0, 0));
    cvars::net_reliableSnapshotTimeout.SetFloat(0.5f);
    bool send = false, reliable = false;
    Build(1.0f, send, reliable);
    snaps.OnAck(1, 1);
    e->SetPositionRotation(e->GetRot(), Vec3(1, 0, 0));
    // 0.4 s after the acknowledged snapshot, still under the 0.5 s timeout; the build at 1.6 is
    // 0.6 s after it and goes over.
    Build(1.4f, send, reliable);
    EXPECT_FALSE(reliable);
    e->SetPositionRotation(e->GetRot(), Vec3(2, 0, 0));
    Build(1.6f, send, reliable);
    EXPECT_TRUE(reliable);
    // The first, full snapshot and the one at 1.6.
    EXPECT_EQ(snaps.slots[1].reliableCount, 2);
}

TEST_F(SnapshotTest, TheClientSpawnsMissingEntitiesAndAppliesStates)
{
    testing::BusRecorder bus({125});
    // A snapshot naming an entity the client does not have.
    BitStream s;
    s.WriteFloat(2.0f);
    s.WriteInt32(1);
    // Base 0 means no base, so the fields that follow are full values.
    s.WriteInt32(0);
    s.WriteInt32(77);
    BitStreamDelta plain(nullptr, nullptr, &s, nullptr);
    plain.WriteUInt16(uint16_t(ai::GetEntityDefs()->Find("plain")->index));
    plain.WriteVector(Vec3(2, 0, 0));
    plain.WriteQuat(Quat());
    // A freshly spawned entity has a body's state: two velocities follow.
    plain.WriteVector(Vec3());
    plain.WriteVector(Vec3());
    s.WriteInt32(0xFFFFFFFFu);
    BitStream in(s.Data(), s.BytesUsed());
    int acked = 0;
    // The callback passed to Apply captures nothing, so it can reach the local counter only
    // through a static pointer, set anew on each run.
    static int* ackedAt = nullptr;
    ackedAt = &acked;
    snaps.Apply(in, 2, 1.0f, [](int32_t n) { *ackedAt = n; });
    EXPECT_EQ(acked, 1);
    EXPECT_TRUE(bus.Has(125, 0, 0));
    BaseEntity* e = m_container->GetEntityByNetId(77);
    ASSERT_NE(e, nullptr);
    // Has to come before the first call of next, which writes no velocities; the layout read
    // depends on this flag.
    e->SetFlag(ai::EntityFlags::kNoPhysics, true);
    EXPECT_NEAR(e->GetPos().x, 2.0f, 1e-3f);

    // A later state of a known entity waits for its smoothing, unless
    // cl_interpolate is 0.
    auto next = [&](int number, float x) {
        BitStream t;
        t.WriteFloat(2.0f + float(number));
        t.WriteInt32(uint32_t(number));
        t.WriteInt32(0);
        t.WriteInt32(77);
        BitStreamDelta d(nullptr, nullptr, &t, nullptr);
        d.WriteUInt16(uint16_t(ai::GetEntityDefs()->Find("plain")->index));
        d.WriteVector(Vec3(x, 0, 0));
        d.WriteQuat(Quat());
        t.WriteInt32(0xFFFFFFFFu);
        BitStream r(t.Data(), t.BytesUsed());
        snaps.Apply(r, 2, 1.0f, nullptr);
    };
    next(2, 5.0f);
    // Still at 2 although the state says 5: the new position is held for smoothing. With the
    // setting at 0, the next call moves the entity at once.
    EXPECT_NEAR(e->GetPos().x, 2.0f, 1e-3f);
    cvars::cl_interpolate.SetInt(0);
    next(3, 5.0f);
    EXPECT_NEAR(e->GetPos().x, 5.0f, 1e-3f);
}

TEST_F(SnapshotTest, AnUnknownDefinitionAbandonsTheSnapshot)
{
    vk2::test::LogCapture log;
    BitStream s;
    s.WriteFloat(2.0f);
    s.WriteInt32(1);
    s.WriteInt32(0);
    // The entity id and then an index no definition has, as only "plain" was loaded. The stream
    // stops there, without a state or an end mark.
    s.WriteInt32(5);
    s.WriteInt16(900);
    BitStream in(s.Data(), s.BytesUsed());
    snaps.Apply(in, 2, 1.0f, nullptr);
    EXPECT_TRUE(log.Contains("Can not found entityDef with id 900"));
    EXPECT_EQ(m_container->GetEntityByNetId(5), nullptr);
}

TEST_F(SnapshotTest, PoolsSettleAndKeptSnapshotsAreCapped)
{
    BaseEntity* e = Networked(Vec3(0, 0, 0));
    bool send = false, reliable = false;
    int blocks[2] = {0, 0};
    for (int i = 1; i <= 60; ++i) {
        // Neighbouring values of i % 7 differ, also from 6 back to 0, so every round sends a
        // snapshot and acknowledges a new number.
        e->SetPositionRotation(e->GetRot(), Vec3(float(i % 7), 0, 0));
        Build(float(i), send, reliable);
        snaps.OnAck(1, snaps.slots[1].number);
        if (i == 10)
            blocks[0] = snaps.snapshotPool.Blocks() + snaps.statePool.Blocks();
    }
    blocks[1] = snaps.snapshotPool.Blocks() + snaps.statePool.Blocks();
    // Equal counts after 10 and 60 rounds show that released records are used again instead of new
    // blocks being added.
    EXPECT_EQ(blocks[0], blocks[1]);
    // A client that never acknowledges does not grow the list past 128.
    for (int i = 0; i < 300; ++i) {
        // Positions run from 10 to 14 and never meet the acknowledged one, 60 % 7 = 4, so each of
        // the 300 builds has a change to send.
        e->SetPositionRotation(e->GetRot(), Vec3(float(i % 5) + 10.0f, 0, 0));
        Build(100.0f + float(i), send, reliable);
    }
    EXPECT_LE(snaps.KeptCount(1), kMaxKeptSnapshots + 1);
    // With one entity, the live states must stay bounded along with the kept snapshots: at 128
    // kept the limit is 2 * 130 = 260, below the 300 builds.
    EXPECT_LE(snaps.statePool.Live(), 2 * (kMaxKeptSnapshots + 2));
}

}  // namespace
}  // namespace vk2::net
