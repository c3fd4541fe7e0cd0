/*
 * Names a soldier's spoken lines, decides whether one may be said now, plays it and sets the
 * pauses that follow. SaySoldierSentence is the main path: it takes the sentence's table row,
 * refuses while a cinematic plays or before the timeout of the row's kind, starts the sound and
 * hands over to ApplyTiming. Timeouts are set per kind and not per speaker, so one soldier's line
 * also holds back the others. NewEnemySentence picks the sentence for an enemy by its class and
 * leaves the saying to its caller.
 */
#include "ai/monsters/soldier_sentences.h"

#include <cstdio>

#include "ai/speech_sentences.h"
#include "app/cameras/cinematics.h"
#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "core/console/cvar_table.h"
#include "entity/base_entity.h"
#include "platform/random.h"

namespace vk2::ai {
namespace {

using namespace SentenceKind;
namespace S = SoldierSentence;

// The table is indexed by the sentence number, so its rows must stay in the order of those
// numbers. Several rows may share a kind and with it a timeout, as the two combat lines do. A row
// left out at the end would be zeroed and have a null base.
struct SentenceRow {
    const char* base;
    int kind;
};
// Some bases are spelled "solder" and stay so: the sound banks name them so.
const SentenceRow kRows[SoldierSentence::kCount] = {
    {"sentences_soldier_CombatAlone", kCombat},
    {"sentences_soldier_CombatGroup", kCombat},
    {"sentences_soldier_LostEnemy", kEnemyOccluded},
    {"sentences_soldier_EnemyKilled", kEnemyDied},
    {"sentences_soldier_NewEnemy", kEnemyFound},
    {"sentences_soldier_NewEnemyPlayer", kEnemyFound},
    {"sentences_soldier_NewEnemyHunter", kEnemyFound},
    {"sentences_soldier_NewEnemyKamikadze", kEnemyFound},
    {"sentences_soldier_NewEnemyTerminator", kEnemyFound},
    {"sentences_soldier_NewEnemySparg", kEnemyFound},
    {"sentences_soldier_Pain", kPain},
    {"sentences_soldier_Death", kDeath},
    {"sentences_solder_LeftAlone", kLeftAlone},
    {"sentences_solder_ManDownGroup", kTeammateDied},
    {"sentences_solder_SuspiciousSoundAlone", kInterestingSound},
    {"sentences_soldier_IncomingGrenade", kGrenadeDanger},
    {"sentences_soldier_IncomingGrenade", kExplosiveDanger},
    {"sentences_soldier_ThrowGrenade", kThrowGrenade},
    {"sentences_soldier_Reload", kReload},
};

bool InTable(int sentence) { return sentence >= 0 && sentence < SoldierSentence::kCount; }

// x times the generator's value over its range.
float RandomUpTo(float x) { return x * static_cast<float>(plat::Random()) / 32767.0f; }

// The timeout is a pointer so that a line without one can be told from a timeout of 0.0.
void Log(int kind, const float* timeout) {
    if (cvars::ai_debugSentences.GetInt() == 0) return;
    if (timeout)
        ConsolePrintf("Sentence: type = %s, timeout = %.1f", GetSentenceKindName(kind), double(*timeout));
    else
        ConsolePrintf("Sentence: type = %s", GetSentenceKindName(kind));
}

// The pauses a said sentence sets, and its debug line.
void ApplyTiming(int sentence, int kind) {
    const float now = GameClock::gameTime;
    float shown = 0.0f;
    switch (sentence) {
        case S::kCombatAlone:
        case S::kCombatGroup:
            // Between 4 and 5.5 seconds, drawn anew each time so that combat lines do not come at
            // a fixed beat.
            shown = 4.0f + RandomUpTo(1.5f);
            SetSentenceTimeout(SentenceKind::kCombat, now + shown);
            SetSentenceTimeout(SentenceKind::kEnemyFound, now + 2.0f);
            SetSentenceTimeout(SentenceKind::kLeftAlone, now + 1.0f);
            Log(kind, &shown);
            SetSentenceGlobalTimeout(1.0f);
            return;
        case S::kLostEnemy:
            shown = 7.0f + RandomUpTo(5.0f);
            SetSentenceTimeout(SentenceKind::kEnemyOccluded, now + shown);
            SetSentenceTimeout(SentenceKind::kCombat, now + 4.0f);
            SetSentenceTimeout(SentenceKind::kEnemyFound, now + 4.0f);
            Log(kind, &shown);
            return;
        case S::kEnemyKilled:
            shown = 2.0f;
            SetSentenceTimeout(kind, now + 2.0f);
            Log(kind, &shown);
            SetSentenceGlobalTimeout(2.0f);
            return;
        case S::kNewEnemy:
        case S::kNewEnemyPlayer:
        case S::kNewEnemyHunter:
        case S::kNewEnemyKamikadze:
        case S::kNewEnemyTerminator:
        case S::kNewEnemySparg:
            // A timeout of now has already run out, so the kind gets no pause of its own here and
            // the 2 second global one is set instead.
            SetSentenceTimeout(kind, now);
            Log(kind, &shown);
            SetSentenceGlobalTimeout(2.0f);
            return;
        case S::kPain:
            SetSentenceTimeout(kind, now);
            Log(kind, &shown);
            SetSentenceGlobalTimeout(0.5f);
            return;
        case S::kDeath:
            SetSentenceTimeout(kind, now);
            Log(kind, &shown);
            return;
        case S::kLeftAlone:
        case S::kManDownGroup:
            shown = 2.0f;
            SetSentenceTimeout(kind, now + 2.0f);
            // Other chatter is held one second longer than the kind itself, 3 against 2.
            SetSentenceTimeout(SentenceKind::kCombat, now + 3.0f);
            SetSentenceTimeout(SentenceKind::kEnemyOccluded, now + 3.0f);
            SetSentenceTimeout(SentenceKind::kEnemyFound, now + 3.0f);
            Log(kind, &shown);
            return;
        case S::kSuspiciousSound:
            SetSentenceTimeout(kind, now);
            Log(kind, &shown);
            SetSentenceGlobalTimeout(1.0f);
            // Replaces the time set above, so the kind ends up held for 7 seconds, although the
            // debug line printed 0.0 before this.
            SetSentenceTimeout(kind, now + 7.0f);
            return;
        case S::kIncomingGrenade:
        case S::kIncomingExplosive:
            SetSentenceTimeout(kind, now);
            Log(kind, nullptr);
            SetSentenceGlobalTimeout(4.0f);
            return;
        case S::kThrowGrenade:
            shown = 3.0f;
            SetSentenceTimeout(SentenceKind::kThrowGrenade, now + 3.0f);
            // Also holds back the grenade warning for 3 seconds, so the throw is not followed at
            // once by a warning line. The explosive warning has its own kind and is not held.
            SetSentenceTimeout(SentenceKind::kGrenadeDanger, now + 3.0f);
            Log(kind, &shown);
            return;
        case S::kReload:
            shown = 2.0f;
            SetSentenceTimeout(kind, now + 2.0f);
            Log(kind, &shown);
            SetSentenceGlobalTimeout(1.0f);
            return;
        default: return;
    }
}

}  // namespace

const char* SoldierSentenceBase(int sentence) { return InTable(sentence) ? kRows[sentence].base : ""; }

int SoldierSentenceKind(int sentence) { return InTable(sentence) ? kRows[sentence].kind : -1; }

// Voices count from 0 but the names from 1: the reload sentence with voice 0 gives
// "sentences_soldier_Reload1". The longest base has 37 characters, so 96 leaves ample room for the
// number, and snprintf would cut a longer name short rather than overrun.
std::string SoldierSentenceName(int sentence, int voice) {
    char name[96];
    std::snprintf(name, sizeof name, "%s%d", SoldierSentenceBase(sentence), voice + 1);
    return name;
}

int NewEnemySentence(BaseEntity* enemy) {
    const ClassInfo* info = enemy ? enemy->GetClassInfo() : nullptr;
    struct ByClass {
        const char* className;
        int sentence;
    };
    // Tried from top to bottom, and the first class that matches decides. A class derived from
    // another one listed here would have to stand above it to get its own line.
    static const ByClass kByClass[] = {
        {"PlayerCharacter", SoldierSentence::kNewEnemyPlayer},
        {"Hunter", SoldierSentence::kNewEnemyHunter},
        {"Kamikadze", SoldierSentence::kNewEnemyKamikadze},
        {"Terminator", SoldierSentence::kNewEnemyTerminator},
        {"Sparg", SoldierSentence::kNewEnemySparg},
    };
    // A class derived from one of these speaks of it too.
    for (const ByClass& c : kByClass)
        if (IsKindOf(info, FindClassInfo(c.className))) return c.sentence;
    return SoldierSentence::kNewEnemy;
}

// A missing cinematics object counts as none playing.
bool SentencesSilenced() {
    const Cinematics* cinematics = GetCinematics();
    return cinematics && cinematics->IsPlaying();
}

// Returns true when the sentence went through and its pauses were set. That includes a null
// speaker, for which no sound is played but the timing still applies.
bool SaySoldierSentence(BaseEntity* speaker, int voice, int sentence) {
    if (!InTable(sentence) || SentencesSilenced()) return false;
    const int kind = kRows[sentence].kind;
    // Death is said whatever its kind's timeout. For the rest the timeout itself already passes: a
    // combat line at 100 with a pause of 5 is refused at 104.9 and let through at 105.
    if (sentence != SoldierSentence::kDeath && GameClock::gameTime < GetSentenceTimeout(kind)) return false;
    if (speaker) BaseEntity::PlaySound(speaker, kSentenceCue, SoldierSentenceName(sentence, voice).c_str(), 0);
    ApplyTiming(sentence, kind);
    return true;
}

}  // namespace vk2::ai
