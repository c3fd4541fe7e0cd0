// The soldier's sentences: names by voice, the shared pauses between
// soldiers, the health gates, the cinematic gate, the teammate death
// announcement window, the ungated death sentence, the new-enemy sentence by
// class and the debug lines.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "../monster_fixture.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/soldier.h"
#include "ai/monsters/soldier_sentences.h"
#include "ai/speech_sentences.h"
#include "app/cameras/cinematics.h"

namespace vk2::ai::test {
namespace {

// A monster that can stand in for another class (the kinds that have no
// factory in these tests).
class StandIn : public RecordingMonster {
public:
    // Has no parent at first; SetUp links it to RecordingMonster before registering it, so that
    // casts up the chain work.
    static ClassInfo s_standIn;
    StandIn() { SetClassInfo(&s_standIn); }
    // Swaps the class record alone: the object remains a StandIn in memory, so code that goes by
    // the record must not use members of the class it poses as. The record has to outlive its use
    // here.
    void Become(const ClassInfo* info) { SetClassInfo(info); }
};
inline ClassInfo StandIn::s_standIn("SpeechStandIn", sizeof(StandIn), &CreateClassInstance<StandIn>,
                                    &DestroyClassInstance, nullptr);

// Sets up soldiers whose sentences can be followed from outside. A spoken sentence shows in three
// ways: the return value of the Say methods, the shared pauses read by GetSentenceTimeout, and the
// log lines that the debug switch turns on. The pauses, the switch and the cinematics object are
// global, so each is put back after the test. Tests move the clock by Advance or set it directly
// when an exact moment counts.
class SoldierSpeechTest : public MonsterTest {
protected:
    void SetUp() override {
        MonsterTest::SetUp();
        RegisterMonsterKindClasses();
        StandIn::s_standIn.parent = &RecordingMonster::s_classInfo;
        RegisterClassInfo(StandIn::s_standIn);
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + R"(
            soldier = { class = 'Soldier', model = 'beast', health = 100, damageable = true, relationship_group = 1,
                        ranged_weapon = '' },
            stand_in = { class = 'SpeechStandIn', model = 'beast', health = 100, relationship_group = 2 },
        )"));
        ClearSentenceTimeouts();
        cvars::ai_debugSentences.SetInt(1);
    }
    void TearDown() override {
        cvars::ai_debugSentences.SetInt(0);
        ClearSentenceTimeouts();
        // Destroyed just when this fixture created it; an object that was already there is left to
        // its owner.
        if (m_ownCinematics) Cinematics::Destroy();
        MonsterTest::TearDown();
    }
    Soldier* Spawn(const Vec3& at = {}) {
        Soldier* s = Soldier::Cast(m_container->SpawnEntityByDefName("soldier", nullptr));
        EXPECT_NE(s, nullptr);
        if (s) s->SetPosition(at);
        return s;
    }
    void Cinematic(bool playing) {
        if (!GetCinematics()) {
            Cinematics::Create();
            m_ownCinematics = true;
        }
        // A time of 0 counts as playing and a negative one as stopped, so no real cinematic needs
        // to be loaded.
        GetCinematics()->currentTime = playing ? 0.0f : -1.0f;
    }
    static std::vector<float> Times() {
        std::vector<float> t;
        // A snapshot over every sentence kind, so that a test can show in one comparison that no
        // pause moved.
        for (int k = 0; k < kSentenceKindCount; ++k) t.push_back(GetSentenceTimeout(k));
        return t;
    }
    bool m_ownCinematics = false;
};

TEST_F(SoldierSpeechTest, NamesCarryTheVoiceNumberAndTheBanksSpelling) {
    // The voice index counts from 0 and the name from 1, so index 1 ends in 2. The two spellings,
    // solder and soldier, must stay as they are: the names have to match those in the banks.
    EXPECT_EQ(SoldierSentenceName(SoldierSentence::kLeftAlone, 1), "sentences_solder_LeftAlone2");
    EXPECT_EQ(SoldierSentenceName(SoldierSentence::kCombatGroup, 0), "sentences_soldier_CombatGroup1");
    EXPECT_EQ(SoldierSentenceName(SoldierSentence::kManDownGroup, 0), "sentences_solder_ManDownGroup1");
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    // Spawning picks one of two voices; the line below fixes it so that the expected suffix is
    // known.
    EXPECT_TRUE(s->m_voicePackIdx == 0 || s->m_voicePackIdx == 1);
    s->m_voicePackIdx = 1;
    char name[64];
    s->FormatSentenceName("sentences_soldier_Pain", name, sizeof name);
    EXPECT_STREQ(name, "sentences_soldier_Pain2");
}

TEST_F(SoldierSpeechTest, TwoSoldiersFiringWithinASecondSayOneCombatSentence) {
    LogCapture log;
    Soldier* a = Spawn();
    Soldier* b = Spawn({3, 0, 0});
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->SayCombat());
    // The pause is drawn at random, so the test checks its limits: from 5 to 6.5 s after now.
    const float next = GetSentenceTimeout(SentenceKind::kCombat);
    EXPECT_GE(next, GameClock::gameTime + 4.0f + 1.0f);  // 4 .. 5.5, then the global second
    EXPECT_LE(next, GameClock::gameTime + 5.5f + 1.0f);
    Advance(0.9f);
    // The second soldier has not spoken yet and is still refused, since the pauses belong to the
    // sentence kinds and not to the speaker.
    EXPECT_FALSE(b->SayCombat());
    // Counts the debug line, which the second, refused call must not write again.
    EXPECT_EQ(log.Count(kLogMaskAll, "Sentence: type = COMBAT, timeout = "), 1);
    EXPECT_TRUE(log.Contains("Sentence: global timeout = 1.0"));
}

TEST_F(SoldierSpeechTest, PainIsSaidAboveATenthOfHealthOnly) {
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    struct Case {
        float health;
        bool said;
    };
    // The limit itself is refused: of 100 health, 10 is not above a tenth.
    for (const Case c : {Case{15.0f, true}, Case{10.0f, false}, Case{5.0f, false}}) {
        // Without this the pause from the first sentence would silence the later cases, and their
        // refusals would say nothing about health.
        ClearSentenceTimeouts();
        s->SetHealth(c.health);
        EXPECT_EQ(s->SayPain(), c.said) << c.health;
    }
    // The combat sentence wants more than a fifth.
    ClearSentenceTimeouts();
    s->SetHealth(20.0f);
    EXPECT_FALSE(s->SayCombat());
    // No clearing is needed between the two calls: a refused sentence starts no pause.
    s->SetHealth(21.0f);
    EXPECT_TRUE(s->SayCombat());
}

TEST_F(SoldierSpeechTest, ACinematicSilencesEveryoneAndMovesNoTime) {
    Soldier* s = Spawn();
    PlayerCharacter* p = PlayerAt({0, 0, -5});
    ASSERT_TRUE(s && p);
    // A fresh memory entry meets the new-enemy sentence's own condition, so its refusal below is
    // due to the cinematic alone. The same call succeeds once that has stopped.
    s->m_targetMemory.Remember(p->GetPos(), p, true, false);
    Cinematic(true);
    const std::vector<float> before = Times();
    EXPECT_FALSE(s->SayCombat());
    EXPECT_FALSE(s->SayPain());
    // Even the death sentence, which ignores the pauses, yields to a cinematic.
    EXPECT_FALSE(s->SayDeath());
    EXPECT_FALSE(s->SayNewEnemy(p));
    EXPECT_FALSE(s->SayThrowGrenade());
    EXPECT_EQ(Times(), before);
    Cinematic(false);
    EXPECT_TRUE(s->SayNewEnemy(p));
}

TEST_F(SoldierSpeechTest, AMatesDeathIsAnnouncedInItsWindowOrLost) {
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    // Marks the announcement as pending; UpdateSpeech makes it later, once the delay has passed.
    s->OnSquadMemberDied();
    const float died = GameClock::gameTime;
    Advance(1.0f);
    s->UpdateSpeech();
    EXPECT_TRUE(s->m_needToAnounceTeammateDeath);
    // Times are set from the moment of death, not added up, to hit the edge: at exactly 1.5 s the
    // soldier still waits, and at 1.55 s it speaks.
    GameClock::gameTime = died + 1.5f;
    s->UpdateSpeech();
    EXPECT_TRUE(s->m_needToAnounceTeammateDeath);
    GameClock::gameTime = died + 1.55f;
    s->UpdateSpeech();
    EXPECT_FALSE(s->m_needToAnounceTeammateDeath);
    // Alone: the left-alone sentence and its pauses.
    EXPECT_FLOAT_EQ(GetSentenceTimeout(SentenceKind::kLeftAlone), GameClock::gameTime + 2.0f);
    // The announcement holds back the combat sentence as well, and for longer than its own kind.
    EXPECT_FLOAT_EQ(GetSentenceTimeout(SentenceKind::kCombat), GameClock::gameTime + 3.0f);

    // A cinematic over the whole window: nothing, and never later.
    ClearSentenceTimeouts();
    s->OnSquadMemberDied();
    const float again = GameClock::gameTime;
    Cinematic(true);
    // Steps from 1.0 to 5.25 s, so UpdateSpeech is called many times while the announcement is due
    // but silenced.
    for (float t = 1.0f; t < 5.5f; t += 0.25f) {
        GameClock::gameTime = again + t;
        s->UpdateSpeech();
    }
    Cinematic(false);
    GameClock::gameTime = again + 6.0f;
    s->UpdateSpeech();
    // The flag is down although nothing was said, so the announcement cannot come up again. The
    // pause still at 0 below proves the silence.
    EXPECT_FALSE(s->m_needToAnounceTeammateDeath);
    EXPECT_FLOAT_EQ(GetSentenceTimeout(SentenceKind::kLeftAlone), 0.0f);
}

TEST_F(SoldierSpeechTest, TheDeathSentenceIsNeverHeldBack) {
    Soldier* a = Spawn();
    Soldier* b = Spawn({2, 0, 0});
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->SayDeath());
    // A pause of 100 s would silence another kind for the whole test; the second soldier speaks in
    // spite of it.
    SetSentenceTimeout(SentenceKind::kDeath, GameClock::gameTime + 100.0f);
    EXPECT_TRUE(b->SayDeath());
    EXPECT_TRUE(b->SentenceAllowed(SentenceKind::kDeath));
}

TEST_F(SoldierSpeechTest, TheNewEnemySentenceNamesTheEnemysClass) {
    // Without an enemy the general sentence is chosen, so the caller needs no null check.
    EXPECT_EQ(NewEnemySentence(nullptr), SoldierSentence::kNewEnemy);
    PlayerCharacter* p = PlayerAt({0, 0, -5});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(NewEnemySentence(p), SoldierSentence::kNewEnemyPlayer);
    struct Case {
        const char* className;
        int sentence;
    };
    // The last case has no sentence of its own and falls back to the general one.
    const Case cases[] = {{"Hunter", SoldierSentence::kNewEnemyHunter},
                          {"Kamikadze", SoldierSentence::kNewEnemyKamikadze},
                          {"Terminator", SoldierSentence::kNewEnemyTerminator},
                          {"Sparg", SoldierSentence::kNewEnemySparg},
                          {"Marauder", SoldierSentence::kNewEnemy}};
    // The registry keeps the records: they live as long as the process.
    static std::vector<std::unique_ptr<ClassInfo>> infos;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto* e = static_cast<StandIn*>(m_container->SpawnEntityByDefName("stand_in", nullptr));
        ASSERT_NE(e, nullptr);
        // Found because SetUp registered the monster kinds; a record is enough here, as no object
        // of that class is created.
        ClassInfo* parent = FindClassInfo(c.className);
        ASSERT_NE(parent, nullptr) << c.className;
        // The records are made on the first run and used again if the test is repeated in the same
        // process, so none is registered twice.
        if (infos.size() <= i) {
            // The new record has a name of its own and the wanted class as parent, so the sentence
            // must be found through the parent chain and not by comparing the name. Holding each
            // by unique_ptr keeps its address fixed when the vector grows.
            infos.push_back(std::make_unique<ClassInfo>("SpeechStandInKind", sizeof(StandIn),
                                                        &CreateClassInstance<StandIn>, &DestroyClassInstance, parent));
            RegisterClassInfo(*infos.back());
        }
        e->Become(infos[i].get());
        EXPECT_EQ(NewEnemySentence(e), c.sentence) << c.className;
        // Gives the entity its own record back, so it does not pose as another class for the rest
        // of the test.
        e->Become(&StandIn::s_standIn);
    }
    // Said only while the entry is fresh.
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->SayNewEnemy(p));  // not in the memory
    s->m_targetMemory.Remember(p->GetPos(), p, true, false);
    // The entry is now 2.5 s old, too old for the sentence.
    Advance(2.5f);
    EXPECT_FALSE(s->SayNewEnemy(p));
    // Seeing the player again renews the entry but not the time it was acquired, so an enemy known
    // for a while is not announced as new.
    s->m_targetMemory.Remember(p->GetPos(), p, true, false);
    EXPECT_FALSE(s->SayNewEnemy(p));  // acquired 2.5 s ago
}

}  // namespace
}  // namespace vk2::ai::test
