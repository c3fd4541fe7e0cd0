// The animation sequencer: its queue over thinks, the debug line, the
// selector's text and items.
#include <gtest/gtest.h>

#include "app/devtools/selector.h"
#include "chess/sequencer/anim_sequencer.h"
#include "entity/animated_entity_fixture.h"
#include "render/model/anim_names.h"

namespace vk2::ai::test {
namespace {

// Drives one spawned sequencer by hand in 0.1 s thinks and checks which activities start, in what
// order, and where the queue index ends up. SetUp registers the class and builds the model before
// loading the def that names both, then spawns the entity the tests share through seq. Tests queue
// activities directly or through selector items, and Run turns the thinks that follow into a list
// of starts.
class SequencerTest : public AnimatedTest {
protected:
    void SetUp() override
    {
        AnimatedTest::SetUp();
        RegisterAnimSequencerClass();
        idle = rend::GetActivityId("IDLE");
        active = rend::GetActivityId("ACTIVE");
        move1 = rend::GetActivityId("MOVE_1");
        AnimModel& m = MakeModel({{-1, {}, {}}, {0, {0, 1, 0}, {}}});
        // Each sequence lasts half a second.
        for (const auto& [name, id] : {std::pair{"idle", idle}, {"active", active}, {"move", move1},
                                       {"transition", rend::GetActivityId("TRANSITION")}})
            m.Add({name, id, 0.5f, {Slide(1, {0, 1, 0}, {0, 2, 0})}});
        // A fatal failure here or below ends SetUp and gtest skips the test body, so tests may use
        // seq without a null check.
        ASSERT_TRUE(LoadDefs("Def = { seq = { class = 'AnimSequencer', model = 'm' } }"));
        seq = AnimSequencer::Cast(m_container->SpawnEntityByDefName("seq", nullptr));
        ASSERT_NE(seq, nullptr);
    }
    // The activities started over n thinks of 0.1 s (a restart counts again).
    std::vector<int> Run(int n)
    {
        std::vector<int> started;
        for (int i = 0; i < n; ++i) {
            const bool wasDone = seq->IsActivityDone();
            const int before = seq->current;
            const float t = seq->GetLocalTime();
            Step(seq, 0.1f);
            const bool playing = !seq->IsActivityDone();
            // Three signs of a start: the index moved to a real entry, a finished activity plays
            // again, or local time went back, as when a lone cycling entry restarts with the index
            // still 0. The bound on queueCount drops the step past the end: 1 to 2 with two
            // entries records nothing.
            if ((seq->current != before && seq->current < seq->queueCount) || (wasDone && playing) ||
                (playing && seq->GetLocalTime() < t))
                started.push_back(seq->GetCurrentActivity());
        }
        return started;
    }
    int idle = 0, active = 0, move1 = 0;
    AnimSequencer* seq = nullptr;
};

TEST_F(SequencerTest, PlaysTheQueueOnceOrCycling)
{
    // Cycling: the one entry restarts each time it finishes.
    seq->Enqueue(idle);
    EXPECT_EQ(Run(16), (std::vector<int>{idle, idle, idle}));
    EXPECT_EQ(seq->current, 0);

    // Not cycling: A, then B queued while A plays, then rest after B.
    seq->OnSelectorItem(2, "Clear");
    seq->cycled = false;
    seq->Enqueue(active);
    Run(1);
    EXPECT_EQ(seq->GetCurrentActivity(), active);
    seq->Enqueue(move1);
    EXPECT_EQ(Run(20), (std::vector<int>{move1}));
    // Two entries, so 2 is one past the end; the next Enqueue fills exactly that slot.
    EXPECT_EQ(seq->current, 2);
    EXPECT_TRUE(seq->IsActivityDone());

    // After the queue ran out, a new entry plays next.
    seq->Enqueue(idle);
    // The index is already 2 before this run, so the start shows only as done turning to playing.
    EXPECT_EQ(Run(10), (std::vector<int>{idle}));
    EXPECT_EQ(seq->current, 3);
}

TEST_F(SequencerTest, TwoEntriesQueuedBeforeAThinkPlayInOrder)
{
    seq->cycled = false;
    seq->Enqueue(idle);
    seq->Enqueue(active);
    // Enqueue alone starts nothing; the index stays -1 until a think.
    EXPECT_EQ(seq->current, -1);
    EXPECT_EQ(Run(20), (std::vector<int>{idle, active}));
    EXPECT_EQ(seq->current, 2);
    // Run out: two more entries queued together play in order, none replays.
    seq->Enqueue(move1);
    seq->Enqueue(idle);
    EXPECT_EQ(Run(20), (std::vector<int>{move1, idle}));
}

TEST_F(SequencerTest, AFullQueueRefusesTheNextEntry)
{
    for (int i = 0; i < AnimSequencer::kMaxQueue; ++i)
        ASSERT_TRUE(seq->Enqueue(idle));
    // Capturing starts after the queue is filled, so the message can only come from the refused
    // entry.
    LogCapture log;
    EXPECT_FALSE(seq->Enqueue(active));
    EXPECT_EQ(seq->queueCount, AnimSequencer::kMaxQueue);
    EXPECT_TRUE(log.Contains("queue is full"));
}

TEST_F(SequencerTest, DebugLineMarksTheCurrentEntry)
{
    seq->Enqueue(idle);
    seq->Enqueue(active);
    seq->current = 1;
    EXPECT_EQ(seq->DebugLine(), "^2 IDLE ^1ACTIVE^2");
    // This value adds no name, only the separating space at the end.
    seq->Enqueue(rend::kActivityCount);
    EXPECT_EQ(seq->DebugLine(), "^2 IDLE ^1ACTIVE^2 ");
}

TEST_F(SequencerTest, SelectorTextAndItems)
{
    // Names are right-aligned to 15 characters: 11 spaces before IDLE, 9 before ACTIVE. TRANSITION
    // is in the model but not listed.
    EXPECT_EQ(seq->SelectorText(), "anim->;Cycled;Clear;           IDLE;         ACTIVE;         MOVE_1;");
    Selector* selector = Selector::Create();
    ASSERT_NE(selector, nullptr);
    seq->OpenSelector();
    EXPECT_EQ(selector->Count(), 6);
    seq->cycled = false;
    seq->OnSelectorItem(1, "Cycled");
    EXPECT_TRUE(seq->cycled);
    seq->OnSelectorItem(1, "Cycled");
    EXPECT_FALSE(seq->cycled);

    seq->OnSelectorItem(3, "           IDLE");
    // Entries are matched by their text without the padding; an unknown name is still queued, as
    // kActivityCount.
    seq->OnSelectorItem(7, "  NO_SUCH_ACTIVITY");
    ASSERT_EQ(seq->queueCount, 2);
    EXPECT_EQ(seq->queue[0], idle);
    EXPECT_EQ(seq->queue[1], rend::kActivityCount);

    // Clear: empty queue, nothing playing, the identity transform.
    Run(3);
    seq->SetPosition(Vec3{3, 0, 4});
    seq->OnSelectorItem(2, "Clear");
    EXPECT_EQ(seq->queueCount, 0);
    // Clear leaves 0, not the -1 of a fresh sequencer.
    EXPECT_EQ(seq->current, 0);
    EXPECT_EQ(seq->GetCurrentActivity(), kActivityNone);
    EXPECT_TRUE(NearMatrix(seq->GetWorldTransform(), Matrix44{}));
    Selector::Destroy();
}

TEST_F(SequencerTest, PreviewAnimationQueuesFakeAndLogsTheQueue)
{
    LogCapture log;
    ASSERT_TRUE(seq->StartPreviewAnimation("move"));
    ASSERT_EQ(seq->queueCount, 1);
    EXPECT_EQ(seq->queue[0], 4);
    // No think has run, yet the new entry is already marked as current.
    EXPECT_TRUE(log.Has(LogLevel::INFO, "^2 ^1FAKE^2"));
}

}  // namespace
}  // namespace vk2::ai::test
