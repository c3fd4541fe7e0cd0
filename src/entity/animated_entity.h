#pragma once
// The base of every entity whose model plays skeletal animation. It plays
// activities (fixed numbered names): for an activity it picks one of the
// model's sequences tagged with it, cross-fades from the previous sequence,
// keeps one gesture layer on top, takes root motion from the model's mover
// bone, simulates the model's jiggle bones and fires the frame commands of
// the part of the sequence each think played. All of it runs inside the
// entity's think, on the main thread.
#include <cstdint>
#include <vector>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "entity/base_entity.h"
#include "entity/jiggle_bones.h"
#include "render/model/anim_names.h"
#include "render/model/animation.h"

namespace vk2::rend {
class Sequence;
struct FrameCommand;
}  // namespace vk2::rend

namespace vk2::ai {

// Pose parameter ids the entity writes itself.
constexpr int kPoseWindYaw = 23;
// Activities the entity plays by number.
constexpr int kActivityNone = 0;
constexpr int kActivityIdle = 1;
constexpr int kActivityQtePain = 340;
constexpr int kActivityQteDeath = 341;
// The time a sequence holds at its end: the largest float below 1 that the
// looping and stopping paths agree on.
constexpr float kSequenceEndTime = 0.999999f;
// Loop-effect slots per entity.
constexpr int kLoopEffectSlots = 2;

class AnimatedEntity : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();

    AnimatedEntity();
    ~AnimatedEntity() override;

    // --- Overridden operations.
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    bool PostSpawn() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void SetModel(rend::RenderModel* model, int skin) override;

    // --- Operations added by this class (after BaseEntity's).
    // Debug drawing of the animation; derived classes draw.
    virtual void DrawAnimationDebug();
    // Executes one frame command; offset is the time in seconds since the
    // command's own time (ignored here, for overriders).
    virtual void HandleFrameCommand(const rend::FrameCommand& command, float offset);

    // --- Activities.
    void PlayActivity(int activity, bool looped, bool resetTime = true, bool randomStart = true);
    // PlayActivity unless the activity already plays; then only the looping
    // wishes change. True when it started the activity.
    bool UpdateActivity(int activity, bool looped, bool resetTime = true);
    // By exact activity name; an unknown name is logged and changes nothing.
    void SetActivityByName(const char* name, bool looped);
    // Whether the model has a sequence for the named activity (an unknown
    // name is logged, false).
    bool HasActivity(const char* name);
    bool IsActivityDone() const { return m_currentActivity == kActivityNone || m_lastFrame; }
    bool IsTransitionPlaying() const;
    bool IsAnimationBlending() const;
    int GetCurrentActivity() const { return m_currentActivity; }
    float GetLocalTime() const { return m_sequence ? m_localTime : 0.0f; }
    float GetTimeLeft() const;
    float GetBlendTimeLeft() const { return m_blendSequence ? m_blendLength * m_blendFactor : 0.0f; }
    // The mover bone's velocity in world space.
    Vec3 GetMoverVelocity();
    // Predicted world matrix of a bone `seconds` ahead of the current time.
    Matrix44 GetBoneTransformAtTime(int bone, float seconds);
    // The first frame command of that kind of the playing sequence, or null.
    const rend::FrameCommand* FindFrameCommand(int kind) const;
    // Recomputes the pose at the current times without advancing them.
    void UpdatePose();
    // Switches the model and goes on with the same activities and times.
    void ChangeModelKeepAnimation(const char* modelName);
    // For each listed bone: world position and rotation before one think,
    // and after it (the position plus offset). Runs the think once.
    void ThinkAndSampleBones(const int* bones, int count, const Vec3& offset, Vec3* positionsBefore,
                             Quat* rotationsBefore, Vec3* positionsAfter, Quat* rotationsAfter);
    // Every jiggle bone restarts at its bone's world position, at rest, now.
    void ResetSpringBones();
    const std::vector<JiggleState>& GetSpringBones() const { return m_springBones; }

    // --- Frame commands and loop effects.
    void FireFrameCommands();
    // Fires the sequence's commands in the window (from, to) of one think.
    void FireSequenceFrameCommands(const rend::Sequence* sequence, float from, float to);
    void StopLoopEffects();
    void StopLoopEffect(int slot);
    void AttachLoopEffect(const char* argument);
    // mode 0 the bone's matrix, 1 the bone's position only, 2 the bone's
    // position with the entity's rotation.
    void PlayEffectAtBone(const char* argument, int mode);
    void SpawnChildEffect(const char* argument);
    void PlayGesture(const char* argument);
    EntityHandle GetLoopEffect(int slot) const {
        return slot >= 0 && slot < kLoopEffectSlots ? m_loopEffects[slot] : kNoEntity;
    }

    // --- Actions.
    void ActionSetActivity(const ActionArgs& args);
    void ActionSetActivityLooped(const ActionArgs& args);

    // --- Fields (the reflected ones keep their member names).
    int32_t m_isPlayed = 0;
    int32_t m_currentActivity = kActivityNone;
    const rend::Sequence* m_sequence = nullptr;
    float m_localTime = 0.0f;
    float m_prevLocalTime = 0.0f;
    float m_speedFactor = 1.0f;
    Vec3 m_moverBoneVel;
    const rend::Sequence* m_gestureSequence = nullptr;
    float m_gestureTime = 0.0f;
    float m_gesturePrevTime = 0.0f;
    const rend::Sequence* m_blendSequence = nullptr;
    float m_blendSequenceTime = 0.0f;
    Vec3 m_blendMoverSpeed;
    float m_blendSpeedFactor = 0.0f;
    float m_blendFactor = 0.0f;
    float m_blendLength = 0.0f;
    bool m_blendCycled = false;
    bool m_lastFrame = false;
    bool m_playOneFrame = false;
    bool m_playingLastFrame = false;
    bool m_cycled = false;
    bool m_queuedCycleFlag = false;
    Vec3 m_moverDelta;
    Quat m_moverRotation;
    float m_poseParameters[rend::kPoseParameterCount] = {};
    rend::BoneSet m_prevBoneMask;
    bool m_wrapWorldTransform = false;

protected:
    // Moves the times on by the game frame delta and poses the bones.
    void AdvanceAnimation(float dt, rend::BoneSet& written, rend::BoneSet& changed);
    // Samples the playing sequence, the fade and the gesture into the bones.
    // Without root motion the mover bone stays where it is.
    void ComputePose(float dt, rend::BoneSet& written, rend::BoneSet& changed, bool rootMotion = true);
    void UpdateSpringBones(rend::BoneSet& written, rend::BoneSet& changed);
    // Drops the sequences of a model that is going away, keeping those the
    // new model has under the same names.
    void RebindSequences(const rend::RenderModel* model);

    std::vector<JiggleState> m_springBones;
    EntityHandle m_loopEffects[kLoopEffectSlots] = {kNoEntity, kNoEntity};
};

// The bone-set form the entity's transform code takes.
BoneMask ToBoneMask(const rend::BoneSet& set);

}  // namespace vk2::ai
