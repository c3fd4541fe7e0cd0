#pragma once
// The speech pauses shared by every speaking monster: one earliest time per
// sentence kind, so that a group neither talks all at once nor repeats
// itself. A speaker that talks pushes every kind back by its global pause;
// choosing and playing the sentence is the speaker's.
#include <cstdint>

namespace vk2 {
class SaveGame;
}

namespace vk2::ai {

namespace SentenceKind {
constexpr int kCombat = 0;
constexpr int kEnemyDied = 1;
constexpr int kEnemyOccluded = 2;
constexpr int kPain = 3;
constexpr int kDeath = 4;
constexpr int kGrenadeDanger = 5;
constexpr int kExplosiveDanger = 6;
constexpr int kInterestingSound = 7;
constexpr int kThrowGrenade = 8;
constexpr int kReload = 9;
constexpr int kLeftAlone = 10;
constexpr int kTeammateDied = 11;
constexpr int kEnemyFound = 12;
constexpr int kEnemyFoundPlayerMutant = 13;
constexpr int kEnemyFoundKamikadze = 14;
constexpr int kEnemyFoundSparg = 15;
constexpr int kEnemyFoundPersecutor = 16;
constexpr int kEnemyFoundGunner = 17;
constexpr int kEnemyFoundTerminator = 18;
}  // namespace SentenceKind
constexpr int kSentenceKindCount = 19;
// The block of the save body: the 19 times as f32.
constexpr uint32_t kSentenceBlockBytes = kSentenceKindCount * 4;

// The kind's name; an index outside 0..18 gives "COMBAT".
const char* GetSentenceKindName(int kind);

// The game time before which the kind must not be spoken (0 for an index
// outside the table).
float GetSentenceTimeout(int kind);
void SetSentenceTimeout(int kind, float time);

// Every kind's time becomes max(its time, now) + pause.
void SetSentenceGlobalTimeout(float pause);

// What a speaker does before it talks: false (silent) while the kind's time
// is later than now; else the kind waits `delay` from now, every kind waits
// the global `pause`, and true (the speaker plays its sentence).
bool ClaimSentence(int kind, float delay, float pause);

// All times back to 0 (a new level, a cleared world).
void ClearSentenceTimeouts();

// The 76-byte block of the save body.
void SaveSentenceTimeouts(SaveGame& save);
// False (logged) when the image holds fewer than 76 bytes or a time that is
// not finite; the times then stay as they were.
bool LoadSentenceTimeouts(SaveGame& save);

}  // namespace vk2::ai
