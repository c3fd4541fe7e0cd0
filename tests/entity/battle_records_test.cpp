// The swing, trail and save records the fighters share: the trail's ring of
// samples, the swing's sub-steps and pushes, and both records' save images.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "entity/melee_attack.h"
#include "entity/save_game.h"
#include "entity/slash_tail.h"
#include "support/log_capture.h"

namespace vk2::ai {
namespace {

// The read position goes back to 0, so a Load on the returned save starts with the first byte of
// the image.
SaveGame ImageOf(const std::vector<uint8_t>& bytes)
{
    SaveGame save;
    save.Assign(bytes.data(), bytes.size());
    save.SetReadPos(0);
    return save;
}

// A sample becomes fixed once the move passes sqrt(0.08), about 0.283. Below that the head slot is
// overwritten in place, so slow motion does not use up the ring.
TEST(SlashTail, SmallMovesOnlyMoveTheLiveSample)
{
    SlashTail tail;
    tail.Start(0.0f);
    tail.Update({0, 1, 0}, {0, 0, 0}, 0.0f, 0.016f);
    const uint8_t head = tail.head;
    // One Update after Start already leaves three samples, in slots 1, 2 and 3, with the live one
    // at the head.
    EXPECT_EQ(head, 3);
    EXPECT_EQ(tail.strips[0].first, 1);
    tail.Update({0.2f, 1, 0}, {0.2f, 0, 0}, 0.016f, 0.016f);  // 0.2 < sqrt(0.08)
    EXPECT_EQ(tail.head, head);
    EXPECT_EQ(tail.bases[head].x, 0.2f);
    tail.Update({0.5f, 1, 0}, {0.5f, 0, 0}, 0.032f, 0.016f);
    EXPECT_EQ(tail.head, head + 1);
    // The slot that was live takes the new position 0.5 but carries the time 0.016, not 0.032. The
    // samples after it go on from the next slot.
    EXPECT_FLOAT_EQ(tail.times[head], 0.016f);
    EXPECT_EQ(tail.bases[head].x, 0.5f);
}

TEST(SlashTail, RingKeepsTheLastSamplesAndStopsByItself)
{
    SlashTail tail;
    tail.Start(0.0f);
    // Steps of one unit are far over the threshold, so each fixes a sample and the ring of 64
    // wraps. When it is full, the oldest sample sits right after the head, hence the modulo check
    // below.
    for (int i = 0; i < 100; ++i)
        tail.Update({float(i), 1, 0}, {float(i), 0, 0}, 0.01f * i, 0.01f);
    // The strip's first sample is pushed ahead of the head.
    EXPECT_EQ(tail.strips[0].first, uint8_t((tail.head + 1) % 64));
    std::vector<SlashTailVertex> v;
    tail.BuildVertices(0.01f * 99, v);
    // 64 samples of two vertices each plus two joining vertices make 130, which must fit the fixed
    // vertex capacity.
    EXPECT_EQ(v.size(), 64u * 2 + 2);
    EXPECT_LE(v.size(), size_t(kSlashTailVertexCapacity));
    EXPECT_EQ(v[0].u, 0.0f);  // the live sample is fresh

    // Nobody calls Stop here. Update itself sees that the time is past the end, clears active and
    // moves on to the other strip.
    tail.Update({0, 1, 0}, {0, 0, 0}, 10.5f, 0.01f);  // past its own stop time
    EXPECT_FALSE(tail.active);
    EXPECT_EQ(tail.currentStrip, 1);
}

TEST(SlashTail, OldStripFadesWhileTheNextSwingDraws)
{
    SlashTail tail;
    tail.Start(0.0f);
    tail.Update({0, 1, 0}, {0, 0, 0}, 0.0f, 0.01f);
    tail.Update({1, 1, 0}, {1, 0, 0}, 0.1f, 0.01f);
    // Stop tells whether it ended a running swing, so a second call in a row returns false.
    EXPECT_TRUE(tail.Stop());
    EXPECT_FALSE(tail.Stop());
    // The newest sample is from 0.1, so at 0.35 its age is 0.25, still under the default lifetime
    // of 0.3.
    EXPECT_TRUE(tail.IsVisible(0.35f));
    tail.Start(0.35f);
    tail.Update({5, 1, 0}, {5, 0, 0}, 0.35f, 0.01f);
    std::vector<SlashTailVertex> v;
    tail.BuildVertices(0.38f, v);
    // New strip: 3 samples, old strip: 4 samples, each with two joining vertices.
    EXPECT_EQ(v.size(), size_t(3 * 2 + 2 + 4 * 2 + 2));
    // The current strip is written first, starting with its live sample, and the fading strip
    // follows it.
    EXPECT_EQ(v[0].position.x, 5.0f);
    // A sample older than the lifetime keeps an age above 1.
    tail.BuildVertices(0.39f, v);
    // u is age divided by lifetime and is not clamped: the samples of time 0 give 0.39 / 0.3 =
    // 1.3. The old strip is still drawn, as its newest sample has an age of 0.29.
    EXPECT_NEAR(v[v.size() - 4].u, 0.39f / 0.3f, 1e-5f);
    tail.BuildVertices(5.0f, v);
    EXPECT_TRUE(v.empty());
}

// Saving the loaded tail again and comparing bytes covers each saved field without naming it.
TEST(SlashTail, SaveLoadSaveIsIdenticalAndBadIndicesFail)
{
    SlashTail tail;
    tail.Setup("a.dds", nullptr, 0x70101015u, 0.5f);
    tail.Start(1.0f);
    for (int i = 0; i < 5; ++i)
        tail.Update({float(i), 1, 0}, {float(i), 0, 0}, 1.0f + 0.1f * i, 0.1f);
    SaveGame first;
    tail.Save(first);
    // The two 768-byte blocks are 64 positions of 12 bytes each, and the 256-byte block is 64
    // times of 4 bytes. A change to the ring size or the field order changes this sum and the
    // offsets used below.
    EXPECT_EQ(first.Size(), 1u + 1 + 4 + 4 + 4 + 4 + 768 + 768 + 256 + 4 + 24);
    SlashTail loaded;
    SaveGame in = ImageOf(first.Bytes());
    EXPECT_TRUE(loaded.Load(in));
    SaveGame second;
    loaded.Save(second);
    EXPECT_EQ(first.Bytes(), second.Bytes());

    // head 64 (byte offset 14), a strip of 3, a first sample of 200.
    for (size_t offset : {size_t(14), size_t(14 + 4 + 1792), size_t(14 + 4 + 1792 + 4 + 4)}) {
        std::vector<uint8_t> bad = first.Bytes();
        bad[offset] = offset == 14 ? 64 : offset == 14 + 4 + 1792 ? 3 : 200;
        test::LogCapture log;
        SlashTail t;
        // Its own texture and lifetime differ from those in the image, so a refused Load that had
        // already copied fields would show up in the texture name.
        t.Setup("b.dds", nullptr, 0x11223344u, 0.25f);
        SaveGame image = ImageOf(bad);
        EXPECT_FALSE(t.Load(image)) << offset;
        EXPECT_FALSE(t.active);
        EXPECT_EQ(t.head, 0);
        EXPECT_STREQ(t.texture1.CStr(), "b.dds");
        EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
    }

    // A short image keeps the fields it does not reach.
    SlashTail partial;
    // Two bytes reach active and stop there. Load still succeeds, and lifetime stays at its
    // default.
    SaveGame shortImage = ImageOf({1, 0});
    EXPECT_TRUE(partial.Load(shortImage));
    EXPECT_TRUE(partial.active);
    EXPECT_EQ(partial.lifetime, 0.3f);
}

TEST(MeleeAttack, StepsAndPushes)
{
    // A longer frame is cut into more steps, 5 for 0.05 s, and a frame of no time still gets one,
    // so the count can be divided by.
    EXPECT_EQ(MeleeSubSteps(0.05f), 5);
    EXPECT_EQ(MeleeSubSteps(0.0f), 1);
    cvars::game_baseHitImpulse.SetFloat(200.0f);
    // The impulse is divided by the argument and the result is capped: 200 / 100 = 2 passes
    // through, while 200 / 10 = 20 comes out as 8.
    EXPECT_FLOAT_EQ(MeleePushSpeed(10.0f), 8.0f);
    EXPECT_FLOAT_EQ(MeleePushSpeed(100.0f), 2.0f);

    MeleeAttack swing;
    EXPECT_EQ(swing.flags, 0x1c);
    EXPECT_EQ(swing.Update(Matrix44{}, 0.05f, 0, nullptr, 1.0f, nullptr), 0);  // not started
    swing.Start(0.5f, Matrix44{});
    // A shift of 0.009 is too small for a step. previousTransform stays at the start, so small
    // moves add up until they count, but the time still runs: 0.5 - 0.05 = 0.45.
    Matrix44 nearly = Matrix44::FromTranslation({0.009f, 0.0f, 0.0f});
    EXPECT_EQ(swing.Update(nearly, 0.05f, 0, nullptr, 1.0f, nullptr), 0);
    EXPECT_EQ(swing.previousTransform.GetTranslation().x, 0.0f);  // no step taken
    EXPECT_FLOAT_EQ(swing.timeLeft, 0.45f);
}

TEST(MeleeAttack, SaveLoadSaveAndLongHitLists)
{
    MeleeAttack swing;
    // The values differ from those of a new swing (flags start as 0x1c), so a field that Load
    // skipped would change the second image.
    swing.flags = 0x43;
    swing.damage = 12.5f;
    swing.SetBox({{-1, -2, -3}, {1, 2, 3}});
    swing.Start(0.7f, Matrix44::FromTranslation({1, 2, 3}));
    swing.hitCount = 3;
    swing.hitList[0] = 5;
    swing.hitList[1] = 0x1007;
    swing.hitList[2] = 9;
    swing.hitsAtUpdateStart = 1;
    swing.sweepDirection = {0, 0, 1};
    SaveGame first;
    swing.Save(first);
    // The hit list is written as a count and that many handles, here 3 * 4 bytes, not as the whole
    // array. The image is therefore of varying length and ends with the list.
    EXPECT_EQ(first.Size(), 1u + 4 + 4 + 24 + 1 + 1 + 4 + 12 + 48 + 4 + 3 * 4);
    MeleeAttack loaded;
    SaveGame in = ImageOf(first.Bytes());
    loaded.Load(in);
    SaveGame second;
    loaded.Save(second);
    EXPECT_EQ(first.Bytes(), second.Bytes());
    EXPECT_TRUE(loaded.IsInHitList(0x1007));

    // 20 handles stated: 16 kept, the image read to its end.
    SaveGame longList;
    MeleeAttack{}.Save(longList);
    std::vector<uint8_t> bytes = longList.Bytes();
    // The image of a new swing ends with its 4-byte count of 0. That count is cut off and replaced
    // by 20, with the handles 100 to 119 behind it.
    bytes.resize(bytes.size() - 4);
    const uint32_t count = 20;
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
    for (uint32_t h = 100; h < 120; ++h)
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h) + 4);
    SaveGame image = ImageOf(bytes);
    MeleeAttack many;
    many.Load(image);
    EXPECT_EQ(many.hitCount, 16);
    // The first 16 handles are kept, 100 to 115, so 116 is the first one dropped.
    EXPECT_TRUE(many.IsInHitList(115));
    EXPECT_FALSE(many.IsInHitList(116));
    // The four surplus handles are still read past. Otherwise whatever follows the swing in a save
    // would be read from the wrong place.
    EXPECT_EQ(image.Remaining(), 0u);

    // An image that ends before the hit list keeps the counts in range.
    SaveGame cutImage;
    MeleeAttack{}.Save(cutImage);
    std::vector<uint8_t> cut = cutImage.Bytes();
    const int32_t negative = -5;
    // These bytes, at offset 35, hold hitsAtUpdateStart. Load must bring the -5 up to 0, since
    // GetNewHit counts from there and would reach in front of the list.
    std::memcpy(cut.data() + 1 + 4 + 4 + 24 + 1 + 1, &negative, 4);
    // This removes the hit count itself, so the list has to stay empty.
    cut.resize(cut.size() - 4);
    SaveGame shortImage = ImageOf(cut);
    MeleeAttack partial;
    partial.Load(shortImage);
    EXPECT_EQ(partial.hitsAtUpdateStart, 0);
    EXPECT_EQ(partial.GetNewHit(0), nullptr);
}

}  // namespace
}  // namespace vk2::ai
