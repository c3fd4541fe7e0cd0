// Sound emitters: tagged cues on a moving source, and the emitter pool.
#include "audio/sound_emitter.h"
#include "support/sound_fixture.h"

namespace vk2::test {
namespace {

using SoundEmitterTest = SoundTest;

// Checks that an emitter keeps track of the cues it started, moves them with it and lets go of
// them when they end, and that emitters come from a fixed pool. A cue carries an id: playing a
// nonzero id again replaces the old cue, while id 0 adds another one each time. Calls that cannot
// be served return a shared dummy emitter or the cue handle -1, so callers need no null check.
// Finished cues stay listed until the emitter is next moved.
TEST_F(SoundEmitterTest, TaggedCuesRestartAndUntaggedOnesAddUp)
{
    SoundEmitter* e = SoundEmitter::Create();
    ASSERT_NE(e, SoundEmitter::Dummy());
    const int32_t first = SoundEmitter::PlayCue(e, "vd/tests/loop", 5, kCuePositioned);
    const int32_t second = SoundEmitter::PlayCue(e, "vd/tests/loop", 5, kCuePositioned);
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_EQ(e->cueCount, 1u);
    EXPECT_EQ(e->cues[0].handle, second);
    EXPECT_FALSE(SoundCue::IsPlaying(first));  // stopped before the second started
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(SoundEmitter::PlayCue(e, "vd/tests/loop", 0, kCuePositioned), -1);
    EXPECT_EQ(e->cueCount, 4u);
    EXPECT_TRUE(SoundEmitter::IsCuePlaying(e, 5));
    // Stopping id 0 ends all three untagged cues at once and leaves the tagged one.
    SoundEmitter::StopCue(e, 0);
    EXPECT_EQ(e->cueCount, 1u);
    EXPECT_EQ(e->cues[0].id, 5);
    SoundEmitter::Release(e);
}

TEST_F(SoundEmitterTest, EightCuesAtMost)
{
    SoundEmitter* e = SoundEmitter::Create();
    for (int i = 0; i < kMaxEmitterCues; ++i)
        ASSERT_NE(SoundEmitter::PlayCue(e, "vd/tests/loop", 0, kCuePlain), -1);
    const int32_t live = SoundCuesInUse();
    // The ninth cue is refused before it takes a slot from the shared cue table, as the unchanged
    // count shows.
    EXPECT_EQ(SoundEmitter::PlayCue(e, "vd/tests/loop", 0, kCuePlain), -1);
    EXPECT_EQ(SoundCuesInUse(), live);
    SoundEmitter::StopAll(e);
    EXPECT_EQ(e->cueCount, 0u);
    // The emitter's own list is empty right after StopAll; the shared table is counted after a cue
    // update.
    Sound()->UpdateCues();
    EXPECT_EQ(SoundCuesInUse(), 0);
    SoundEmitter::Release(e);
}

TEST_F(SoundEmitterTest, PositionFollowsAndFinishedCuesDropOut)
{
    SoundEmitter* e = SoundEmitter::Create();
    const int32_t brief = SoundEmitter::PlayCue(e, "vd/tests/short", 1, kCuePositioned);
    const int32_t bed = SoundEmitter::PlayCue(e, "vd/tests/loop", 2, kCuePositioned);
    ASSERT_NE(brief, -1);
    SoundEmitter::SetPosition(e, {4, 5, 6});
    EXPECT_EQ(SoundCueSlot(bed).position.y, 5.0f);
    ASSERT_TRUE(RunUntil([&] { return !SoundCue::IsValid(brief); }));
    EXPECT_FALSE(SoundEmitter::IsCuePlaying(e, 1));
    // The finished cue no longer counts as playing but is still in the list. The next SetPosition
    // drops it, and the remaining cue moves to index 0.
    EXPECT_EQ(e->cueCount, 2u);
    SoundEmitter::SetPosition(e, {7, 8, 9});
    ASSERT_EQ(e->cueCount, 1u);
    EXPECT_EQ(e->cues[0].id, 2);
    EXPECT_EQ(SoundCueSlot(bed).position.x, 7.0f);
    SoundEmitter::SetCueVolume(e, 2, 0.25f);
    EXPECT_EQ(SoundEmitter::GetCueVolume(e, 2), 0.25f);
    // An id that the emitter does not hold reads as volume 0.
    EXPECT_EQ(SoundEmitter::GetCueVolume(e, 9), 0.0f);
    SoundEmitter::SetCuePitch(e, 2, 1.5f);
    float pitch = 0;
    SoundCueSlot(bed).event->GetPitch(&pitch);
    EXPECT_EQ(pitch, 1.5f);
    SoundEmitter::Release(e);
}

TEST_F(SoundEmitterTest, ThePoolHoldsOneThousandTwentyFourEmitters)
{
    std::vector<SoundEmitter*> all;
    for (int i = 0; i < kMaxSoundEmitters; ++i) {
        all.push_back(SoundEmitter::Create());
        ASSERT_NE(all.back(), SoundEmitter::Dummy()) << i;
    }
    EXPECT_EQ(SoundEmitter::InUse(), kMaxSoundEmitters);
    EXPECT_EQ(SoundEmitter::Create(), SoundEmitter::Dummy());
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Too many sound emitters (1024 max allowed)"));
    SoundEmitter::Release(all[77]);
    // With the pool full, the only free place is the one just released, so the same address comes
    // back.
    EXPECT_EQ(SoundEmitter::Create(), all[77]);
    SoundEmitter::Release(SoundEmitter::Dummy());
    // Releasing the dummy must not lower the count, since it never came from the pool.
    EXPECT_EQ(SoundEmitter::InUse(), kMaxSoundEmitters);
    // Emitters do not overlap.
    std::sort(all.begin(), all.end());
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_GE(reinterpret_cast<uint8_t*>(all[i]) - reinterpret_cast<uint8_t*>(all[i - 1]),
                  static_cast<ptrdiff_t>(sizeof(SoundEmitter)));
}

// Uses no fixture, so no sound system is running. The dummy accepts the usual calls, keeps no cues
// and is not counted as in use.
TEST(SoundEmitterWithoutSoundTest, EveryRequestGetsTheDummy)
{
    ASSERT_FALSE(SoundSystem::IsAvailable());
    SoundEmitter* e = SoundEmitter::Create();
    EXPECT_EQ(e, SoundEmitter::Dummy());
    EXPECT_EQ(SoundEmitter::PlayCue(e, "vd/tests/tone", 1, kCuePlain), -1);
    EXPECT_EQ(e->cueCount, 0u);
    SoundEmitter::Release(e);
    EXPECT_EQ(SoundEmitter::InUse(), 0);
}

}  // namespace
}  // namespace vk2::test
