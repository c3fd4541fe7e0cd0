// BaseMonster damage, pain, death, the corpse, fatality checks and swarm
// isolation.
#include "ai/base_monster.h"

namespace vk2::ai {

void BaseMonster::TakeDamage(const DamageInfo& info) { BaseCharacter::TakeDamage(info); }
void BaseMonster::Killed(const DamageInfo& info) { BaseCharacter::Killed(info); }
void BaseMonster::OnPain(const DamageInfo& info) { (void)info; }
bool BaseMonster::CanDoFatality(BaseEntity* attacker) {
    (void)attacker;
    return false;
}
void BaseMonster::UpdateCorpse() {}
void BaseMonster::OnHitImpulse(const DamageInfo& info) { (void)info; }
void BaseMonster::Gib(const DamageInfo& info) { (void)info; }
void BaseMonster::OnKilled(const DamageInfo& info) { (void)info; }
void BaseMonster::OnDied(BaseEntity* killer) { (void)killer; }
void BaseMonster::ProjectBloodDecal(const ScriptDict& bloodTable, const Vec3& point, const Vec3& direction,
                                    float sizeFactor) {
    (void)bloodTable;
    (void)point;
    (void)direction;
    (void)sizeFactor;
}
void BaseMonster::BloodDecalOnDamage(const DamageInfo& info) { (void)info; }
Vec3 BaseMonster::GetFatalityDisplacement() { return {0.0f, 0.0f, -1.5535f}; }
int BaseMonster::GetCorpseGenes() { return 0; }
Vec3 BaseMonster::GetCorpseChestPosition() { return GetBoundsCenter(); }
void BaseMonster::SetCorpseUser(BaseEntity* user) { m_corpseUser = user ? user->GetHandle() : kNoEntity; }
BaseEntity* BaseMonster::GetCorpseUser() { return nullptr; }
void BaseMonster::OnHarvested(BaseEntity* harvester) { (void)harvester; }
void BaseMonster::IsolateFromSwarm() {}
bool BaseMonster::UpdateSwarmIsolation(float dt) {
    (void)dt;
    return false;
}
void BaseMonster::UpdateIsolateHighlight(float dt) { (void)dt; }
void BaseMonster::UpdateGlowFadeout(float dt) { (void)dt; }
void BaseMonster::ActionIsolateFromSwarm(const ActionArgs& args) { (void)args; }

}  // namespace vk2::ai
