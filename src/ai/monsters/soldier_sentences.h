#pragma once
// The soldier's voice sentences: each sentence's name base, its kind in the
// shared speech pauses (speech_sentences.h) and the pauses it sets once it
// is said. Nothing is said while a cinematic plays; every sentence but the
// death one waits for its kind's time. A said sentence plays its name
// ("<base><voice>") as an event on the speaker's emitter, so a new sentence
// cuts the last one; a name the sound bank lacks plays nothing while its
// pauses still apply.
#include <string>

namespace vk2::ai {

class BaseEntity;

namespace SoldierSentence {
constexpr int kCombatAlone = 0;
constexpr int kCombatGroup = 1;
constexpr int kLostEnemy = 2;
constexpr int kEnemyKilled = 3;
constexpr int kNewEnemy = 4;
constexpr int kNewEnemyPlayer = 5;
constexpr int kNewEnemyHunter = 6;
constexpr int kNewEnemyKamikadze = 7;
constexpr int kNewEnemyTerminator = 8;
constexpr int kNewEnemySparg = 9;
constexpr int kPain = 10;
constexpr int kDeath = 11;
constexpr int kLeftAlone = 12;
constexpr int kManDownGroup = 13;
constexpr int kSuspiciousSound = 14;
constexpr int kIncomingGrenade = 15;
constexpr int kIncomingExplosive = 16;
constexpr int kThrowGrenade = 17;
constexpr int kReload = 18;
constexpr int kCount = 19;
}  // namespace SoldierSentence

// The sound cue id a sentence plays under (a new sentence stops the last).
constexpr int kSentenceCue = 7;

// The sentence's name base ("" outside the table).
const char* SoldierSentenceBase(int sentence);
// Its kind in the shared pauses (-1 outside the table).
int SoldierSentenceKind(int sentence);
// "<base><voice + 1>": voice 0 or 1 gives the names ending in 1 or 2.
std::string SoldierSentenceName(int sentence, int voice);
// The new-enemy sentence for the enemy's class (the plain one for another
// class or none).
int NewEnemySentence(BaseEntity* enemy);
// A cinematic sequence plays: nobody speaks.
bool SentencesSilenced();
// Says the sentence through the gates and applies its pauses; false when a
// gate kept it silent (no pause changes then).
bool SaySoldierSentence(BaseEntity* speaker, int voice, int sentence);

}  // namespace vk2::ai
