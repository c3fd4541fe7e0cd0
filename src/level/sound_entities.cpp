/*
 * Holds three entities that drive the sound system: one plays a sound event with fades, one fades
 * the volume of a sound group, and one offers a soundscape to the manager. For the first, the play
 * and fade actions only set flags and fade data; Think starts the sound, advances the fade and
 * applies the volume. Soundscape entities compete in Update, where a nearer one can replace the
 * manager's current source. Ambient sounds live in a shared page pool, so creating and destroying
 * them must go through it.
 */
#include "level/sound_entities.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "audio/sound_system.h"
#include "core/files/page_pool.h"
#include "core/kernel/logger.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/save_game.h"
#include "entity/traces.h"
#include "level/sky_dome.h"
#include "platform/audio/sound_events.h"
#include "render/commands/debug_draw.h"
#include "script/script_dict.h"

namespace vk2::ai {

ClassInfo* AmbientSound::s_record = nullptr;
ClassInfo* EnvSoundGroupVolume::s_record = nullptr;
ClassInfo* EnvSoundscape::s_record = nullptr;

namespace {

// For fields that are both saved and given a key. Fields with runtime state use kSaved alone and
// have a null key.
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr size_t kAmbientSoundPage = 32 * 1024;
// Seconds used by StartFade when the requested duration is not a positive finite number.
constexpr float kDefaultFade = 0.5f;


// --- The ambient sounds' pool: its pages go with the container.

// Made once and never destroyed, so that a container going at exit, after
// the statics, still finds it; its pages go with each container.
PagePool& EnsureAmbientPool() {
    static PagePool* pool = new PagePool(sizeof(AmbientSound), kAmbientSoundPage);
    return *pool;
}

vk2Unk* CreateAmbientSound() {
    // The pool gives raw memory, so the object is built in place; when it has none to give, the
    // caller gets null.
    void* memory = EnsureAmbientPool().Take();
    if (!memory) return nullptr;
    return new (memory) AmbientSound();
}

void DestroyAmbientSound(vk2Unk* object) {
    if (!object) return;
    AmbientSound* sound = static_cast<AmbientSound*>(object);
    // The destructor is called by hand because the memory belongs to the pool and must not be
    // deleted. It has to run before Give, after which the slot may be used again.
    sound->~AmbientSound();
    EnsureAmbientPool().Give(sound);
}

// The ambient sounds went with the container: their pages go too.
void OnContainerDestroyed(EntityContainer*) { EnsureAmbientPool().FreePages(); }

void InstallPoolHooks() {
    EntityContainerLifeHooks hooks;
    hooks.destroyed = &OnContainerDestroyed;
    AddEntityContainerLifeHooks(hooks);
}

float GameTime() { return GameClock::gameTime; }

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& AmbientSound::StaticClassDesc() {
    // A new field or action here also needs the count in the ClassDesc below raised, as the number
    // is written by hand.
    static const ClassDescEntry entries[] = {
        DescProperty("m_soundName", offsetof(AmbientSound, m_soundName), PROP_NAME, kLevel, "soundname"),
        DescProperty("m_maxDistance", offsetof(AmbientSound, m_maxDistance), PROP_FLOAT, kLevel, "max_distance"),
        DescProperty("m_volume", offsetof(AmbientSound, m_volume), PROP_FLOAT, kLevel, "volume"),
        DescProperty("m_flags", offsetof(AmbientSound, m_flags), PROP_INT, kLevel, "flags"),
        DescProperty("m_startSilent", offsetof(AmbientSound, m_startSilent), PROP_BOOL, kLevel, "start_silent"),
        DescProperty("m_started", offsetof(AmbientSound, m_started), PROP_BOOL, DescFlags::kSaved, nullptr),
        DescProperty("m_active", offsetof(AmbientSound, m_active), PROP_BOOL, DescFlags::kSaved, nullptr),
        DescProperty("m_fadeTo", offsetof(AmbientSound, m_fadeTo), PROP_FLOAT, DescFlags::kSaved, nullptr),
        DescProperty("m_fadeFrom", offsetof(AmbientSound, m_fadeFrom), PROP_FLOAT, DescFlags::kSaved, nullptr),
        DescProperty("m_curFade", offsetof(AmbientSound, m_curFade), PROP_FLOAT, DescFlags::kSaved, nullptr),
        DescProperty("m_fadeTime", offsetof(AmbientSound, m_fadeTime), PROP_FLOAT, DescFlags::kSaved, nullptr),
        DescProperty("m_fadeRate", offsetof(AmbientSound, m_fadeRate), PROP_FLOAT, DescFlags::kSaved, nullptr),
        DescAction("ActionFadeIn", "FadeIn", static_cast<ActionHandler>(&AmbientSound::ActionFadeIn)),
        DescAction("ActionPlay", "Play", static_cast<ActionHandler>(&AmbientSound::ActionPlay)),
        DescAction("ActionFadeOut", "FadeOut", static_cast<ActionHandler>(&AmbientSound::ActionFadeOut)),
        DescAction("ActionStop", "Stop", static_cast<ActionHandler>(&AmbientSound::ActionStop)),
    };
    // 16 is five keyed fields, seven fields that are only saved and four actions. The last
    // argument links to the base class's description.
    static const ClassDesc desc{entries, 16, "AmbientSound", &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& EnvSoundGroupVolume::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_soundGroups", offsetof(EnvSoundGroupVolume, m_soundGroups), PROP_INT, kLevel,
                     "sound_groups"),
        DescProperty("m_fadeOver", offsetof(EnvSoundGroupVolume, m_fadeOver), PROP_FLOAT, kLevel,
                     "fade_over_time"),
        DescAction("ActionFadeVolume", "FadeVolume",
                   static_cast<ActionHandler>(&EnvSoundGroupVolume::ActionFadeVolume)),
        DescAction("ActionRestoreVolume", "RestoreVolume",
                   static_cast<ActionHandler>(&EnvSoundGroupVolume::ActionRestoreVolume)),
    };
    static const ClassDesc desc{entries, 4, "EnvSoundGroupVolume", &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& EnvSoundscape::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_radius", offsetof(EnvSoundscape, m_radius), PROP_FLOAT, DescFlags::kSaved, nullptr),
        DescProperty("m_soundscapeName", offsetof(EnvSoundscape, m_soundscapeName), PROP_NAME, kLevel,
                     "soundscape"),
        DescProperty("m_enabled", offsetof(EnvSoundscape, m_enabled), PROP_BOOL, kLevel, "enable"),
        DescProperty("m_tags0", offsetof(EnvSoundscape, m_tags[0]), PROP_NAME, kLevel, "pos1"),
        DescProperty("m_tags1", offsetof(EnvSoundscape, m_tags[1]), PROP_NAME, kLevel, "pos2"),
        DescProperty("m_tags2", offsetof(EnvSoundscape, m_tags[2]), PROP_NAME, kLevel, "pos3"),
        DescProperty("m_tags3", offsetof(EnvSoundscape, m_tags[3]), PROP_NAME, kLevel, "pos4"),
        DescProperty("m_tags4", offsetof(EnvSoundscape, m_tags[4]), PROP_NAME, kLevel, "pos5"),
        DescProperty("m_tags5", offsetof(EnvSoundscape, m_tags[5]), PROP_NAME, kLevel, "pos6"),
        DescProperty("m_tags6", offsetof(EnvSoundscape, m_tags[6]), PROP_NAME, kLevel, "pos7"),
        DescProperty("m_tags7", offsetof(EnvSoundscape, m_tags[7]), PROP_NAME, kLevel, "pos8"),
        DescAction("ActionEnable", "Enable", static_cast<ActionHandler>(&EnvSoundscape::ActionEnable)),
        DescAction("ActionDisable", "Disable", static_cast<ActionHandler>(&EnvSoundscape::ActionDisable)),
    };
    // 13 is three single fields, eight tags and two actions. The tags are listed one by one, with
    // keys counting from 1 while the array counts from 0: "pos1" is m_tags[0].
    static const ClassDesc desc{entries, 13, "EnvSoundscape", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// --- AmbientSound.

AmbientSound* AmbientSound::Cast(BaseEntity* entity) {
    // Gives null for a null entity, for another class and for everything while the class record is
    // unfilled.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<AmbientSound*>(entity) : nullptr;
}

AmbientSound::AmbientSound() {
    // An object made before registration triggers it here, so that SetClassInfo has a record to
    // use.
    if (!s_record) RegisterSoundEntityClasses();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetUpdating(false);
}

// Stops what is playing, then stores the name even if it turns out unknown; null becomes an empty
// name. True means only that the event system knows the event, and nothing starts playing here.
bool AmbientSound::SetSound(const char* name) {
    StopAllSounds();
    m_soundName = name ? name : "";
    plat::sound::EventSystem* events = SoundSystem::GetEventSystem();
    return events && !m_soundName.IsEmpty() && events->GetEventInfo(m_soundName.CStr()) == plat::sound::kOk;
}

// Returns to the idle state: with m_started cleared, a later ActionPlay lets Think start the sound
// afresh.
void AmbientSound::Stop() {
    StopAllSounds();
    m_active = false;
    m_started = false;
    SetUpdating(false);
}

void AmbientSound::StartFade(float duration, float target) {
    // The negated comparison also catches NaN. The duration must end up above 0, since it is
    // divided by below.
    if (!(duration > 0.0f) || !std::isfinite(duration)) duration = kDefaultFade;
    // A fade begun while the sound plays goes on from the present level, so turning a half-done
    // fade around makes no jump. A sound not yet playing starts from silence.
    if (IsSoundPlaying(0)) {
        m_fadeFrom = m_curFade;
    } else {
        m_fadeFrom = m_curFade = 0.0f;
    }
    m_fadeTo = target;
    m_fadeRate = 1.0f / duration;
    // Stores the end of the fade, not its start. A fade of 2 s begun at 10 s has a rate of 0.5 and
    // ends at 12.
    m_fadeTime = GameTime() + duration;
}

// Moves m_curFade to the present time and tells Think whether to go on; false means the sound is
// inactive, possibly stopped by this very call.
bool AmbientSound::UpdateFade() {
    // A negative end time means that no fade is running, so the level stays as it is.
    if (m_fadeTime < 0.0f) return m_active;
    const float now = GameTime();
    if (now >= m_fadeTime) {
        // Takes the target itself, so the level ends exactly on it and the comparison with 0 below
        // is reliable.
        m_curFade = m_fadeTo;
        m_fadeTime = -1.0f;
        if (m_fadeTo == 0.0f) {
            // A finished fade-out ends the sound altogether instead of leaving it playing at
            // volume 0.
            Stop();
            return false;
        }
        return m_active;
    }
    // a is the share of the fade still to come. Fading from 0 to 1 between 10 s and 12 s, at 10.5
    // s it is 1.5 * 0.5 = 0.75, and the level is 0.25 * 1 + 0.75 * 0 = 0.25.
    const float a = (m_fadeTime - now) * m_fadeRate;
    m_curFade = (1.0f - a) * m_fadeTo + a * m_fadeFrom;
    return m_active;
}

// Only marks the sound as active and asks for a think without delay; Think is what starts it. On a
// sound already playing this does not restart it, as m_started is still set.
void AmbientSound::ActionPlay(const ActionArgs&) {
    m_active = true;
    SetUpdating(true);
    SetThinkDelay(0.0f);
}

void AmbientSound::ActionFadeIn(const ActionArgs& args) {
    ActionPlay(args);
    // The action's parameter is the fade time in seconds; the target is the full fade level, which
    // Think still multiplies by m_volume.
    StartFade(args.parameter.AsFloat(), 1.0f);
}

void AmbientSound::ActionFadeOut(const ActionArgs& args) {
    // An inactive sound has nothing to fade, and Think would not advance a fade for it.
    if (!m_active) return;
    StartFade(args.parameter.AsFloat(), 0.0f);
}

void AmbientSound::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    if (def.IsValid()) {
        const char* sound = nullptr;
        // The def's sound replaces the current name only when the key is there and not null;
        // "start_silent" likewise keeps its old value when absent.
        if (def.GetString("sound", sound) && sound) SetSound(sound);
        bool silent = false;
        if (def.GetBool("start_silent", silent)) m_startSilent = silent;
    }
    // Stays idle after spawning; PostSpawn or an action switches updating on.
    SetUpdating(false);
}

bool AmbientSound::Load(xml::Node node) {
    if (!BaseEntity::Load(node)) return false;
    // SetSound assigns m_soundName from the pointer it is given, so the name goes in through a
    // copy rather than a pointer into the string being written. The temporary lives until the call
    // returns.
    if (!m_soundName.IsEmpty()) SetSound(FixedString<59>(m_soundName).CStr());
    return true;
}

bool AmbientSound::PostSpawn() {
    // Written as a negated range so that NaN fails it too. A volume of 1.5 becomes 1 and one of
    // -0.2 becomes 0.
    if (!(m_volume >= 0.0f && m_volume <= 1.0f)) {
        VK2_ERROR("Bad 'volume' field value (%.3f) for AmbientSound '%s' (allowed range is [0, 1])",
                  double(m_volume), GetName());
        m_volume = m_volume > 1.0f ? 1.0f : 0.0f;  // NaN goes to silence
    }
    // A sound that starts silent stays inactive until an action plays it.
    if (!m_startSilent) {
        m_active = true;
        SetUpdating(true);
        SetThinkDelay(0.1f);
    }
    return true;
}

void AmbientSound::Think() {
    if (!m_active) return;
    // The sound was started and has ended, so the entity goes idle instead of playing it again.
    if (m_started && !IsSoundPlaying(0)) {
        Stop();
        return;
    }
    UpdateSoundPosition();
    // The fade comes before the start, so a fade-out that has run its course stops the entity here
    // and no sound is started for it.
    if (!UpdateFade()) return;
    if (!m_started && !IsSoundPlaying(0)) {
        int32_t flags = 0;
        // Values from 1 to 3 are passed on and 0 stays 0; another value is logged and the sound
        // plays with flags 0.
        if (m_flags >= 1 && m_flags <= 3) flags = m_flags;
        else if (m_flags != 0) VK2_ERROR("Bad flags (%d) for AmbientSound '%s'", m_flags, GetName());
        BaseEntity::PlaySound(this, 0, m_soundName.CStr(), flags);
        // Set whether or not the sound really began. If it did not, the next think sees a started
        // sound that is not playing and stops, so a failing event is not retried every 0.05 s.
        m_started = true;
    }
    // Fade and level volume multiply: a fade of 0.5 with a volume of 0.8 plays at 0.4. This also
    // sets the volume in the same think that starts the sound.
    if (IsSoundPlaying(0)) SetSoundVolume(0, m_curFade * m_volume);
    // Sets the pace of fades and position updates at about 20 steps a second; the early returns
    // above do not ask for another think.
    SetThinkDelay(0.05f);
}

void AmbientSound::Remove() {
    StopAllSounds();
    BaseEntity::Remove();
}

void AmbientSound::DrawDebug() {
    const uint32_t colour = m_active ? 0xFF00FF00u : 0xFF777777u;
    rend::DebugDrawRadius(GetPos(), 1.0f, colour);
    rend::DebugDrawRadius(GetPos(), m_maxDistance, colour);
}

// --- EnvSoundGroupVolume.

EnvSoundGroupVolume::EnvSoundGroupVolume() {
    if (!s_record) RegisterSoundEntityClasses();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetUpdating(false);
}

namespace {

void FadeGroup(int group, float volume, float over) {
    SoundSystem* sound = SoundSystem::Get();
    if (!sound) return;
    // A fade time below 0 or not finite would never run down.
    if (!(over >= 0.0f) || !std::isfinite(over)) over = 0.0f;
    sound->SetGroupVolume(group, volume, over);
}

}  // namespace

void EnvSoundGroupVolume::ActionFadeVolume(const ActionArgs& args) {
    // The target volume comes with the action, while the fade time is the entity's own field.
    FadeGroup(m_soundGroups, args.parameter.AsFloat(), m_fadeOver);
}

// Ignores the action's parameter and fades back to 1, not to the volume the group had before.
void EnvSoundGroupVolume::ActionRestoreVolume(const ActionArgs&) { FadeGroup(m_soundGroups, 1.0f, m_fadeOver); }

// --- EnvSoundscape.

EnvSoundscape* EnvSoundscape::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<EnvSoundscape*>(entity) : nullptr;
}

EnvSoundscape::EnvSoundscape() {
    if (!s_record) RegisterSoundEntityClasses();
    if (s_record) SetClassInfo(s_record);
    // Adds the source when a manager exists at construction; the destructor makes the matching
    // removal.
    if (SoundscapeManager* manager = SoundscapeManager::Get()) manager->AddSource(this);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetUpdating(false);
}

EnvSoundscape::~EnvSoundscape() {
    if (SoundscapeManager* manager = SoundscapeManager::Get()) manager->RemoveSource(this);
}

Vec3 EnvSoundscape::GetPosition() const { return const_cast<EnvSoundscape*>(this)->GetPos(); }

bool EnvSoundscape::IsAudible(const Vec3& listener) const {
    EnvSoundscape* self = const_cast<EnvSoundscape*>(this);
    const Vec3 d = listener - self->GetPos();
    // Compares squares, which needs no root, and counts the edge as inside: radius 10 with an
    // offset of (6, 8, 0) gives 100 <= 100. Only beyond the radius does the line trace decide.
    if (d.LengthSq() <= m_radius * m_radius) return true;
    TraceResult hit;
    return TraceLineFromEntity(self, listener, hit);
}

bool EnvSoundscape::IsCurrent() const {
    SoundscapeManager* manager = SoundscapeManager::Get();
    // Compares as the SoundscapeSource base, because that is the type of pointer the manager
    // returns.
    return manager && manager->CurrentSource() == static_cast<const SoundscapeSource*>(this);
}

// Sets the soundscape name and makes this the current source. Update returns early for the current
// source, so this is not repeated each time.
void EnvSoundscape::TakeOver() {
    SoundscapeManager* manager = SoundscapeManager::Get();
    if (!manager) return;
    manager->SetSoundscape(m_soundscapeName.CStr());
    manager->SetCurrentSource(this);
}

void EnvSoundscape::Update() {
    SoundscapeManager* manager = SoundscapeManager::Get();
    // A disabled or unnamed source never takes over, and the current one has nothing to do.
    if (!manager || !m_enabled || m_soundscapeName.IsEmpty() || IsCurrent()) return;
    SoundSystem* sound = SoundSystem::Get();
    const Vec3 listener = sound ? sound->ListenerPosition() : Vec3{};
    if (!IsAudible(listener)) return;
    SoundscapeSource* current = manager->CurrentSource();
    // A current source defends its place only while it is enabled and contains the listener;
    // otherwise any audible source may replace it, however far away.
    if (current && current->IsEnabled() && current->Contains(listener)) {
        const float theirs = (current->GetPosition() - listener).LengthSq();
        const float ours = (GetPosition() - listener).LengthSq();
        // Only a strictly nearer source wins: with the current one 5 away and this one 4 away, 25
        // > 16 takes over. On a tie the current one stays, so two equally distant sources do not
        // swap back and forth.
        if (!(theirs > ours)) return;
    }
    TakeOver();
}

// Goes through the sky dome's static call, so its 3 s gap applies.
void EnvSoundscape::Thunder() { SkyDome::Thunderbolt(); }

bool EnvSoundscape::Load(xml::Node node) {
    if (!BaseEntity::Load(node)) return false;
    if (!m_soundscapeName.IsEmpty())
        if (SoundscapeManager* manager = SoundscapeManager::Get())
            manager->StartSoundscape(m_soundscapeName.CStr(), 0, true);
    return true;
}

void EnvSoundscape::SaveRuntime(SaveGame& save) {
    BaseEntity::SaveRuntime(save);
    // LoadRuntime must read this byte at the same place, right after the base class's data.
    save.WriteByte(IsCurrent() ? 1 : 0);
}

void EnvSoundscape::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    uint8_t current = 0;
    // Read before the early return below, so the save stream stays in step even when there is no
    // manager or no name.
    save.ReadByte(current);
    SoundscapeManager* manager = SoundscapeManager::Get();
    if (!manager || m_soundscapeName.IsEmpty()) return;
    manager->StartSoundscape(m_soundscapeName.CStr(), 0, true);
    // Only the source that was current when saving claims the place again; the others leave it
    // alone.
    if (current == 1) TakeOver();
}

void EnvSoundscape::DrawDebug() {
    const Vec3 p = GetPos();
    rend::DebugDrawPoint(p, m_radius, 0.6f, IsCurrent() ? 0x0000FF00u : 0xFFFFFF00u);
    DebugDraw::TextAt3DCentered(p, 0xFFFFFFFFu, 0, "%s", m_soundscapeName.CStr());
}


// Counts the pool's live objects, creating the pool if nothing has used it yet.
size_t LiveAmbientSounds() { return EnsureAmbientPool().LiveObjects(); }

void RegisterSoundEntityClasses() {
    AmbientSound::s_record = FillEntityClassRecord("AmbientSound", sizeof(AmbientSound), &CreateAmbientSound, nullptr);
    // Pairs with CreateAmbientSound: memory taken from the pool has to go back to it through this
    // function.
    if (AmbientSound::s_record) AmbientSound::s_record->destroy = &DestroyAmbientSound;
    EnvSoundGroupVolume::s_record = FillEntityClassRecord("EnvSoundGroupVolume", sizeof(EnvSoundGroupVolume),
                                                          &CreateClassInstance<EnvSoundGroupVolume>, nullptr);
    EnvSoundscape::s_record = FillEntityClassRecord("EnvSoundscape", sizeof(EnvSoundscape),
                                                    &CreateClassInstance<EnvSoundscape>, nullptr);
    // Has the pool's pages freed when an entity container is destroyed.
    InstallPoolHooks();
}

}  // namespace vk2::ai
