#include "ai/monsters/leg_ik.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/console/cvar_table.h"
#include "entity/base_entity.h"
#include "entity/class_desc.h"
#include "entity/jiggle_bones.h"
#include "entity/save_game.h"
#include "entity/traces.h"
#include "render/model/render_model.h"

namespace vk2::ai {
namespace {

constexpr uint32_t kGroundGroup = 3;
// Slopes up to 45 degrees.
constexpr float kMinGroundUp = 0.70710677f;
constexpr float kRayAbove = 0.3f;
constexpr float kRayBelow = 1.0f;
// Below this hip-to-target distance the knee circle has no direction.
constexpr float kMinReach = 1e-6f;

// The vector in the frame whose axes are the matrix's rows (rigid).
Vec3 ToFrame(const Matrix44& frame, const Vec3& v) {
    return {v.Dot(frame.GetRow(0)), v.Dot(frame.GetRow(1)), v.Dot(frame.GetRow(2))};
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The rotation (in the frame's terms) turning the old direction into the
// new one, both given in that frame; unit length is taken here. The shared
// helper builds the column-vector form; bones take row vectors, so its
// arguments are swapped.
Matrix44 TurnInFrame(const Vec3& from, const Vec3& to) {
    return RotationBetweenVectors(to.GetNormalized(), from.GetNormalized());
}

// Premultiplied: the rotation applies in the bone's own frame, the
// translation stays.
Matrix44 RotateLocal(const Matrix44& rotation, const Matrix44& local) { return Matrix44::Multiply(rotation, local); }

bool IsChainBone(const BaseEntity& owner, int bone) { return bone > 0 && uint32_t(bone) < owner.GetBoneCount(); }

class LegIKSerializer final : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<LegIK*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<LegIK*>(member)->Load(save); }
};

}  // namespace

void LegIK::RebuildFromModel(const rend::RenderModel* model) {
    count = 0;
    if (!model) return;
    const int chains = std::clamp(model->legCount, 0, kMaxLegs);
    for (int i = 0; i < chains; ++i) {
        const rend::ModelLeg& leg = model->legs[i];
        legs[count][kHip] = leg.hip;
        legs[count][kKnee] = leg.knee;
        legs[count][kAnkle] = leg.foot;
        legs[count][kToe] = leg.toe;
        planted[count] = 1;
        ++count;
    }
}

void LegIK::SetPlanted(int index, bool value) {
    if (index >= count) return;
    if (index < 0) {
        for (int i = 0; i < count; ++i) planted[i] = value ? 1 : 0;
        return;
    }
    planted[index] = value ? 1 : 0;
}

void LegIK::SetPlantedFromText(const char* text, bool value) {
    const int index = text && *text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
    SetPlanted(index, value);
}

bool LegIK::SolveTwoBoneKnee(const Vec3& target, const Vec3& oldKnee, float upper, float lower, Vec3& knee) {
    const float d2 = target.LengthSq();
    const float reach = upper + lower;
    const float gap = upper - lower;
    if (d2 > reach * reach || d2 < gap * gap) return false;
    const float d = std::sqrt(d2);
    // Equal bones let d = 0 through the range test: no circle to place on.
    if (!(d >= kMinReach)) return false;
    const Vec3 u = target * (1.0f / d);
    const float s = (lower * lower - upper * upper + d2) / (2.0f * d);
    const float r = std::sqrt(std::max(0.0f, lower * lower - s * s + 0.001f));
    const Vec3 c = target - u * s;
    const Vec3 toOld = oldKnee - c;
    const Vec3 across = toOld - u * toOld.Dot(u);
    // A straight old knee gives no side to bend to.
    if (across.LengthSq() < 1e-12f) return false;
    knee = c + across.GetNormalized() * r;
    return Finite(knee);
}

bool LegIK::SolveLeg(BaseEntity& owner, int leg, uint32_t traceMask, Matrix44 out[4]) const {
    if (cvars::ik_leg.GetInt() == 0 || leg < 0 || leg >= count) return false;
    const int32_t* bones = legs[leg];
    if (!IsChainBone(owner, bones[kHip]) || !IsChainBone(owner, bones[kKnee]) || !IsChainBone(owner, bones[kAnkle]))
        return false;
    const int toeBone = IsChainBone(owner, bones[kToe]) ? bones[kToe] : -1;

    const Matrix44 hipWorld = owner.GetBoneTransform(bones[kHip]);
    const Matrix44 kneeWorld = owner.GetBoneTransform(bones[kKnee]);
    const Matrix44 ankleWorld = owner.GetBoneTransform(bones[kAnkle]);
    const Vec3 hip = hipWorld.GetTranslation();
    const Vec3 knee = kneeWorld.GetTranslation();
    const Vec3 ankle = ankleWorld.GetTranslation();
    const Vec3 toe = toeBone >= 0 ? owner.GetBoneTransform(toeBone).GetTranslation() : ankle;

    const Vec3 up{0, 1, 0};
    TraceResult hit;
    TraceLineIgnoring(&owner, ankle + up * kRayAbove, ankle - up * kRayBelow, hit, kGroundGroup, traceMask);
    if (hit.count == 0) return false;
    const Vec3 ground{hit.point.x, hit.point.y - std::min(0.0f, toe.y - ankle.y), hit.point.z};
    const Vec3 normal = hit.normal.GetNormalized();
    if (!(normal.y >= kMinGroundUp)) return false;
    if (!planted[leg] && !(ankle.y < ground.y)) return false;

    for (int b = 0; b < 4; ++b) out[b] = bones[b] >= 0 ? owner.GetBoneLocalTransform(bones[b]) : Matrix44{};
    if (toeBone < 0) out[kToe] = Matrix44{};
    const float upper = (knee - hip).Length();
    const float lower = (ankle - knee).Length();
    Vec3 target = ground - hip;
    const Vec3 oldKnee = knee - hip;
    const float reach = upper + lower;
    if (target.LengthSq() > reach * reach) target = target.GetNormalized() * (reach - 0.0001f);

    Vec3 newKnee;
    if (!SolveTwoBoneKnee(target, oldKnee, upper, lower, newKnee)) return false;

    // The hip turns the old knee direction onto the new one.
    const Matrix44 hipTurn = TurnInFrame(ToFrame(hipWorld, oldKnee), ToFrame(hipWorld, newKnee));
    out[kHip] = RotateLocal(hipTurn, out[kHip]);
    const Matrix44 parentOfHip = Matrix44::Multiply(Matrix44::InvertRigid(owner.GetBoneLocalTransform(bones[kHip])),
                                                    hipWorld);
    const Matrix44 newHipWorld = Matrix44::Multiply(out[kHip], parentOfHip);

    // The knee turns its ankle offset onto the direction from the new knee
    // to the target.
    const Matrix44 kneeWorld1 = Matrix44::Multiply(out[kKnee], newHipWorld);
    const Matrix44 kneeTurn = TurnInFrame(out[kAnkle].GetTranslation(), ToFrame(kneeWorld1, target - newKnee));
    out[kKnee] = RotateLocal(kneeTurn, out[kKnee]);
    const Matrix44 newKneeWorld = Matrix44::Multiply(out[kKnee], newHipWorld);

    // The ankle: first the foot keeps its animated heading in the world,
    // then world up turns onto the ground normal so the foot lies on it.
    Matrix44 ankleLocal = out[kAnkle];
    if (toeBone >= 0) {
        const Matrix44 ankleWorld1 = Matrix44::Multiply(ankleLocal, newKneeWorld);
        const Vec3 footNow = out[kToe].GetTranslation();
        const Vec3 footWanted = ToFrame(ankleWorld1, toe - ankle);
        if (footNow.LengthSq() > 1e-12f && footWanted.LengthSq() > 1e-12f)
            ankleLocal = RotateLocal(TurnInFrame(footNow, footWanted), ankleLocal);
    }
    const Matrix44 ankleWorld2 = Matrix44::Multiply(ankleLocal, newKneeWorld);
    ankleLocal = RotateLocal(TurnInFrame(ToFrame(ankleWorld2, up), ToFrame(ankleWorld2, normal)), ankleLocal);
    out[kAnkle] = ankleLocal;

    for (int b = 0; b < 3; ++b)
        for (int r = 0; r < 4; ++r)
            if (!Finite(out[b].GetRow(r))) return false;
    return true;
}

void LegIK::Apply(BaseEntity& owner, uint32_t traceMask) {
    if (cvars::ik_leg.GetInt() == 0) return;
    Matrix44 local[4];
    for (int i = 0; i < count; ++i) {
        if (!SolveLeg(owner, i, traceMask, local)) continue;
        for (int b = 0; b < 4; ++b)
            if (legs[i][b] > 0 && uint32_t(legs[i][b]) < owner.GetBoneCount())
                owner.SetBoneLocalTransform(legs[i][b], local[b]);
    }
}

void LegIK::Save(SaveGame& save) const {
    const int n = std::clamp(count, 0, kMaxLegs);
    save.WriteUInt(static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        save.WriteByte(planted[i]);
        for (int b = 0; b < 4; ++b) save.WriteInt(legs[i][b]);
    }
}

void LegIK::Load(SaveGame& save) {
    uint32_t stored = 0;
    if (!save.ReadUInt(stored)) return;
    count = static_cast<int32_t>(std::min<uint32_t>(stored, kMaxLegs));
    for (uint32_t i = 0; i < stored; ++i) {
        uint8_t flag = 0;
        if (!save.ReadByte(flag)) return;
        if (i < kMaxLegs) planted[i] = flag;
        uint8_t raw[16];
        if (!save.ReadBytes(raw, sizeof raw)) return;
        if (i < kMaxLegs)
            for (int b = 0; b < 4; ++b) {
                // Little-endian, as written.
                const uint32_t v = uint32_t(raw[b * 4]) | uint32_t(raw[b * 4 + 1]) << 8 |
                                   uint32_t(raw[b * 4 + 2]) << 16 | uint32_t(raw[b * 4 + 3]) << 24;
                legs[i][b] = static_cast<int32_t>(v);
            }
    }
}

const MemberSerializer& LegIK::Serializer() {
    static const LegIKSerializer s;
    return s;
}

}  // namespace vk2::ai
