// Hitscan volleys, the shot filter and the spread cone.
#include "actors/weapons/hitscan.h"

namespace vk2::ai {

bool ShotTraceFilter::IsIgnored(BaseEntity* entity) const {
    (void)entity;
    return false;
}
DiscPoint RandomDiscPoint() { return {}; }
SpreadAxes SpreadBasis(const Vec3& direction) {
    (void)direction;
    return {};
}
Vec3 RandomSpreadDirection(const Vec3& direction, float angle) {
    (void)angle;
    return direction;
}
void FireBullets(ShotImpactRecord& record, const VolleyParams& params) {
    (void)record;
    (void)params;
}
void SetShieldBulletHooks(IsShieldFn isShield, ShieldBulletHitFn onHit) {
    (void)isShield;
    (void)onHit;
}

}  // namespace vk2::ai
