/*
 * Turns named soundscape definitions into playing sounds and keeps them running from frame to
 * frame. SetDefinitions builds a sorted list that Find searches; SetSoundscape looks a name up
 * there and hands it to StartSoundscape, which reads the entries and fills two file-level tables,
 * one for loops and one for random sounds. Update then does the work over time: it polls the
 * sources, plays random sounds that are due and moves loop volumes towards their targets. Stopping
 * or switching mostly just changes targets and counts, so a fade finishes only while Update keeps
 * being called.
 */
#include "audio/soundscape_manager.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "app/clock/game_clock.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "platform/random.h"
#include "script/script_server.h"

namespace vk2 {
namespace {

SoundscapeManager* g_scapes = nullptr;
// Only the first g_loopCount entries are live, and they stay packed: removal shifts the later ones
// down. Entries past the count hold stale data.
LoopSound g_loops[kMaxLoopSounds];
uint32_t g_loopCount = 0;
RandomSound g_randoms[kMaxRandomSounds];
uint32_t g_randomCount = 0;

// The factor is 1/32767, so a raw value of 32767 gives 1 and 0 gives 0.
float Random01() { return plat::Random() * 3.0518509e-5f; }

// The handle is reset to -1 even when the cue has already ended or there is no sound system, so
// the caller never keeps a stale one.
void StopNow(int32_t& handle)
{
    if (SoundCue::IsValid(handle))
        if (SoundSystem* s = SoundSystem::Get())
            s->StopCue(handle);
    handle = -1;
}

// Whether the sound system knows an event of that name.
bool EventExists(const char* name)
{
    plat::sound::EventSystem* system = SoundSystem::GetEventSystem();
    plat::sound::Event* event = nullptr;
    if (!system || system->GetEvent(name, &event) != plat::sound::kOk)
        return false;
    // The lookup is only a probe; the event it handed out is given back and nothing is played.
    event->Release();
    return true;
}

// Starts the cue without a position, then applies volume and pitch to the running cue. Returns -1
// when there is no sound system, and passes on PlayCue's result otherwise.
int32_t PlayAmbient(const char* name, float volume, float pitch)
{
    SoundSystem* s = SoundSystem::Get();
    const int32_t cue = s ? s->PlayCue(kCuePlain, name, Vec3{}) : -1;
    SoundCue::SetVolume(cue, volume);
    SoundCue::SetPitch(cue, pitch);
    return cue;
}

}  // namespace

// "1, 10" gives the parts "1" and "10", so low = 1 and high = 10. Parts after the second are
// ignored. On false, low and high are left untouched. The order is not checked, so low may be the
// larger.
bool ParseSoundscapeRange(const char* text, float& low, float& high)
{
    if (!text)
        return false;
    std::string parts[2];
    int count = 0;
    const char* p = text;
    while (*p && count < 2) {
        while (*p == ' ' || *p == ',' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string part;
        if (*p == '"') {
            const char* end = std::strchr(p + 1, '"');
            // An unclosed quote takes the rest of the text as its part.
            if (!end)
                end = p + std::strlen(p);
            part.assign(p + 1, end);
            // Steps past the closing quote, but never past the terminator, which would send the
            // outer loop beyond the string.
            p = *end ? end + 1 : end;
        } else {
            while (*p && *p != ' ' && *p != ',' && *p != '\t')
                part += *p++;
        }
        parts[count++] = part;
    }
    if (count < 2)
        return false;
    low = StrToFloat(parts[0].c_str());
    high = StrToFloat(parts[1].c_str());
    return true;
}

// The type is compared without regard to case. out is reset first and may be partly filled when
// the result is false, so use it only on true.
bool ReadSoundscapeEntry(const ScriptDict& table, SoundscapeEntry& out)
{
    out = SoundscapeEntry{};
    const char* type = nullptr;
    const char* name = nullptr;
    if (!table.GetString("type", type) || !type || !table.GetString("name", name) || !name)
        return false;
    out.name = name;
    if (strcasecmp(type, "loop") == 0 || strcasecmp(type, "soundscape") == 0) {
        out.type = strcasecmp(type, "loop") == 0 ? SoundscapeEntry::Loop : SoundscapeEntry::Nested;
        out.volume = table.GetFloatDefault("volume", 1.0f);
        return true;
    }
    if (strcasecmp(type, "random") != 0)
        return false;
    out.type = SoundscapeEntry::Random;
    const char* time = table.GetStringDefault("time", "1, 10");
    const char* volume = table.GetStringDefault("volume", "1, 1");
    const char* pitch = table.GetStringDefault("pitch", "1, 1");
    if (!ParseSoundscapeRange(time, out.timeMin, out.timeMax) ||
        !ParseSoundscapeRange(volume, out.volumeMin, out.volumeMax) ||
        !ParseSoundscapeRange(pitch, out.pitchMin, out.pitchMax))
        return false;
    // Volumes are held to 0..1 and pitches to 0..2; times are taken as written.
    out.volumeMin = std::clamp(out.volumeMin, 0.0f, 1.0f);
    out.volumeMax = std::clamp(out.volumeMax, 0.0f, 1.0f);
    out.pitchMin = std::clamp(out.pitchMin, 0.0f, 2.0f);
    out.pitchMax = std::clamp(out.pitchMax, 0.0f, 2.0f);
    return true;
}

SoundscapeManager* SoundscapeManager::Create()
{
    if (!g_scapes)
        g_scapes = new SoundscapeManager;
    return g_scapes;
}

SoundscapeManager* SoundscapeManager::Get() { return g_scapes; }

void SoundscapeManager::Destroy()
{
    if (!g_scapes)
        return;
    // The loops live outside the object, so deleting it alone would leave their cues playing.
    g_scapes->Clear();
    delete g_scapes;
    g_scapes = nullptr;
}

// Each early return leaves the definitions loaded before in place.
void SoundscapeManager::LoadDefinitions()
{
    if (!g_scriptServer.IsRunning() || !FileServer::FileExists(kSoundscapeFile))
        return;
    if (!g_scriptServer.ExecFile(kSoundscapeFile)) {
        VK2_ERROR("SoundscapeManager: failed to load '%s': %s", kSoundscapeFile, g_scriptServer.GetLastError());
        return;
    }
    ScriptDict table;
    if (!ScriptDict::GetGlobalTable(table, "Soundscapes")) {
        VK2_ERROR("SoundscapeManager: failed to find Soundscapes table");
        return;
    }
    SetDefinitions(table);
}

void SoundscapeManager::SetDefinitions(const ScriptDict& table)
{
    definitions_.clear();
    definitionTable_ = table;
    ScriptDictIterator it(table);
    if (!it.Begin())
        return;
    do {
        const char* key = nullptr;
        ScriptDict entries;
        // Pairs without a string key or a table value are skipped; the rest still load.
        if (!it.GetKeyString(key) || !key || !it.GetValueDict(entries))
            continue;
        Definition d;
        d.name = key;
        const int n = entries.GetLength();
        for (int i = 0; i < n; ++i) {
            ScriptDict entry;
            if (entries.GetDictAt(entry, i))
                d.entries.push_back(entry);
        }
        definitions_.push_back(std::move(d));
    } while (it.Next());
    // Find does a binary search with this same strcmp order, so the list must be sorted before any
    // lookup.
    std::sort(definitions_.begin(), definitions_.end(), [](const Definition& a, const Definition& b) {
        return std::strcmp(a.name.CStr(), b.name.CStr()) < 0;
    });
}

// The pointer goes into definitions_ and is valid only until SetDefinitions or Clear changes that
// list.
const SoundscapeManager::Definition* SoundscapeManager::Find(const char* name) const
{
    if (!name)
        return nullptr;
    const auto it = std::lower_bound(definitions_.begin(), definitions_.end(), name,
                                     [](const Definition& d, const char* n) { return std::strcmp(d.name.CStr(), n) < 0; });
    // lower_bound yields the first name not less than the one sought, so equality still has to be
    // tested.
    return it != definitions_.end() && std::strcmp(it->name.CStr(), name) == 0 ? &*it : nullptr;
}

// Only the pointer is stored and the manager never deletes it. Update calls through it, so a
// source must be removed before it is destroyed.
void SoundscapeManager::AddSource(SoundscapeSource* source)
{
    if (!source)
        return;
    if (sourceCount_ >= kMaxSoundscapeSources) {
        VK2_ERROR("SoundscapeManager::AddSource: Too many soundscape sources");
        return;
    }
    sources_[sourceCount_++] = source;
}

void SoundscapeManager::RemoveSource(SoundscapeSource* source)
{
    for (uint32_t i = 0; i < sourceCount_; ++i) {
        if (sources_[i] != source)
            continue;
        for (uint32_t j = i; j + 1 < sourceCount_; ++j)
            sources_[j] = sources_[j + 1];
        sources_[--sourceCount_] = nullptr;
        if (currentSource_ == source)
            StopSoundscape(true);
        return;
    }
}

// All loops are first aimed at silence; starting the new soundscape then raises the targets of
// those it shares, which play on without a restart. An unknown or null name therefore fades
// everything out. The current source is cleared too, so a source taking over must call
// SetCurrentSource after this.
void SoundscapeManager::SetSoundscape(const char* name)
{
    currentSource_ = nullptr;
    currentName_.Clear();
    // This forgets the schedule only; a random sound already playing runs to its end.
    g_randomCount = 0;
    for (uint32_t i = 0; i < g_loopCount; ++i)
        g_loops[i].targetVolume = 0;
    if (Find(name)) {
        currentName_ = name;
        StartSoundscape(name, 0, false);
    }
}

// Returns false only for an unknown name; entries that fail do not stop the others. With
// holdRandom set, random entries are skipped at every nesting level.
bool SoundscapeManager::StartSoundscape(const char* name, uint32_t depth, bool holdRandom)
{
    // Ends soundscapes that nest each other in a circle: one that names itself runs at depths 0 to
    // 6, then stops.
    if (depth > kMaxSoundscapeDepth)
        return true;
    const Definition* d = Find(name);
    if (!d)
        return false;
    // The entries are copied: a nested start may not move the list under us.
    const std::vector<ScriptDict> entries = d->entries;
    for (const ScriptDict& table : entries) {
        SoundscapeEntry entry;
        if (!ReadSoundscapeEntry(table, entry))
            continue;
        switch (entry.type) {
        case SoundscapeEntry::Loop: PlayLoopSound(entry); break;
        case SoundscapeEntry::Random:
            if (!holdRandom)
                PlayRandomSound(entry);
            break;
        case SoundscapeEntry::Nested: StartSoundscape(entry.name.CStr(), depth + 1, holdRandom); break;
        }
    }
    return true;
}

// Without immediate, the loops stay in the table with target 0 and Update fades them.
void SoundscapeManager::StopSoundscape(bool immediate)
{
    currentSource_ = nullptr;
    currentName_.Clear();
    g_randomCount = 0;
    if (immediate) {
        for (uint32_t i = 0; i < g_loopCount; ++i)
            StopNow(g_loops[i].handle);
        g_loopCount = 0;
    } else {
        for (uint32_t i = 0; i < g_loopCount; ++i)
            g_loops[i].targetVolume = 0;
    }
}

bool SoundscapeManager::PlayLoopSound(const SoundscapeEntry& entry)
{
    const float volume = std::clamp(entry.volume, 0.0f, 1.0f);
    // A bed that is already running (fading out of the last soundscape)
    // is taken over instead of started twice.
    for (uint32_t i = 0; i < g_loopCount; ++i)
        if (std::strcmp(g_loops[i].name.CStr(), entry.name.CStr()) == 0 && SoundCue::IsValid(g_loops[i].handle)) {
            // Only the target changes, so there is no jump: a bed caught at 0.3 on its way out
            // climbs back to 0.8 in later updates.
            g_loops[i].targetVolume = volume;
            return true;
        }
    if (g_loopCount >= kMaxLoopSounds) {
        VK2_ERROR("SoundscapeManager::PlayLoopSound: Too many loop sounds");
        return false;
    }
    // A new bed starts at its full volume; only later changes are faded.
    const int32_t cue = PlayAmbient(entry.name.CStr(), volume, 1.0f);
    if (cue == -1) {
        if (cvars::s_debugSoundscapes.GetInt() == 1)
            VK2_ERROR("Soundscapes: Failed to find sound '%s' for 'loop' command", entry.name.CStr());
        return false;
    }
    LoopSound& loop = g_loops[g_loopCount++];
    loop.handle = cue;
    loop.volume = volume;
    loop.targetVolume = volume;
    loop.name = entry.name;
    return true;
}

// Plays nothing yet, it only schedules. The name is checked now so that an unknown event takes no
// slot.
bool SoundscapeManager::PlayRandomSound(const SoundscapeEntry& entry)
{
    if (g_randomCount >= kMaxRandomSounds) {
        VK2_ERROR("SoundscapeManager::PlayRandomSound: Too many random sounds");
        return false;
    }
    if (!EventExists(entry.name.CStr())) {
        if (cvars::s_debugSoundscapes.GetInt() == 1)
            VK2_ERROR("Soundscapes: Failed to find sound '%s' for 'random' command", entry.name.CStr());
        return false;
    }
    RandomSound& r = g_randoms[g_randomCount++];
    r.handle = -1;
    r.timeMin = entry.timeMin;
    r.timeMax = entry.timeMax;
    r.volumeMin = entry.volumeMin;
    r.volumeMax = entry.volumeMax;
    r.pitchMin = entry.pitchMin;
    r.pitchMax = entry.pitchMax;
    r.name = entry.name;
    // With times 1 to 10 and a draw of 0.5, the first play comes 5.5 after the current game time.
    r.nextTime = GameClock::gameTime + r.timeMin + (r.timeMax - r.timeMin) * Random01();
    return true;
}

void SoundscapeManager::Update(float frameTime)
{
    if (cvars::s_updateSoundscapes.GetInt() == 0)
        return;
    if (nextSource_ >= sourceCount_)
        nextSource_ = 0;
    // At most two sources are asked per call, in rotation: with five, the calls reach 0 and 1,
    // then 2 and 3, then 4 and 0.
    const uint32_t asks = std::min<uint32_t>(sourceCount_, 2);
    for (uint32_t i = 0; i < asks && sourceCount_ > 0; ++i) {
        // A source's Update may remove sources, so the count is tested and the index wrapped again
        // before each access; a count of 0 would divide by zero.
        nextSource_ %= sourceCount_;
        sources_[nextSource_]->Update();
        ++nextSource_;
    }
    const float now = GameClock::gameTime;
    for (uint32_t i = 0; i < g_randomCount; ++i) {
        RandomSound& r = g_randoms[i];
        if (r.nextTime > now)
            continue;
        const float volume = r.volumeMin + (r.volumeMax - r.volumeMin) * Random01();
        const float pitch = r.pitchMin + (r.pitchMax - r.pitchMin) * Random01();
        r.handle = PlayAmbient(r.name.CStr(), volume, pitch);
        // Counted from now, not from the missed time, so a long frame causes one play and no
        // burst. A failed play is rescheduled as well.
        r.nextTime = now + r.timeMin + (r.timeMax - r.timeMin) * Random01();
    }
    // A full fade between 0 and 1 takes a total frameTime of 4; a frame of 0.1 moves the volume by
    // 0.025.
    const float step = frameTime * 0.25f;
    for (uint32_t i = 0; i < g_loopCount;) {
        LoopSound& l = g_loops[i];
        if (l.volume != l.targetVolume) {
            // min and max stop exactly at the target, so the inequality test above ends the fade
            // without overshoot.
            l.volume = l.volume < l.targetVolume ? std::min(l.volume + step, l.targetVolume)
                                                 : std::max(l.volume - step, l.targetVolume);
            l.volume = std::clamp(l.volume, 0.0f, 1.0f);
            if (l.volume <= 0 && l.targetVolume <= 0) {
                StopNow(l.handle);
                for (uint32_t j = i; j + 1 < g_loopCount; ++j)
                    g_loops[j] = g_loops[j + 1];
                --g_loopCount;
                // i stays put because the next loop has just moved into this place.
                continue;
            }
            SoundCue::SetVolume(l.handle, l.volume);
        }
        ++i;
    }
}

// Registered sources stay in the list; only the sounds and definitions go.
void SoundscapeManager::Clear()
{
    StopSoundscape(true);
    definitions_.clear();
    definitionTable_.Release();
}

// These accessors do not check the index, which must be below the matching count. Loop indices can
// shift when Update drops a faded loop.
uint32_t SoundscapeManager::LoopCount() { return g_loopCount; }
const LoopSound& SoundscapeManager::LoopAt(uint32_t i) { return g_loops[i]; }
uint32_t SoundscapeManager::RandomCount() { return g_randomCount; }
const RandomSound& SoundscapeManager::RandomAt(uint32_t i) { return g_randoms[i]; }

}  // namespace vk2
