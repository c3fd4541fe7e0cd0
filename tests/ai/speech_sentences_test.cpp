// The speech pauses: the shared per-kind times, the global pause, the
// speaker's claim, the debug lines, and their block of the save body through
// the game logic's AI hooks (save, load, clear).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/ai_manager.h"
#include "ai/speech_sentences.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/game_logic.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Checks the speech timeouts, which are program-wide state and not owned by the fixture, so setup
// and teardown both clear them. The tests write times directly or through a claim, then compare
// them with GameClock::gameTime, which starts at 10 so that "now" differs from a zeroed time. The
// later tests send the same times through a SaveGame, once through the AI hooks and then straight
// into LoadSentenceTimeouts with damaged input. The stimulus list exists during each test because
// the hooks' save body holds its image as well as the sentence block.
class SpeechSentencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSentenceTimeouts();
        StimulusList::Create();
        GameClock::gameTime = 10.0f;
    }
    void TearDown() override {
        cvars::ai_debugSentences.SetInt(0);
        ClearSentenceTimeouts();
        StimulusList::Destroy();
        GameClock::gameTime = 0.0f;
    }
};

TEST_F(SpeechSentencesTest, GlobalPauseStartsFromNowOrFromALaterTime) {
    // Reload's 15 is later than now, so the pause adds to it: 15 + 2 = 17. The other kinds are at
    // 0, already past, so they count from now: 10 + 2 = 12.
    SetSentenceTimeout(SentenceKind::kReload, 15.0f);
    SetSentenceGlobalTimeout(2.0f);
    for (int k = 0; k < kSentenceKindCount; ++k)
        EXPECT_FLOAT_EQ(GetSentenceTimeout(k), k == SentenceKind::kReload ? 17.0f : 12.0f) << k;
}

TEST_F(SpeechSentencesTest, NamesOutsideTheTableAreCombat) {
    EXPECT_STREQ(GetSentenceKindName(0), "COMBAT");
    EXPECT_STREQ(GetSentenceKindName(13), "ENEMY_FOUND_PLAYER_MUTANT");
    EXPECT_STREQ(GetSentenceKindName(18), "ENEMY_FOUND_TERMINATOR");
    // 18 is the last index with a name of its own; 19 and -1 check the fallback on both sides of
    // the table.
    EXPECT_STREQ(GetSentenceKindName(19), "COMBAT");
    EXPECT_STREQ(GetSentenceKindName(-1), "COMBAT");
}

TEST_F(SpeechSentencesTest, AClaimWaitsItsKindAndPausesEveryKindAndPrintsOnlyWhenDebugging) {
    LogCapture log;
    ASSERT_TRUE(ClaimSentence(SentenceKind::kPain, 5.0f, 1.0f));
    // The kind: now + 5, then the global pause on top.
    EXPECT_FLOAT_EQ(GetSentenceTimeout(SentenceKind::kPain), 16.0f);
    EXPECT_FLOAT_EQ(GetSentenceTimeout(SentenceKind::kReload), 11.0f);
    EXPECT_TRUE(log.Console().empty());
    // Silent while the kind's time is later than now.
    EXPECT_FALSE(ClaimSentence(SentenceKind::kReload, 5.0f, 1.0f));
    // Reload was never claimed; the 11 comes from Pain's global pause (10 + 1). A refused claim
    // must not push that time further.
    EXPECT_FLOAT_EQ(GetSentenceTimeout(SentenceKind::kReload), 11.0f);

    cvars::ai_debugSentences.SetInt(1);
    // 20 is past Reload's 11, so the claim succeeds. The log shows the delays as passed in, not
    // the resulting clock times.
    GameClock::gameTime = 20.0f;
    ASSERT_TRUE(ClaimSentence(SentenceKind::kReload, 3.0f, 2.0f));
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "Sentence: type = RELOAD, timeout = 3.0"));
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "Sentence: global timeout = 2.0"));
    EXPECT_EQ(log.Console().size(), 2u);
}

TEST_F(SpeechSentencesTest, TheSaveBodyKeepsTheTimesAndClearingTheWorldZeroesThem) {
    const GameLogicAiHooks hooks = AiManagerGameLogicHooks();
    // A different time for each kind, such as 10.5 for kind 7, makes a swapped or shifted entry
    // show after loading.
    for (int k = 0; k < kSentenceKindCount; ++k) SetSentenceTimeout(k, 1.5f * static_cast<float>(k));
    SaveGame save;
    hooks.save(save);
    EXPECT_EQ(save.Size(), StimulusList::kImageBytes + kSentenceBlockBytes);

    // Clearing before the load proves that the times checked later come from the image and are not
    // left over.
    hooks.clear();
    for (int k = 0; k < kSentenceKindCount; ++k) EXPECT_EQ(GetSentenceTimeout(k), 0.0f) << k;

    save.SetReadPos(0);
    ASSERT_TRUE(hooks.load(save));
    for (int k = 0; k < kSentenceKindCount; ++k) EXPECT_FLOAT_EQ(GetSentenceTimeout(k), 1.5f * k) << k;
    // Nothing may remain, or whatever reads the save body next would start at the wrong offset.
    EXPECT_EQ(save.Remaining(), 0u);
}

TEST_F(SpeechSentencesTest, ANonFiniteOrShortBlockRefusesTheImageAndKeepsTheTimes) {
    SetSentenceTimeout(SentenceKind::kDeath, 4.0f);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float value : bad) {
        SaveGame save;
        // Only kind 7 is bad, after seven good values. Kinds read before it must not be stored
        // either, so kCombat stays at 0 and does not become 1.
        for (int k = 0; k < kSentenceKindCount; ++k) save.WriteFloat(k == 7 ? value : 1.0f);
        save.SetReadPos(0);
        LogCapture log;
        EXPECT_FALSE(LoadSentenceTimeouts(save));
        EXPECT_TRUE(save.Refused());
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, "INTERESTING_SOUND"));
        EXPECT_FLOAT_EQ(GetSentenceTimeout(SentenceKind::kDeath), 4.0f);
        EXPECT_FLOAT_EQ(GetSentenceTimeout(SentenceKind::kCombat), 0.0f);
    }
    SaveGame shortImage;
    // Eighteen floats cover kinds 0 to 17, so the read runs out at the last kind.
    for (int k = 0; k < 18; ++k) shortImage.WriteFloat(1.0f);
    shortImage.SetReadPos(0);
    LogCapture log;
    EXPECT_FALSE(LoadSentenceTimeouts(shortImage));
    EXPECT_TRUE(shortImage.Refused());
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_FLOAT_EQ(GetSentenceTimeout(SentenceKind::kDeath), 4.0f);
}

}  // namespace
}  // namespace vk2::ai::test
