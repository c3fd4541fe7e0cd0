// The soldier's voice sentences and their shared timing: the triggers' own
// conditions here, the names, gates and pauses in soldier_sentences.cpp.
#include <cstdio>

#include "ai/monsters/soldier.h"
#include "ai/monsters/soldier_sentences.h"
#include "ai/speech_sentences.h"
#include "app/clock/game_clock.h"
#include "entity/stimulus_list.h"

namespace vk2::ai {

namespace {

float Now() { return GameClock::gameTime; }

// The squad's live members; a soldier without a squad counts alone.
int LiveMembers(Soldier& s) { return s.GetSquad() ? s.GetActiveSquadMemberCount() : 1; }

// The comparison is strict: with a maximum of 100 and a share of 0.2, a health of 20 fails and 21
// passes.
bool HealthAbove(const Soldier& s, float share) { return s.GetHealth() > s.GetMaxHealth() * share; }

}  // namespace

void Soldier::FormatSentenceName(const char* base, char* out, int size) const {
    // The voice index is zero-based while the names count from 1, so base "x" with voice 0 gives
    // "x1". A null base leaves just the number, and a name that doesn't fit is cut but still
    // terminated.
    if (!out || size <= 0) return;
    std::snprintf(out, static_cast<size_t>(size), "%s%d", base ? base : "", m_voicePackIdx + 1);
}

void Soldier::PlaySentence(const char* base) {
    char name[96];
    FormatSentenceName(base, name, sizeof name);
    BaseEntity::PlaySound(this, kSentenceCue, name, 0);
}

bool Soldier::SentenceAllowed(int kind) const {
    // The cinematic gate comes first, so it silences the death sentence too; that one skips just
    // the timeout. Other kinds may speak again from the exact moment their timeout is reached.
    if (SentencesSilenced()) return false;
    return kind == SentenceKind::kDeath || Now() >= GetSentenceTimeout(kind);
}

bool Soldier::SayCombat() {
    if (!m_atomaticWeapon || !HealthAbove(*this, 0.2f)) return false;
    const int sentence = LiveMembers(*this) <= 1 ? SoldierSentence::kCombatAlone : SoldierSentence::kCombatGroup;
    return SaySoldierSentence(this, m_voicePackIdx, sentence);
}

bool Soldier::SayLostEnemy() {
    const TargetEntry* recent = m_targetMemory.GetMostRecent();
    if (!recent) return false;
    const float now = Now();
    // Speaks in a window: the newest memory must be stale for over 5 seconds, yet the enemy seen
    // under 15 seconds ago. Last updated at 100 and last seen at 98, it can be said after 105 and
    // before 113.
    if (!(now - recent->updateTime > 5.0f) || !(now - recent->lastSeenTime < 15.0f)) return false;
    return SaySoldierSentence(this, m_voicePackIdx, SoldierSentence::kLostEnemy);
}

bool Soldier::SayEnemyKilled() { return SaySoldierSentence(this, m_voicePackIdx, SoldierSentence::kEnemyKilled); }

bool Soldier::SayNewEnemy(BaseEntity* enemy) {
    const TargetEntry* entry = enemy ? m_targetMemory.GetEntry(enemy) : nullptr;
    if (!entry) return false;
    const float now = Now();
    // Both times must be fresh, so an enemy known for long that merely comes back into view is not
    // announced as new.
    if (!(now - entry->lastSeenTime < 2.0f) || !(now - entry->acquiredTime < 2.0f)) return false;
    return SaySoldierSentence(this, m_voicePackIdx, NewEnemySentence(enemy));
}

bool Soldier::SayPain() {
    if (!HealthAbove(*this, 0.1f)) return false;
    return SaySoldierSentence(this, m_voicePackIdx, SoldierSentence::kPain);
}

// Our entities carry no separate physics holder: every soldier that dies in
// the world says it (the kind's pause never holds it back).
bool Soldier::SayDeath() {
    if (IsRemoved()) return false;
    return SaySoldierSentence(this, m_voicePackIdx, SoldierSentence::kDeath);
}

bool Soldier::SayTeammateDied() {
    // A soldier without a squad counts as one live member and so takes the left-alone sentence.
    const int sentence = LiveMembers(*this) == 1 ? SoldierSentence::kLeftAlone : SoldierSentence::kManDownGroup;
    return SaySoldierSentence(this, m_voicePackIdx, sentence);
}

bool Soldier::SaySuspiciousSound() {
    const float now = Now();
    if (!(now - m_timeLastHaveEnemy > 3.0f)) return false;
    const Vec3 sound = StimulusList::GetPosition(m_bestSound);
    // The limit is on the squared distance, so sounds within about 1.41 units of the eye are
    // ignored.
    if ((sound - GetEyePosition()).LengthSq() <= 2.0f) return false;
    // In a squad just the member nearest to the sound speaks, which keeps the others from
    // reporting the same noise.
    if (GetSquad() && !IsNearestSquadMember(sound, true)) return false;
    return SaySoldierSentence(this, m_voicePackIdx, SoldierSentence::kSuspiciousSound);
}

bool Soldier::SayIncomingGrenade(bool explosive) {
    return SaySoldierSentence(this, m_voicePackIdx,
                              explosive ? SoldierSentence::kIncomingExplosive : SoldierSentence::kIncomingGrenade);
}

bool Soldier::SayThrowGrenade() { return SaySoldierSentence(this, m_voicePackIdx, SoldierSentence::kThrowGrenade); }

bool Soldier::SayReload() {
    // Needs at least three live members, so a soldier without a squad never says it.
    if (LiveMembers(*this) <= 2) return false;
    return SaySoldierSentence(this, m_voicePackIdx, SoldierSentence::kReload);
}

void Soldier::UpdateSpeech() {
    // An ambush returns before the death flag is looked at, so a pending announcement stays
    // pending and its window keeps running.
    if (m_ambush) return;
    if (GetCurrentStateId() != SoldierState::kHideAndReload) SayLostEnemy();
    if (!m_needToAnounceTeammateDeath) return;
    const float now = Now();
    // For a teammate who died at 10, nothing happens up to 11.5, the sentence is tried between
    // 11.5 and 15, and from 15 on the flag is dropped in silence. Before the window opens the flag
    // stays set for a later update.
    if (now > m_lastTimeTeammateDied + 1.5f && now < m_lastTimeTeammateDied + 5.0f) {
        // Tried once: a sentence its gate refuses is not tried again.
        m_needToAnounceTeammateDeath = false;
        SayTeammateDied();
    } else if (now >= m_lastTimeTeammateDied + 5.0f) {
        m_needToAnounceTeammateDeath = false;
    }
}

}  // namespace vk2::ai
