// The frame commands an animated entity fires while it plays a sequence:
// which commands fall into a think's window, the generic kinds (sounds,
// effects at bones, loop effects, child effects, skins, gestures, the
// quick-time attack) and the two loop-effect slots.
#include "entity/frame_commands.h"

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "core/text/tokenizer.h"
#include "entity/animated_entity.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/frame_command_window.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"

namespace vk2::ai {
namespace {

FrameCommandHooks g_hooks;

// Effect arguments: words at blanks, tabs and line ends, quotes kept together.
using WordSplit = Tokenizer<2048, 128>;
// The gesture's argument: a name and a slot, at most 63 characters.
using GestureSplit = Tokenizer<64, 2>;
constexpr const char* kBlanks = " \t\r\n";

const char* ModelNameOf(const BaseEntity& e) {
    const rend::RenderModel* model = e.GetModel();
    return model ? model->name.CStr() : "";
}

// Bone by name; no model gives bone 0, an unknown name -1.
int BoneOf(const BaseEntity& e, const char* name) {
    if (!e.GetModel()) return 0;
    return e.FindBone(name);
}

// An effect entity playing the named effect, made by the entity and bound
// to one of its bones (not written to level files).
EffectEntity* SpawnBoundEffect(AnimatedEntity* owner, int bone, const char* effectName, bool killAfterPlay) {
    EffectEntity* effect = BaseEntity::CreateEffectEntity();
    if (!effect) return nullptr;
    effect->SetEffectByName(effectName);
    effect->SetFlag(EntityFlags::kSpawnedByParent, true);
    effect->StartPlaying(killAfterPlay);
    BaseEntity::BindToBone(bone, effect, owner);
    return effect;
}

}  // namespace

void SetFrameCommandHooks(const FrameCommandHooks& hooks) { g_hooks = hooks; }
const FrameCommandHooks& GetFrameCommandHooks() { return g_hooks; }

void AnimatedEntity::HandleFrameCommand(const rend::FrameCommand& command, float) {
    using namespace FrameCommandKind;
    const char* text = command.text;
    switch (command.command) {
        case kSound:
        case kChildSound: PlaySound(this, 0, text, kFrameCommandSoundFlags); break;
        case kEffect: PlayEffectAtBone(text, 0); break;
        case kEffectRotFree: PlayEffectAtBone(text, 1); break;
        case kEffectRotRoot: PlayEffectAtBone(text, 2); break;
        case kViolenceEffect:
            if (cvars::lowViolence.GetInt() == 0) PlayEffectAtBone(text, 0);
            break;
        case kLoopEffect: AttachLoopEffect(text); break;
        case kStopEffect: {
            const int slot = text && *text ? StrToInt(text) : 0;
            if (slot < 0 || slot >= kLoopEffectSlots) {
                VK2_ERROR("invalid slot %d for stop loop effect in model '%s' (max allowed %d)", slot,
                          ModelNameOf(*this), kLoopEffectSlots);
                break;
            }
            StopLoopEffect(slot);
            break;
        }
        case kChildEffect: SpawnChildEffect(text); break;
        case kSetSkin: SetSkinIndex(static_cast<int>(StrToUInt(text))); break;
        case kPlayGesture: PlayGesture(text); break;
        case kQteAttack:
            if (g_hooks.qteAttack) g_hooks.qteAttack(this);
            break;
        default: break;
    }
}

void AnimatedEntity::FireSequenceFrameCommands(const rend::Sequence* sequence, float from, float to) {
    if (!sequence) return;
    // Offsets are measured in the playing sequence's seconds, also for the
    // gesture's commands.
    const float length = m_sequence ? m_sequence->duration : 0.0f;
    ForEachFrameCommandInWindow(sequence->frameCommands, from, to, length, m_speedFactor,
                                [&](const rend::FrameCommand& c, float offset) { HandleFrameCommand(c, offset); });
}

void AnimatedEntity::FireFrameCommands() {
    FireSequenceFrameCommands(m_sequence, m_prevLocalTime, m_localTime);
    if (m_lastFrame && m_sequence && m_sequence->activity == rend::kActivityTransition) {
        // The transition is over: the goal activity's own sequence starts now.
        PlayActivity(m_currentActivity, m_queuedCycleFlag, true, true);
        FireSequenceFrameCommands(m_sequence, m_prevLocalTime, m_localTime);
    }
    if (m_gestureSequence) FireSequenceFrameCommands(m_gestureSequence, m_gesturePrevTime, m_gestureTime);
}

void AnimatedEntity::PlayEffectAtBone(const char* argument, int mode) {
    WordSplit words(kBlanks);
    words.Tokenize(argument ? argument : "");
    if (words.Count() != 2) return;
    const int bone = BoneOf(*this, words[0]);
    const Matrix44 world = GetBoneTransform(bone);
    Matrix44 placement = world;
    if (mode == 1) {
        placement = Matrix44{};
        placement.SetTranslation(world.GetTranslation());
    } else if (mode == 2) {
        placement = GetBoneTransform(0);
        placement.SetTranslation(world.GetTranslation());
    }
    if (g_hooks.spawnEffect) g_hooks.spawnEffect(placement, words[1], kFrameCommandEffectScale);
}

void AnimatedEntity::PlayGesture(const char* argument) {
    GestureSplit words(kBlanks);
    words.Tokenize(argument ? argument : "");
    const char* name = words[0] ? words[0] : "";
    const rend::RenderModel* model = GetModel();
    const rend::Sequence* gesture = model ? model->FindSequenceByName(name) : nullptr;
    if (!gesture) {
        VK2_ERROR("Cant find sequence '%s' for gesture frame command in '%s'", name, GetName());
        return;
    }
    // One gesture slot.
    if (words.Count() > 1 && StrToInt(words[1]) != 0) return;
    m_gestureSequence = gesture;
    m_gestureTime = m_gesturePrevTime = 0.0f;
}

// --- Loop effects and child effects.

void AnimatedEntity::StopLoopEffects() {
    for (int slot = 0; slot < kLoopEffectSlots; ++slot) StopLoopEffect(slot);
}

void AnimatedEntity::StopLoopEffect(int slot) {
    if (slot < 0 || slot >= kLoopEffectSlots) return;
    // A slot whose entity has gone counts as empty.
    EntityContainer* container = GetEntityContainer();
    EffectEntity* effect = EffectEntity::Cast(container ? container->GetEntity(m_loopEffects[slot]) : nullptr);
    if (effect && !effect->IsRemoved()) effect->StopAndKill();
    m_loopEffects[slot] = kNoEntity;
}

void AnimatedEntity::AttachLoopEffect(const char* argument) {
    WordSplit words(kBlanks);
    words.Tokenize(argument ? argument : "");
    if (words.Count() < 2 || !GetModel()) return;
    const int slot = words.Count() > 2 ? StrToInt(words[2]) : 0;
    if (slot < 0 || slot >= kLoopEffectSlots) {
        VK2_ERROR("invalid slot %d for attach loop effect '%s' in model '%s' (max allowed %d)", slot, words[1],
                  ModelNameOf(*this), kLoopEffectSlots);
        return;
    }
    StopLoopEffect(slot);
    if (EffectEntity* effect = SpawnBoundEffect(this, FindBone(words[0]), words[1], false))
        m_loopEffects[slot] = effect->GetHandle();
}

void AnimatedEntity::SpawnChildEffect(const char* argument) {
    WordSplit words(kBlanks);
    words.Tokenize(argument ? argument : "");
    if (words.Count() != 2) return;
    SpawnBoundEffect(this, BoneOf(*this, words[0]), words[1], true);
}

}  // namespace vk2::ai
