// The soldier's voice sentences and their shared timing.
#include <cstdio>

#include "ai/monsters/soldier.h"

namespace vk2::ai {

void Soldier::FormatSentenceName(const char* base, char* out, int size) const {
    std::snprintf(out, static_cast<size_t>(size), "%s%d", base, m_voicePackIdx + 1);
}
void Soldier::PlaySentence(const char* base) { (void)base; }
bool Soldier::SentenceAllowed(int kind) const {
    (void)kind;
    return false;
}
bool Soldier::SayCombat() { return false; }
bool Soldier::SayLostEnemy() { return false; }
bool Soldier::SayEnemyKilled() { return false; }
bool Soldier::SayNewEnemy(BaseEntity* enemy) {
    (void)enemy;
    return false;
}
bool Soldier::SayPain() { return false; }
bool Soldier::SayDeath() { return false; }
bool Soldier::SayTeammateDied() { return false; }
bool Soldier::SaySuspiciousSound() { return false; }
bool Soldier::SayIncomingGrenade(bool explosive) {
    (void)explosive;
    return false;
}
bool Soldier::SayThrowGrenade() { return false; }
bool Soldier::SayReload() { return false; }
void Soldier::UpdateSpeech() {}

}  // namespace vk2::ai
