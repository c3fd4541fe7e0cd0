// Activities, the per-think advance of the animation, the pose with its
// cross-fade, gesture and root motion, jiggle bones, the saved form and the
// script side of animated entities. The frame commands live in
// frame_commands.cpp.
#include "entity/animated_entity.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_defs.h"
#include "entity/frame_commands.h"
#include "entity/save_game.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"
#include "world/scene.h"

namespace vk2::ai {

// A declaration only: the class info below needs the table's address, while the table itself
// stands at the end of the file, after the functions it lists.
extern const ScriptMethod kAnimatedEntityScriptMethods[];

// constinit has this record filled at compile time, so its use does not depend on the order in
// which static objects are constructed.
constinit ClassInfo AnimatedEntity::s_classInfo("AnimatedEntity", sizeof(AnimatedEntity),
                                                &CreateClassInstance<AnimatedEntity>, &DestroyClassInstance,
                                                &BaseEntity::s_classInfo, kAnimatedEntityScriptMethods);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Lists the plain fields that are saved by offset. The sequence pointers are missing on purpose:
// they mean nothing in another run, so SaveRuntime writes the sequences' names instead. A new
// field that must survive a load needs an entry here or a place in both SaveRuntime and
// LoadRuntime.
const ClassDesc& AnimatedEntity::StaticClassDesc() {
    constexpr uint32_t s = DescFlags::kSaved;
    using A = AnimatedEntity;
    static const ClassDescEntry entries[] = {
        DescProperty("m_isPlayed", offsetof(A, m_isPlayed), PROP_INT, s | DescFlags::kKeyed, "isPlayed"),
        DescProperty("m_currentActivity", offsetof(A, m_currentActivity), PROP_INT, s, nullptr),
        DescProperty("m_localTime", offsetof(A, m_localTime), PROP_FLOAT, s, nullptr),
        DescProperty("m_prevLocalTime", offsetof(A, m_prevLocalTime), PROP_FLOAT, s, nullptr),
        DescProperty("m_speedFactor", offsetof(A, m_speedFactor), PROP_FLOAT, s, nullptr),
        DescProperty("m_cycled", offsetof(A, m_cycled), PROP_BOOL, s, nullptr),
        DescProperty("m_queuedCycleFlag", offsetof(A, m_queuedCycleFlag), PROP_BOOL, s, nullptr),
        DescProperty("m_moverBoneVel", offsetof(A, m_moverBoneVel), PROP_VECTOR, s, nullptr),
        DescProperty("m_blendSequenceTime", offsetof(A, m_blendSequenceTime), PROP_FLOAT, s, nullptr),
        DescProperty("m_blendMoverSpeed", offsetof(A, m_blendMoverSpeed), PROP_VECTOR, s, nullptr),
        DescProperty("m_blendSpeedFactor", offsetof(A, m_blendSpeedFactor), PROP_FLOAT, s, nullptr),
        DescProperty("m_blendFactor", offsetof(A, m_blendFactor), PROP_FLOAT, s, nullptr),
        DescProperty("m_blendLength", offsetof(A, m_blendLength), PROP_FLOAT, s, nullptr),
        DescProperty("m_blendCycled", offsetof(A, m_blendCycled), PROP_BOOL, s, nullptr),
        DescProperty("m_lastFrame", offsetof(A, m_lastFrame), PROP_BOOL, s, nullptr),
        DescProperty("m_playOneFrame", offsetof(A, m_playOneFrame), PROP_BOOL, s, nullptr),
        DescProperty("m_playingLastFrame", offsetof(A, m_playingLastFrame), PROP_BOOL, s, nullptr),
        DescAction("ActionSetActivity", "SetActivity", static_cast<ActionHandler>(&A::ActionSetActivity)),
        DescAction("ActionSetActivityLooped", "SetActivityLooped",
                   static_cast<ActionHandler>(&A::ActionSetActivityLooped)),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "AnimatedEntity",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

namespace {

// Builds the description, and with it the base class's, while this file's statics are initialised
// rather than at the first request.
[[maybe_unused]] const ClassDesc& g_animatedEntityDesc = AnimatedEntity::StaticClassDesc();

// Scratch poses of the main thread.
rend::PoseBuffer g_pose, g_gesturePose, g_predictPose;

// For a unit quaternion this is the inverse rotation; ComputePose uses it to undo the mover bone's
// earlier rotation.
Quat Conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

Matrix44 PoseMatrix(const Quat& rotation, const Vec3& position) {
    Matrix44 m = Matrix44::FromQuat(rotation);
    m.SetTranslation(position);
    return m;
}

// The bone's local matrix: its bind pose with the sampled offset on top.
Matrix44 CombineWithBind(const rend::ModelBone& bone, const rend::BonePose& sample) {
    const Quat bindRotation{bone.bindRotation[0], bone.bindRotation[1], bone.bindRotation[2], bone.bindRotation[3]};
    const Vec3 bindPosition{bone.bindPosition[0], bone.bindPosition[1], bone.bindPosition[2]};
    // The sampled position is added as it stands, not turned by the bind rotation, so it is an
    // offset along the parent's axes.
    return PoseMatrix(Quat::Multiply(bindRotation, sample.rotation), bindPosition + sample.position);
}

// Moves a normalised time on by one frame. A sequence without a length
// (or with a step that is not a number) reaches its end at once, with
// nothing left over. True when the time passed the end; fraction is then
// the part of the time past the last whole cycle.
bool StepTime(float& t, float speed, float length, float dt, float& fraction) {
    // Time runs from 0 to 1 over the sequence: at speed 1, a length of 2 seconds and a frame of
    // 0.1, the step is 0.05. From 0.98 that gives 1.03, so the result is true with a fraction of
    // 0.03. t itself is left at 1.03 for the caller to replace. Exactly 1 does not yet count as
    // past the end.
    const float step = length > 0.0f ? speed / length * dt : NAN;
    if (!std::isfinite(step)) {
        fraction = 0.0f;
        t = 1.0f;
        return true;
    }
    t += step;
    if (!(t > 1.0f)) return false;
    fraction = t - std::floor(t);
    return true;
}

// No sequence gives 0, which StepTime treats as a sequence that ends at once.
float LengthOf(const rend::Sequence* s) { return s ? s->duration : 0.0f; }

const rend::Sequence* ChooseFor(const rend::RenderModel* model, int activity, int from, int to) {
    if (!model) return nullptr;
    // A transition's activity id says nothing about which activities it joins, so the pair has to
    // be given as well.
    if (activity == rend::kActivityTransition) return model->GetRandomTransitionSequence(from, to);
    return model->GetRandomSequenceForActivity(activity);
}

}  // namespace

BoneMask ToBoneMask(const rend::BoneSet& set) {
    BoneMask m;
    // Copies word by word in one block, which needs both mask types to number their bones alike
    // and set.words to be no shorter than m.words.
    std::memcpy(m.words, set.words, sizeof m.words);
    return m;
}

AnimatedEntity::AnimatedEntity() {
    SetClassInfo(&s_classInfo);
    // Animated entities think every frame.
    SetUpdating(true);
}

AnimatedEntity::~AnimatedEntity() = default;

// --- Lifecycle.

void AnimatedEntity::Spawn(const ScriptDict& defTable) {
    BaseEntity::Spawn(defTable);
    bool wrap = false;
    // The member keeps its default when the key is absent, since wrap is stored only after a
    // successful read.
    if (defTable.IsValid() && defTable.GetBool("wrap_world_transform", wrap)) m_wrapWorldTransform = wrap;
}

bool AnimatedEntity::PostSpawn() {
    if (!BaseEntity::PostSpawn()) return false;
    // A value of 1 plays the idle activity once and 2 loops it; with other values nothing starts
    // here.
    if (m_isPlayed == 1) PlayActivity(kActivityIdle, false, true, true);
    else if (m_isPlayed == 2) PlayActivity(kActivityIdle, true, true, true);
    bool always = false;
    if (m_def && m_def->table.IsValid() && m_def->table.GetBool("always_visible", always) && always &&
        !HasFlag(EntityFlags::kAlwaysVisible)) {
        // The flag is set before the slot is updated, and the slot is updated only when the flag
        // really changes.
        SetFlag(EntityFlags::kAlwaysVisible, true);
        UpdateRenderSlot();
    }
    return true;
}

void AnimatedEntity::DrawAnimationDebug() {}

void AnimatedEntity::SetModel(rend::RenderModel* model, int skin) {
    const rend::RenderModel* old = GetModel();
    if (model == old) {
        BaseEntity::SetModel(model, skin);
    } else {
        // The sequences belong to the old model, which may go away with the
        // switch: keep their names, find them again in the new one.
        const FixedString<59> playing(m_sequence ? m_sequence->name.CStr() : "");
        const FixedString<59> fading(m_blendSequence ? m_blendSequence->name.CStr() : "");
        const FixedString<59> gesture(m_gestureSequence ? m_gestureSequence->name.CStr() : "");
        // An empty name alone could not tell a nameless sequence from none at all, so that is
        // remembered separately.
        const bool hadPlaying = m_sequence, hadFading = m_blendSequence, hadGesture = m_gestureSequence;
        BaseEntity::SetModel(model, skin);
        const rend::RenderModel* now = GetModel();
        auto find = [&](bool had, const FixedString<59>& name) -> const rend::Sequence* {
            return had && now ? now->FindSequenceByName(name.CStr()) : nullptr;
        };
        m_sequence = find(hadPlaying, playing);
        m_blendSequence = find(hadFading, fading);
        m_gestureSequence = find(hadGesture, gesture);
        // With the activity left in place, UpdateActivity would take it for still running and not
        // start it again. A fade or gesture that is not found simply ends.
        if (hadPlaying && !m_sequence) m_currentActivity = kActivityNone;
    }
    // Rebuilt even when the model stays the same. Entry k belongs to the model's jiggleBones[k];
    // ResetSpringBones and UpdateSpringBones index that array by this list's size, so the two have
    // to be changed together.
    m_springBones.clear();
    const rend::RenderModel* now = GetModel();
    if (!now) return;
    const int n = std::clamp(now->jiggleBoneCount, 0, rend::kMaxJiggleBones);
    m_springBones.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const rend::ModelJiggleBone& record = now->jiggleBones[k];
        const Matrix44 world = GetBoneTransform(static_cast<int>(record.bone));
        JiggleState& state = m_springBones[static_cast<size_t>(k)];
        state.time = -1.0f;
        state.currentLength = record.length;
        // The tip starts at rest, one record length along the bone's first axis: a bone at (1, 2,
        // 3) with the axis (1, 0, 0) and a length of 10 has its tip at (11, 2, 3).
        state.tip = world.GetTranslation() + world.GetRow(0) * record.length;
        state.tipVelocity = {};
    }
}

void AnimatedEntity::ResetSpringBones() {
    const rend::RenderModel* model = GetModel();
    if (!model) return;
    for (size_t k = 0; k < m_springBones.size(); ++k) {
        JiggleState& state = m_springBones[k];
        state.tip = GetBoneTransform(static_cast<int>(model->jiggleBones[k].bone)).GetTranslation();
        state.tipVelocity = {};
        // This is the same clock that UpdateSpringBones passes to the simulation.
        state.time = GameClock::gameTime;
    }
}

// --- Activities.

void AnimatedEntity::PlayActivity(int activity, bool looped, bool resetTime, bool randomStart) {
    // A transition from the playing activity to the new one is preferred; without one a random
    // sequence of the activity itself is taken. Without a model or a matching sequence the entity
    // ends up playing nothing.
    const rend::RenderModel* model = GetModel();
    const rend::Sequence* chosen = nullptr;
    bool transition = false;
    if (model) {
        if (m_sequence) {
            chosen = model->GetRandomTransitionSequence(m_sequence->activity, activity);
            transition = chosen != nullptr;
        }
        if (!chosen) chosen = model->GetRandomSequenceForActivity(activity);
    }
    if (!chosen) {
        m_sequence = nullptr;
        m_currentActivity = kActivityNone;
    } else {
        if (m_sequence) {
            // The blend time is asked for by the chosen sequence's own activity, which for a
            // transition is the transition id and not the requested one.
            const float blend = m_sequence->GetBlendTimeTo(chosen->activity);
            if (blend > 0.001f) {
                // There is room for one fade only, so a new one replaces a fade still running. The
                // outgoing state must be copied before the lines below overwrite the time, speed
                // and loop flag.
                m_blendSequence = m_sequence;
                m_blendSequenceTime = m_localTime;
                m_blendSpeedFactor = m_speedFactor;
                m_blendMoverSpeed = m_moverBoneVel;
                m_blendCycled = m_cycled;
                m_blendFactor = 1.0f;
                m_blendLength = blend;
            }
        }
        m_sequence = chosen;
        // This is the activity asked for, even while a transition towards it plays, so a repeated
        // UpdateActivity with the same id does not start over.
        m_currentActivity = activity;
        if (resetTime) {
            const float range = chosen->randomStart;
            // A random value of 16384 with a range of 0.5 starts the sequence at about 0.25, which
            // keeps entities that start together from moving in step.
            const float start =
                randomStart && range > 0.0f ? static_cast<float>(plat::Random()) * range / 32767.0f : 0.0f;
            // Both times get the same value, so the jump to the new start is not taken for
            // movement between two samples.
            m_localTime = m_prevLocalTime = start;
        }
        m_speedFactor = 1.0f;
        // Keeps the caller's wish apart from m_cycled, which stays false while a transition plays
        // because a transition must not repeat.
        m_queuedCycleFlag = looped;
        m_cycled = looped && !transition;
        // An end reached by the previous sequence may still be pending; left set, it would make
        // the next Think drop the sequence just started.
        m_lastFrame = false;
    }
    // A start always tells the legs to let go of the ground, and ends the
    // loop effects of the previous activity.
    rend::FrameCommand legs;
    legs.position = 0.0f;
    legs.command = FrameCommandKind::kLegIkDisable;
    legs.text = "-1";
    HandleFrameCommand(legs, 0.0f);
    StopLoopEffects();
}

bool AnimatedEntity::UpdateActivity(int activity, bool looped, bool resetTime) {
    // Can be called every frame: the same id only refreshes the loop flags and lets the time run
    // on. Once an activity has ended, the current one is kActivityNone, so the next call starts it
    // again. The result tells whether PlayActivity was called.
    if (activity != m_currentActivity) {
        PlayActivity(activity, looped, resetTime, true);
        return true;
    }
    m_queuedCycleFlag = looped;
    m_cycled = looped && !IsTransitionPlaying();
    return false;
}

void AnimatedEntity::SetActivityByName(const char* name, bool looped) {
    const int id = rend::GetActivityId(name ? name : "");
    // Ids from kActivityCount on mean that the name is unknown. A null name is looked up as an
    // empty one.
    if (id >= rend::kActivityCount) {
        VK2_ERROR("Can't find activity name '%s' in SetActivity() for entity '%s'", name ? name : "", GetName());
        return;
    }
    PlayActivity(id, looped, true, true);
}

bool AnimatedEntity::HasActivity(const char* name) {
    const int id = rend::GetActivityId(name ? name : "");
    if (id >= rend::kActivityCount) {
        VK2_ERROR("Can't find activity name '%s' in SetActivity() for entity '%s'", name ? name : "", GetName());
        return false;
    }
    const rend::RenderModel* model = GetModel();
    // A known name is not enough: the entity also needs a model that holds a sequence for it.
    return model && model->FindSequenceForActivity(id, nullptr);
}

bool AnimatedEntity::IsTransitionPlaying() const {
    return m_sequence && m_sequence->activity == rend::kActivityTransition;
}

bool AnimatedEntity::IsAnimationBlending() const {
    // The product is the rest of the fade in seconds: a length of 0.3 at a factor of 0.5 leaves
    // 0.15.
    return m_sequence && !m_lastFrame && m_blendSequence && m_blendLength * m_blendFactor > 0.0f;
}

float AnimatedEntity::GetTimeLeft() const {
    if (!m_sequence) return 0.0f;
    // Counts to the end of the present cycle, also when looping: at time 0.25, speed 2 and a
    // duration of 4 seconds, 0.75 / 2 * 4 leaves 1.5 seconds.
    return (1.0f - m_localTime) / m_speedFactor * m_sequence->duration;
}

// m_moverBoneVel is held in the entity's own space; TransformVector turns it into the world
// without adding the entity's position.
Vec3 AnimatedEntity::GetMoverVelocity() { return GetWorldTransform().TransformVector(m_moverBoneVel); }

const rend::FrameCommand* AnimatedEntity::FindFrameCommand(int kind) const {
    if (!m_sequence) return nullptr;
    // With several commands of one kind the first in the list is returned. The pointer leads into
    // the sequence, so it must not be kept across a change of model.
    for (const rend::FrameCommand& c : m_sequence->frameCommands)
        if (static_cast<int>(c.command) == kind) return &c;
    return nullptr;
}

void AnimatedEntity::ActionSetActivity(const ActionArgs& args) {
    SetActivityByName(args.parameter.ToString(), false);
}

void AnimatedEntity::ActionSetActivityLooped(const ActionArgs& args) {
    SetActivityByName(args.parameter.ToString(), true);
}

// --- The think.

void AnimatedEntity::Think() {
    UpdateSoundPosition();
    // Cleared first, so a think without animation reports no root motion instead of repeating that
    // of the frame before.
    m_moverDelta = {};
    m_moverRotation = Quat::Identity();
    // Has to be read before the block below clears m_lastFrame, as the think that ends an activity
    // does not animate any more.
    const bool animating = m_sequence && !m_lastFrame;
    if (m_lastFrame) {
        // A non-looping activity ends one think after its end was reached.
        m_lastFrame = false;
        m_sequence = nullptr;
        m_currentActivity = kActivityNone;
        StopLoopEffects();
    }
    rend::BoneSet written, changed;
    if (animating) AdvanceAnimation(GameClock::delta, written, changed);
    const rend::RenderModel* model = GetModel();
    if (model && !m_springBones.empty()) {
        // The springs start from this frame's animated bones, so they run after AdvanceAnimation.
        // The children come after both, or they would follow bones that still move.
        UpdateSpringBones(written, changed);
        UpdateChildTransforms(ToBoneMask(changed));
    } else if (animating) {
        UpdateChildTransforms(ToBoneMask(changed));
    } else {
        return;
    }
    // Comes last, when the bones and whatever is attached to them already stand where this frame
    // puts them.
    if (animating) FireFrameCommands();
}

void AnimatedEntity::AdvanceAnimation(float dt, rend::BoneSet& written, rend::BoneSet& changed) {
    const Matrix44& m = GetWorldTransform();
    const float yaw = std::atan2(-m.m[2][0], m.m[2][2]) * 57.2957763671875f;
    // The wind relative to the way the entity faces. A wind of 170 and a yaw of -100 differ by
    // 270, which becomes -90. One correction is enough as long as the console value stays within
    // -180 to 180, because the yaw does.
    float wind = cvars::mp_poseWindYaw.GetFloat() - yaw;
    if (wind > 180.0f) wind -= 360.0f;
    else if (wind < -180.0f) wind += 360.0f;
    m_poseParameters[kPoseWindYaw] = wind;

    // Saved before the step, so that m_prevLocalTime and m_localTime enclose this frame;
    // ComputePose takes the root motion from the difference.
    m_prevLocalTime = m_localTime;
    m_playingLastFrame = false;
    float fraction = 0.0f;
    if (StepTime(m_localTime, m_speedFactor, LengthOf(m_sequence), dt, fraction)) {
        if (m_cycled) {
            // The next cycle may be another variant, faded in from the end of
            // this one.
            m_localTime = kSequenceEndTime;
            // PlayActivity copies m_localTime as the starting point of the fade, which is why it
            // was set to the end just before.
            PlayActivity(m_sequence->activity, true, true, false);
            // Carries the overshoot into the new cycle: a time of 1.03 goes on at 0.03, so a loop
            // does not lose a little time at each end.
            m_localTime = fraction;
            // When the same sequence follows itself, the fading copy is held at its end. Left
            // cycling, it would wrap round and fade from its start instead.
            if (m_sequence && m_sequence == m_blendSequence) m_blendCycled = false;
        } else {
            m_localTime = kSequenceEndTime;
            // The end pose is still shown in this think; the next one drops the sequence.
            m_lastFrame = true;
        }
        m_playingLastFrame = true;
    }

    // The gesture runs at the main sequence's speed factor. It is dropped before the pose is
    // computed, so it is not sampled past its end.
    if (m_gestureSequence) {
        m_gesturePrevTime = m_gestureTime;
        float unused = 0.0f;
        if (StepTime(m_gestureTime, m_speedFactor, LengthOf(m_gestureSequence), dt, unused))
            m_gestureSequence = nullptr;
    }

    // The single frame is posed below as usual, and the flag set here makes the next Think end the
    // activity.
    if (m_playOneFrame) {
        m_lastFrame = true;
        m_playOneFrame = false;
    }

    if (m_blendSequence) {
        // An outgoing sequence that was not looping stands still at the time it was left; only a
        // looping one keeps moving while it fades.
        if (m_blendCycled) {
            float rest = 0.0f;
            if (StepTime(m_blendSequenceTime, m_blendSpeedFactor, LengthOf(m_blendSequence), dt, rest))
                m_blendSequenceTime = rest;
        }
        // A fade without a length (only a damaged save holds one) ends now.
        m_blendFactor = m_blendLength > 0.0f ? m_blendFactor - dt / m_blendLength : -1.0f;
        // With a length of 0.2 and frames of 0.05 the factor falls by 0.25 a frame. The sequence
        // is released here, before ComputePose, so a finished fade no longer takes part in the
        // pose.
        if (m_blendFactor < 0.0f) {
            m_blendFactor = 0.0f;
            m_blendSequence = nullptr;
        }
    }

    ComputePose(dt, written, changed);
}

// Works in a fixed order: sample the sequence, take the root motion, cross-fade, lay the gesture
// on top, then write the bones. written collects the bones that get a pose and changed those that
// children must follow. With rootMotion false the mover's delta, rotation and velocity stay
// untouched.
void AnimatedEntity::ComputePose(float dt, rend::BoneSet& written, rend::BoneSet& changed, bool rootMotion) {
    const rend::RenderModel* model = GetModel();
    if (!model || !m_sequence) return;
    rend::PoseBuffer& pose = g_pose;
    pose.Reset();
    m_sequence->SamplePoseWithLayers(m_poseParameters, m_localTime, pose, written, changed);

    const int mover = model->moverBone;
    const bool hasMover = mover >= 0 && mover < rend::kMaxBones;
    const bool moverWritten = hasMover && written.Has(static_cast<uint32_t>(mover));
    if (rootMotion && moverWritten) {
        if (!m_playingLastFrame) {
            const rend::BonePose now = m_sequence->SampleBone(static_cast<uint32_t>(mover), m_localTime, m_poseParameters);
            const rend::BonePose before =
                m_sequence->SampleBone(static_cast<uint32_t>(mover), m_prevLocalTime, m_poseParameters);
            // Both results are relative to the earlier sample: turning the difference by the
            // inverse of its rotation expresses the step in the mover's own space, which is what
            // the multiplication further down expects.
            const Quat undo = Conjugate(before.rotation);
            m_moverRotation = Quat::Multiply(now.rotation, undo);
            m_moverDelta = Quat::Rotate(undo, now.position - before.position);
        } else {
            // Across the end of a cycle the samples do not follow each other:
            // keep the last velocity.
            m_moverDelta = m_moverBoneVel * dt;
            m_moverRotation = Quat::Identity();
        }
    }

    if (m_blendSequence) {
        m_blendSequence->CrossFadeInto(m_poseParameters, m_blendSequenceTime, m_blendFactor, pose, written, changed);
        // Goes from the old speed to the new motion. An old speed of 2 over 0.1 seconds gives 0.2;
        // with a new step of 0.1 and a factor of 0.5 the result is 0.15.
        if (rootMotion) m_moverDelta = m_moverDelta + (m_blendMoverSpeed * dt - m_moverDelta) * m_blendFactor;
    }
    // A frame without length has no speed; the last one is kept, and the division by zero avoided.
    if (rootMotion && dt > 0.0f) m_moverBoneVel = m_moverDelta / dt;

    if (m_gestureSequence) {
        // The gesture replaces the bones it animates.
        rend::BoneSet gestureBones, gestureChanged;
        // Done after the cross-fade, so a fade of the main sequence does not weaken the gesture.
        g_gesturePose.Reset();
        m_gestureSequence->SamplePoseWithLayers(m_poseParameters, m_gestureTime, g_gesturePose, gestureBones,
                                                gestureChanged);
        for (uint32_t b = 0; b < static_cast<uint32_t>(rend::kMaxBones); ++b)
            if (gestureBones.Has(b)) pose.bones[b] = g_gesturePose.bones[b];
        written.Unite(gestureBones);
        changed.Unite(gestureChanged);
    }

    if (moverWritten) {
        if (rootMotion && static_cast<uint32_t>(mover) < m_boneCount) {
            const Matrix44 motion = PoseMatrix(m_moverRotation, m_moverDelta);
            // The motion is the left factor, so it applies in the mover's own space before its
            // present transform.
            SetBoneTransform(mover, Matrix44::Multiply(motion, GetBoneTransform(mover)));
            changed.Set(static_cast<uint32_t>(mover));
        }
        // The mover's sampled offset has already been used as movement; writing it into the pose
        // as well would apply it twice. Clearing the bit also keeps the mover out of
        // m_prevBoneMask, so it is not sent back to its bind pose later. Bone 37, for example, is
        // bit 5 of word 1.
        written.words[mover >> 5] &= ~(1u << (mover & 31));
    }

    // Bones the animation let go of this frame get their bind pose back.
    rend::BoneSet lost;
    for (int w = 0; w < 8; ++w) lost.words[w] = m_prevBoneMask.words[w] & ~written.words[w];
    // Stored before the lost bones are added. Otherwise they would count as animated, be found
    // lost again next frame and be reset without end.
    m_prevBoneMask = written;
    written.Unite(lost);
    changed.Unite(lost);
    // Whatever is bound to a posed bone follows it.
    changed.Unite(written);

    const rend::ModelBone* bones = model->skeleton.bones;
    // The entity and the skeleton may differ in their number of bones, so only those both have are
    // written; a model without bone data gets none.
    const uint32_t count = bones ? std::min<uint32_t>(m_boneCount, model->skeleton.BoneCount()) : 0;
    for (uint32_t b = 0; b < count; ++b)
        if (written.Has(b)) SetBoneLocalTransform(static_cast<int>(b), CombineWithBind(bones[b], pose.bones[b]));

    if (!hasMover && written.Has(0) && m_wrapWorldTransform && m_physicsObject) {
        Matrix44 local = GetBoneLocalTransform(0);
        // The box is taken at the pose just written, so the wrap goes by where the shape really
        // is. The bone keeps its rotation, but its translation becomes the wrapped centre of that
        // box.
        const PhysicsAabb box = m_physicsObject->GetShapeAabb(local);
        local.SetTranslation(rend::Scene::WrapPosition((box.min + box.max) * 0.5f));
        SetBoneLocalTransform(0, local);
    }
}

void AnimatedEntity::UpdatePose() {
    // Refreshes the pose at the present time after something other than time has changed. The
    // clock, root motion, springs and frame commands are left out.
    rend::BoneSet written, changed;
    ComputePose(0.0f, written, changed, false);
    UpdateChildTransforms(ToBoneMask(changed));
}

void AnimatedEntity::UpdateSpringBones(rend::BoneSet& written, rend::BoneSet& changed) {
    const rend::RenderModel* model = GetModel();
    if (!model || !model->skeleton.bones) return;
    const uint32_t count = std::min<uint32_t>(m_boneCount, model->skeleton.BoneCount());
    // A spring bone that the animation did not write would still hold last frame's jiggled
    // transform, and feeding that in again would add up. It is therefore set to its bind pose
    // first.
    rend::BoneSet springs;
    for (size_t k = 0; k < m_springBones.size(); ++k) {
        const rend::ModelJiggleBone& record = model->jiggleBones[k];
        const uint32_t bone = record.bone;
        if (bone >= count) continue;
        springs.Set(bone);
        if (!written.Has(bone)) {
            SetBoneLocalTransform(static_cast<int>(bone), CombineWithBind(model->skeleton.bones[bone], {}));
            // Marked as written, so a second record for the same bone builds on the first one's
            // result instead of resetting it.
            written.Set(bone);
            changed.Unite(model->skeleton.bones[bone].dependants);
        }
        Matrix44 jiggled;
        UpdateJiggleBone(GameClock::gameTime, GetBoneTransform(static_cast<int>(bone)), record,
                         m_springBones[k], jiggled);
        // The simulation works on the bone's full transform and not on the local one, so the
        // result is stored the same way.
        SetBoneTransform(static_cast<int>(bone), jiggled);
        changed.Set(bone);
        changed.Unite(model->skeleton.bones[bone].dependants);
    }
    for (uint32_t b = 0; b < count; ++b)
        if (springs.Has(b)) GetBoneLocalTransform(static_cast<int>(b));
}

// --- Predictions and sampling.

Matrix44 AnimatedEntity::GetBoneTransformAtTime(int bone, float seconds) {
    if (bone == -1) return Matrix44{};
    if (!m_sequence) return GetBoneTransform(bone);
    const rend::RenderModel* model = GetModel();
    if (!model || !model->skeleton.bones) return GetBoneTransform(bone);
    const uint32_t count = std::min<uint32_t>(m_boneCount, model->skeleton.BoneCount());
    const float length = m_sequence->duration;
    // At time 0.5, speed 1 and a length of 2, half a second ahead means 0.75. A prediction past
    // the end stays at the end, even for a looping sequence.
    float t = length > 0.0f ? m_localTime + m_speedFactor / length * seconds : kSequenceEndTime;
    // Must come before the clamp, since a value that is not a number would pass through it
    // unchanged.
    if (!std::isfinite(t)) t = kSequenceEndTime;
    t = std::clamp(t, 0.0f, kSequenceEndTime);
    // A buffer of its own leaves the pose of the think alone. Only the main sequence is sampled; a
    // fade or gesture does not enter the prediction.
    g_predictPose.Reset();
    rend::BoneSet written, changed;
    m_sequence->SamplePoseWithLayers(m_poseParameters, t, g_predictPose, written, changed);
    Matrix44 m;
    // An index past the skeleton stands for bone 0, the entity itself.
    int b = bone >= 0 && static_cast<uint32_t>(bone) < count ? bone : 0;
    // Climbs from the bone to the root, multiplying each parent on the right. Bone 0 is not
    // multiplied in, because the entity's world transform takes its place below.
    while (b > 0) {
        m = Matrix44::Multiply(m, CombineWithBind(model->skeleton.bones[b], g_predictPose.bones[b]));
        b = model->skeleton.bones[b].parent;
        if (b >= static_cast<int>(count)) break;
    }
    const Matrix44& world = GetWorldTransform();
    m = Matrix44::Multiply(m, world);
    // Assumes that the entity keeps its present speed: 2 units a second and 0.5 seconds ahead move
    // the result by 1 unit.
    m.SetTranslation(m.GetTranslation() + world.TransformVector(m_moverBoneVel) * seconds);
    return m;
}

void AnimatedEntity::ThinkAndSampleBones(const int* bones, int count, const Vec3& offset, Vec3* positionsBefore,
                                         Quat* rotationsBefore, Vec3* positionsAfter, Quat* rotationsAfter) {
    // Each output array needs room for count elements. The transforms are read before and after
    // one full Think, so calling this counts as the entity's think for the frame. offset is added
    // to the later positions only.
    for (int i = 0; i < count; ++i) {
        const Matrix44 m = GetBoneTransform(bones[i]);
        positionsBefore[i] = m.GetTranslation();
        rotationsBefore[i] = m.GetQuat();
    }
    Think();
    for (int i = 0; i < count; ++i) {
        const Matrix44 m = GetBoneTransform(bones[i]);
        positionsAfter[i] = m.GetTranslation() + offset;
        rotationsAfter[i] = m.GetQuat();
    }
}

void AnimatedEntity::ChangeModelKeepAnimation(const char* modelName) {
    // A copy, because the switch of model below may change the transform a reference would point
    // to.
    const Matrix44 world = GetWorldTransform();
    struct Remembered {
        bool any = false;
        int activity = 0, from = 0, to = 0;
    };
    // Keeps plain numbers and no pointers, as the sequences may disappear together with the old
    // model.
    auto remember = [](const rend::Sequence* s) {
        Remembered r;
        if (s) r = {true, s->activity, s->transitionFrom, s->transitionTo};
        return r;
    };
    Remembered playing = remember(m_sequence);
    // With no sequence playing, the current activity decides what to look for in the new model.
    if (!playing.any) playing.activity = m_currentActivity;
    const Remembered fading = remember(m_blendSequence);
    const int activity = m_currentActivity;

    SetModelByName(nullptr, modelName);
    SetTransform(world);
    // SetModel clears the activity when the old sequence's name is missing in the new model, so it
    // is put back before a replacement is chosen.
    m_currentActivity = activity;

    const rend::RenderModel* model = GetModel();
    const rend::Sequence* found = ChooseFor(model, playing.activity, playing.from, playing.to);
    if (found) {
        // Only the sequence is exchanged: time, speed and the weight of the fade carry on, so the
        // animation continues at the same relative point.
        m_sequence = found;
        if (fading.any) m_blendSequence = ChooseFor(model, fading.activity, fading.from, fading.to);
    } else {
        // Nothing of the old model may stay referenced.
        m_sequence = nullptr;
        m_blendSequence = nullptr;
        // m_sequence is null at this point, so no transition or fade from the old model is tried,
        // and the time is not reset.
        PlayActivity(m_currentActivity, m_queuedCycleFlag, false, true);
    }
}

// --- The saved form.

void AnimatedEntity::SaveRuntime(SaveGame& save) {
    BaseEntity::SaveRuntime(save);
    // The byte tells whether a name follows. LoadRuntime reads the same items in the same order,
    // so the two have to change together. A gesture is not saved.
    save.WriteByte(m_sequence ? 1 : 0);
    if (m_sequence) save.WriteCString(m_sequence->name.CStr());
    save.WriteByte(m_blendSequence ? 1 : 0);
    if (m_blendSequence) save.WriteCString(m_blendSequence->name.CStr());
    save.WriteVec3(m_moverDelta);
    save.WriteQuat(m_moverRotation);
    save.Write(m_poseParameters, sizeof m_poseParameters);
    save.Write(m_prevBoneMask.words, sizeof m_prevBoneMask.words);
}

void AnimatedEntity::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    const rend::RenderModel* model = GetModel();
    // A name that is not there (or not in the model) leaves no sequence.
    auto readSequence = [&]() -> std::pair<bool, const rend::Sequence*> {
        uint8_t present = 0;
        if (!save.ReadByte(present) || !present) return {false, nullptr};
        std::string name;
        // The name is read before the model is tested, so that the data after it still lines up
        // when there is no model.
        if (!save.ReadString(name) || !model) return {true, nullptr};
        return {true, model->FindSequenceByName(name.c_str())};
    };
    // The playing sequence was written first, so this call has to come before the one for the
    // fade.
    const auto [hadPlaying, playing] = readSequence();
    m_sequence = playing;
    // The activity comes from the saved fields; without its sequence it must not be taken for
    // running.
    if (hadPlaying && !playing) m_currentActivity = kActivityNone;
    m_blendSequence = readSequence().second;
    m_gestureSequence = nullptr;
    save.ReadBytes(&m_moverDelta, sizeof(Vec3));
    save.ReadBytes(&m_moverRotation, sizeof(Quat));
    save.ReadBytes(m_poseParameters, sizeof m_poseParameters);
    save.ReadBytes(m_prevBoneMask.words, sizeof m_prevBoneMask.words);
}

// --- Script methods.

namespace {

AnimatedEntity* Self(ScriptMethodArgs* a) { return a->Self<AnimatedEntity>(AnimatedEntity::s_classInfo); }

int ScriptSetActivity(ScriptMethodArgs* a) {
    // The entity itself counts as an argument, so the optional loop flag is there only from a
    // count of 3 on and is false when left out.
    if (AnimatedEntity* e = Self(a)) e->SetActivityByName(a->GetString(1), a->Count() > 2 && a->GetBool(2));
    return 0;
}

int ScriptHasActivity(ScriptMethodArgs* a) {
    AnimatedEntity* e = Self(a);
    // The returned number is the count of results pushed, so for a wrong object the script gets
    // none.
    if (!e) return 0;
    a->PushBool(e->HasActivity(a->GetString(1)));
    return 1;
}

int ScriptIsActivityFinished(ScriptMethodArgs* a) {
    AnimatedEntity* e = Self(a);
    if (!e) return 0;
    a->PushBool(e->IsActivityDone());
    return 1;
}

int ScriptIsTransitionPlaying(ScriptMethodArgs* a) {
    AnimatedEntity* e = Self(a);
    if (!e) return 0;
    a->PushBool(e->IsTransitionPlaying());
    return 1;
}

int ScriptIsAnimationBlending(ScriptMethodArgs* a) {
    AnimatedEntity* e = Self(a);
    if (!e) return 0;
    a->PushBool(e->IsAnimationBlending());
    return 1;
}

}  // namespace

// The null pair marks the end of the table and has to stay last; new methods go before it.
extern const ScriptMethod kAnimatedEntityScriptMethods[] = {
    {"SetActivity", ScriptSetActivity},
    {"HasActivity", ScriptHasActivity},
    {"IsActivityFinished", ScriptIsActivityFinished},
    {"IsTransitionPlaying", ScriptIsTransitionPlaying},
    {"IsAnimationBlending", ScriptIsAnimationBlending},
    {nullptr, nullptr},
};

}  // namespace vk2::ai
