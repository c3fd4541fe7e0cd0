/*
 * Plays keyframe animations that script tables define and applies them to user interface windows.
 * Parsing turns the key tables into tracks, one per animated parameter and index, plus a list of
 * timed actions. Start then evaluates the script functions for times, length and values, sorts the
 * keys and caches their values in m_keyValues; Update converts elapsed seconds into a fraction p
 * of the length, runs due actions and applies the enabled tracks until p reaches 1. m_keyValues
 * and m_currentKey run parallel to m_tracks, so adding or removing tracks must be followed by
 * Reshape. Callbacks can call back into the same object, which is why m_playing and the owner
 * window are tested again after script calls.
 */
#include "ui/widgets/animation/ui_animation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/kernel/logger.h"
#include "script/script_method_args.h"
#include "ui/events/ui_event.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/values/ui_script_values.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

// One past the types 0 to 13 that ApplyValue handles, so a track of this type reaches its default
// case and sets nothing unless it has a setVal function.
constexpr int32_t kTrackNothing = 14;
constexpr int32_t kInterpLinear = 0, kInterpColour = 1, kInterpStep = 2;

// A 32-bit colour of a key value: integers bit for bit, numbers through 64 bits.
uint32_t ColourOf(const UiValue& v) {
    // The FLOAT case goes through int64_t because converting a negative float straight to uint32_t
    // is undefined in C++; this way -1.0 becomes 0xFFFFFFFF.
    switch (v.Type()) {
        case kUiInt:
        case kUiUInt: return v.Word(0);
        case kUiFloat: return uint32_t(int64_t(double(v.AsFloat())));
        default: return uint32_t(v.AsInt());
    }
}

// An empty value of the type, for a value function's result to be read into.
UiValue ValueOfType(UiValueType type) {
    // Starts as INT 0 and is then retagged. The quaternion is the identity (w = 1), not all zeros,
    // and types without a case of their own begin as FLOAT 0.
    UiValue v;
    switch (type) {
        case kUiInt: v.SetInt(0); break;
        case kUiUInt: v.SetUInt(0); break;
        case kUiString: v.SetString(""); break;
        case kUiBool: v.SetBool(false); break;
        case kUiBounds: v.SetBounds(0, 0, 0, 0); break;
        case kUiVector4: v.SetVector4(0, 0, 0, 0); break;
        case kUiVector3: v.SetVector3(0, 0, 0); break;
        case kUiQuaternion: v.SetQuaternion(0, 0, 0, 1); break;
        case kUiObj: v.SetObj(nullptr); break;
        default: v.SetFloat(0); break;
    }
    return v;
}

// Binary search for the first key with time >= p. Returns -1 when all keys lie before p, but also
// for an empty or unsorted list, where the search would be meaningless; FindKeysAround then uses
// its backward scan.
int32_t LowerBound(const std::vector<UiAnimation::Key>& keys, bool sorted, float p) {
    if (!sorted || keys.empty()) return -1;
    size_t lo = 0, hi = keys.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (keys[mid].time < p)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < keys.size() ? int32_t(lo) : -1;
}

Animation* NewAnimation() { return new UiAnimation(); }

}  // namespace

void FindKeysAround(const std::vector<UiAnimation::Key>& keys, bool sorted, float p, int32_t& prev, int32_t& next) {
    prev = next = -1;
    const int32_t b = LowerBound(keys, sorted, p);
    if (b >= 0 && keys[size_t(b)].time <= 1.0f) {
        next = b;
        prev = keys[size_t(b)].time == p ? b : b - 1;
        return;
    }
    // Nothing reachable lies at or after p, so the last key within the animation is held. Keys
    // with a time above 1 are passed over: with keys at 0, 0.5 and 1.5, p = 0.8 holds the key at
    // 0.5.
    for (int32_t i = int32_t(keys.size()) - 1; i >= 0; --i)
        if (keys[size_t(i)].time <= 1.0f) {
            prev = i;
            return;
        }
}

UiAnimation::~UiAnimation() {
    // Only the state: the owner may be gone, so no callback runs here.
    m_playing = false;
}

// Looked up by handle on each use instead of keeping a pointer, since the window can disappear
// between calls or during a script callback. Null also when there is no manager.
Wnd* UiAnimation::OwnerWindow() const { return g_uiManager ? g_uiManager->GetWindow(m_owner) : nullptr; }

// Opens a call and pushes the three arguments that all animation callbacks share: the definition
// table, the owner's script table and this object. Callers add their own arguments after these and
// then make the call. On false nothing has been pushed, so the caller must not go on to call the
// function.
bool UiAnimation::BeginScriptCall(ScriptDict& function, Wnd*& owner) const {
    owner = OwnerWindow();
    if (!owner || !function.IsValid() || !function.BeginFunctionCall()) return false;
    function.PushDict(m_table);
    function.PushDict(*owner->GetScriptTable());
    function.PushObject(const_cast<UiAnimation*>(this));
    return true;
}

// Runs a callback that takes just the shared arguments. It works on a copy because BeginScriptCall
// needs a mutable ScriptDict; an absent function or a vanished owner makes it do nothing.
void UiAnimation::CallSimple(const ScriptDict& function) const {
    ScriptDict f(function);
    Wnd* owner = nullptr;
    if (BeginScriptCall(f, owner)) f.Call();
}

// Asks a time function for a number, passing the track index as the fourth argument (-1 for
// actions). False tells the caller to keep the old time.
bool UiAnimation::CallFloat(const ScriptDict& function, int32_t trackIndex, float& out) const {
    ScriptDict f(function);
    Wnd* owner = nullptr;
    if (!BeginScriptCall(f, owner)) return false;
    f.PushInt(trackIndex);
    return f.CallGetFloat(out);
}

// ---------------------------------------------------------------------------
// Definition

bool UiAnimation::ParseDefinition(const char* name, const ScriptDict& table) {
    if (!name || !*name) return false;
    if (std::strlen(name) > kMaxNameLength) {
        VK2_ERROR("Animation: the name '%s' is longer than %u characters", name, kMaxNameLength);
        return false;
    }
    m_nameStore = name;
    // Points into m_nameStore, so it has to be taken again after each assignment to the store.
    m_name = m_nameStore.CStr();
    m_table = table;
    // The length must be known before ParseKeys runs, because key offsets are divided by it. A
    // length function is just stored here and evaluated by RecalcLength.
    if (table.GetFieldType("length") == kScriptFunction)
        table.GetFunction(m_lengthFunc, "length");
    else
        m_length = table.GetFloatDefault("length", 0.0f);
    bool b = false;
    if (table.GetFieldType("loop") == kScriptBoolean && table.GetBool("loop", b)) m_loop = b;
    if (table.GetFieldType("gameTimeRelated") == kScriptBoolean && table.GetBool("gameTimeRelated", b)) m_gameTime = b;
    table.GetFunction(m_onInit, "onInit");
    table.GetFunction(m_onStart, "onStart");
    table.GetFunction(m_onStop, "onStop");
    table.GetFunction(m_onUpdate, "onUpdate");
    return ParseKeys("keys", table, 0.0f, -1, -1);
}

// Reads a key table into tracks and actions, adding to what is already there. Indices from..to are
// inclusive: -1 gives a track named after the field itself, so the range 1 to 3 turns "left" into
// left_1, left_2 and left_3. A bad entry is skipped and makes the result false, while the entries
// that parsed stay.
bool UiAnimation::ParseKeys(const char* keysName, const ScriptDict& table, float offset, int32_t from, int32_t to) {
    if (from > to) return false;
    ScriptDict keys;
    // An absent key table is a valid definition without keys; a field of another type is an error.
    if (!table.GetDict(keys, keysName)) return table.GetFieldType(keysName) == kScriptNil;
    bool ok = true;
    const int count = keys.GetLength();
    for (int i = 0; i < count; ++i) {
        ScriptDict k;
        if (!keys.GetDictAt(k, i)) {
            ok = false;
            continue;
        }
        // Holds the time shared by all fields of this entry; it is copied into each track key and
        // action. The order of the tests sets the precedence: timeSec before time, and a function
        // before a number.
        Key base;
        if (k.GetFieldType("timeSec") == kScriptFunction)
            k.GetFunction(base.timeSecFunc, "timeSec");
        else if (k.GetFieldType("timeSec") == kScriptNumber)
            k.GetFloat("timeSec", base.timeSec);
        else if (k.GetFieldType("time") == kScriptFunction)
            k.GetFunction(base.timeFunc, "time");
        else if (k.GetFieldType("time") == kScriptNumber)
            k.GetFloat("time", base.time);
        else {
            VK2_ERROR("Animation '%s': key %d has no time", m_name, i + 1);
            ok = false;
            continue;
        }
        // A timeSec of -1 marks a key without a time in seconds and must not be shifted: with an
        // offset of 1 it would become 0, and NormalizeKeys would take it for a real time.
        if (base.timeSec != -1.0f) base.timeSec += offset;
        // The offset is in seconds while time is a fraction. With length 4 and offset 1, a key at
        // 0.5 moves to 0.75. A zero length is left out to avoid the division.
        if (m_length != 0.0f) base.time += offset / m_length;
        ScriptDictIterator it(k);
        if (!it.Begin()) continue;
        do {
            const char* field = nullptr;
            if (!it.GetKeyString(field) || !field) {
                ok = false;
                continue;
            }
            // In this do-while, continue jumps to the it.Next() condition, so skipped fields still
            // advance the iterator.
            if (!std::strcmp(field, "time") || !std::strcmp(field, "timeSec")) continue;
            const std::string fieldName = field;
            if (fieldName == "action") {
                // Actions belong to the whole animation, so an action is stored once however wide
                // the index range is.
                Key action = base;
                if (!it.GetValueFunction(action.func)) {
                    ok = false;
                    continue;
                }
                if (!m_actions.empty() && m_actions.back().time > action.time) m_actionsSorted = false;
                m_actions.push_back(action);
                continue;
            }
            Key key = base;
            if (!it.GetValueFunction(key.func)) {
                if (!ReadUiValueFromScript(k, it, key.value)) {
                    ok = false;
                    continue;
                }
                const char* text = nullptr;
                // The number is read a second time as a double, since a float keeps 24 significant
                // bits: 4278190081 (0xFF000001) would come back as 0xFF000000. ConfigureTracks
                // uses the double for colour and alpha tracks.
                if (key.value.Type() == kUiFloat && it.GetValueString(text) && text) {
                    key.number = std::strtod(text, nullptr);
                    key.isNumber = true;
                }
            }
            for (int32_t j = from; j <= to; ++j) {
                const std::string trackName = j == -1 ? fieldName : fieldName + "_" + std::to_string(j);
                if (trackName.size() > kMaxNameLength) {
                    VK2_ERROR("Animation '%s': the track name '%s' is longer than %u characters", m_name,
                              trackName.c_str(), kMaxNameLength);
                    ok = false;
                    continue;
                }
                // Tracks are matched by full name, so keys from a later AddKeys call extend an
                // existing track instead of creating a second one.
                Track* track = nullptr;
                for (Track& t : m_tracks)
                    if (trackName == t.name.CStr()) track = &t;
                if (!track) {
                    m_tracks.emplace_back();
                    track = &m_tracks.back();
                    track->name = trackName.c_str();
                    track->index = j;
                    track->keys.reserve(size_t(count));
                }
                // Only neighbours need comparing: the flag stays true as long as each appended key
                // is not earlier than the one before it. SortKeys restores the order later.
                if (!track->keys.empty() && track->keys.back().time > key.time) track->sorted = false;
                track->keys.push_back(key);
            }
        } while (it.Next());
        it.End();
    }
    ScriptDict info;
    // Applied to all tracks again after each parse, because new tracks may have been added;
    // repeating it for the old ones gives the same settings.
    if (table.GetDict(info, "paramInfo")) ConfigureTracks(info);
    for (const Track& t : m_tracks)
        if (t.type == kTrackNothing && !t.setVal.IsValid() && table.GetFieldType("paramInfo") != kScriptNil) {
            // A track that nothing applies.
            ok = false;
        }
    return ok;
}

// Copies the paramInfo settings onto the tracks. A track without an entry keeps what it has. Type
// 9, the colour, defaults to UINT values and per-channel blending, the other types to FLOAT and
// linear.
void UiAnimation::ConfigureTracks(const ScriptDict& info) {
    for (Track& t : m_tracks) {
        std::string base = t.name.CStr();
        // Removes the index suffix that ParseKeys added, so left_1 and left_2 share the entry
        // "left". Searching from the end keeps underscores that are part of the field name.
        if (t.index != -1) {
            const size_t cut = base.rfind('_');
            if (cut != std::string::npos) base.resize(cut);
        }
        ScriptDict entry;
        if (!info.GetDict(entry, base.c_str())) continue;
        int v = 0;
        if (entry.GetInt("type", v)) t.type = v;
        const char* name = nullptr;
        if (entry.GetFieldType("valType") == kScriptString && entry.GetString("valType", name))
            t.valType = UiValueTypeFromName(name);
        else
            t.valType = t.type == 9 ? kUiUInt : kUiFloat;
        t.interpolation = entry.GetInt("interpolation", v) ? v : (t.type == 9 ? kInterpColour : kInterpLinear);
        if (entry.GetInt("layer", v)) t.layer = v;
        if (entry.GetInt("appearance", v)) t.appearance = v;
        entry.GetFunction(t.setVal, "setVal");
        // Colour and alpha numbers keep every bit.
        if (t.type == 8 || t.type == 9)
            for (Key& k : t.keys)
                if (k.isNumber) k.value.SetUInt(uint32_t(int64_t(k.number)));
    }
}

// Loads a definition for a live window and initializes it. Owner and id are stored first because
// OwnerWindow and Init depend on them.
bool UiAnimation::LoadDefinition(UiHandle owner, int32_t id, const ScriptDict& table, const char* name) {
    m_owner = owner;
    m_id = id;
    if (!OwnerWindow()) return false;
    if (!name || std::strlen(name) > kMaxNameLength) {
        VK2_ERROR("Animation: the name '%s' is longer than %u characters", name ? name : "", kMaxNameLength);
        return false;
    }
    // The result is not passed on: a definition with some bad keys still loads with the keys that
    // could be read.
    ParseDefinition(name, table);
    return Init();
}

// Builds this animation from a prototype's definition, giving the new window script tables of its
// own that inherit from the prototype's. An entry the window already has is kept, so its overrides
// win. Owner and id are not set here and Init is not called; Init refuses to run while either is
// unset.
bool UiAnimation::InheritDefinition(const Animation& prototype, UiHandle prototypeWnd, UiHandle newWnd) {
    const auto* source = dynamic_cast<const UiAnimation*>(&prototype);
    ScriptDict ui;
    Wnd* protoWindow = g_uiManager ? g_uiManager->GetWindow(prototypeWnd) : nullptr;
    Wnd* window = g_uiManager ? g_uiManager->GetWindow(newWnd) : nullptr;
    if (!source || !protoWindow || !window || !ScriptDict::GetGlobalTable(ui, "UI")) return false;
    ScriptDict* own = window->GetScriptTable();
    if (!own || !own->IsValid()) return false;
    // Calls the script side's UI.DeepInherit(target, from). A fresh copy of the UI table is used
    // for each call, since BeginMethodCall works on the object it is called on.
    auto deepInherit = [&](const ScriptDict& target, const ScriptDict& from) {
        ScriptDict call(ui);
        if (!call.BeginMethodCall("DeepInherit")) return false;
        call.PushDict(target);
        call.PushDict(from);
        return call.Call();
    };
    ScriptDict animations;
    // The raw lookup decides whether the window has a table of its own. The new table is attached
    // to the window before it is filled from the prototype's.
    if (!own->RawGetDict(animations, "animations")) {
        ScriptDict::CreateTable(ui.GetState(), animations);
        own->SetDict("animations", animations);
        ScriptDict protoAnimations;
        protoWindow->GetScriptTable()->GetDict(protoAnimations, "animations");
        if (!deepInherit(animations, protoAnimations)) return false;
    }
    ScriptDict entry;
    if (!animations.RawGetDict(entry, prototype.GetName())) {
        ScriptDict::CreateTable(ui.GetState(), entry);
        animations.SetDict(prototype.GetName(), entry);
        if (!deepInherit(entry, source->m_table)) return false;
    }
    return ParseDefinition(prototype.GetName(), entry);
}

bool UiAnimation::Init() {
    if (m_owner == kUiHandleNone || m_id == -1) return false;
    CallSimple(m_onInit);
    // Comes after onInit, which may add or clear keys, so that the caches match the final set of
    // tracks.
    Reshape();
    // With a length function the length is not known yet; Start evaluates it and then normalizes.
    if (!m_lengthFunc.IsValid()) NormalizeTimes();
    // Set last, so a Start called from within onInit has no effect.
    m_initialized = true;
    return true;
}

// Sizes the caches to the current tracks and keys. Computed values are thrown away and become
// empty until RecalcKeys runs, which Start does.
void UiAnimation::Reshape() {
    m_keyValues.assign(m_tracks.size(), {});
    for (size_t t = 0; t < m_tracks.size(); ++t) m_keyValues[t].assign(m_tracks[t].keys.size(), UiValue::Empty());
    m_currentKey.assign(m_tracks.size(), -1);
}

// ---------------------------------------------------------------------------
// Times and keys

void UiAnimation::NormalizeKeys(std::vector<Key>& keys) {
    for (Key& k : keys) {
        // A negative timeSec means the key was given as a fraction, which is kept. Otherwise
        // seconds become a fraction: 1.5 s of a 6 s animation gives 0.25.
        if (k.timeSec < 0.0f || m_length < 0.0f) continue;
        // At length 0 no finite fraction exists: such a key is never reached.
        k.time = m_length > 0.0f ? k.timeSec / m_length : std::numeric_limits<float>::infinity();
    }
}

// Disabled tracks are left out here, as in RecalcTimes, SortKeys and RecalcKeys. A track enabled
// later gets its times and values at the next Start.
void UiAnimation::NormalizeTimes() {
    m_renormalizePending = false;
    for (Track& t : m_tracks)
        if (t.enabled) NormalizeKeys(t.keys);
    NormalizeKeys(m_actions);
}

// Evaluates the key time functions. It does not normalize, it just raises the pending flag,
// because the length may still change; a failed call leaves the previous time in place.
void UiAnimation::RecalcTimes() {
    auto recalc = [&](std::vector<Key>& keys, bool& sorted, int32_t index) {
        for (Key& k : keys) {
            float v = 0.0f;
            if (k.timeSecFunc.IsValid()) {
                m_renormalizePending = true;
                // A function may return any time, so the earlier order can no longer be relied on.
                sorted = false;
                if (CallFloat(k.timeSecFunc, index, v)) k.timeSec = v;
            } else if (k.timeFunc.IsValid()) {
                m_renormalizePending = true;
                sorted = false;
                if (CallFloat(k.timeFunc, index, v)) k.time = v;
            }
        }
    };
    for (Track& t : m_tracks)
        if (t.enabled) recalc(t.keys, t.sorted, t.index);
    recalc(m_actions, m_actionsSorted, -1);
}

void UiAnimation::RecalcLength() {
    if (m_lengthFunc.IsValid() && OwnerWindow()) {
        ScriptDict f(m_lengthFunc);
        Wnd* owner = nullptr;
        float v = 0.0f;
        if (BeginScriptCall(f, owner) && f.CallGetFloat(v)) m_length = v;
    }
    // During dynamic initialization normalizing is put off, so several changes of times and length
    // cost one pass at the end.
    if (m_dynamicInit)
        m_renormalizePending = true;
    else
        NormalizeTimes();
}

void UiAnimation::SortKeys() {
    auto byTime = [](const Key& a, const Key& b) { return a.time < b.time; };
    for (Track& t : m_tracks)
        if (t.enabled && !t.sorted) {
            // Stable, so keys of equal time keep their definition order. Two keys at 0.5 with the
            // values 1 and 2 therefore make a jump: just after 0.5 the later one, 2, is in force.
            std::stable_sort(t.keys.begin(), t.keys.end(), byTime);
            t.sorted = true;
        }
    if (!m_actionsSorted) {
        std::stable_sort(m_actions.begin(), m_actions.end(), byTime);
        m_actionsSorted = true;
    }
}

// Fills m_keyValues with the value of each reachable key, calling script functions where a key has
// one. Must run after SortKeys, since the cache uses the same indices as the keys and a function
// receives the value of the key before it.
void UiAnimation::RecalcKeys() {
    if (m_keyValues.size() != m_tracks.size()) Reshape();
    for (size_t t = 0; t < m_tracks.size(); ++t) {
        Track& track = m_tracks[t];
        if (!track.enabled) continue;
        auto& values = m_keyValues[t];
        values.resize(track.keys.size(), UiValue::Empty());
        for (size_t i = 0; i < track.keys.size(); ++i) {
            const Key& k = track.keys[i];
            values[i] = UiValue::Empty();
            // FindKeysAround does not return keys past the end, so their functions need not run
            // and the value stays empty.
            if (k.time > 1.0f) continue;
            if (k.func.IsValid()) {
                ScriptDict f(k.func);
                Wnd* owner = nullptr;
                if (!BeginScriptCall(f, owner)) continue;
                // The first key has no predecessor and gets FLOAT 0. In later keys the previous
                // value can be empty if that key's own call failed.
                UiValue previous;
                if (i == 0)
                    previous.SetFloat(0.0f);
                else
                    previous = values[i - 1];
                PushUiValue(f, previous);
                f.PushInt(track.index);
                // Sets the type in which the script's result is read; if reading fails, the key
                // keeps the empty value.
                UiValue result = ValueOfType(track.valType);
                if (ReadCallResult(f, result)) values[i] = result;
            } else if (!k.value.IsEmpty()) {
                values[i] = k.value;
            }
        }
    }
}

// Changing the length moves the keys given in seconds, so their fractions are computed again. With
// a length function the number lasts until RecalcLength next gets a result from it.
void UiAnimation::SetLength(float length) {
    m_length = length;
    if (m_lengthFunc.IsValid()) return;
    if (m_dynamicInit)
        m_renormalizePending = true;
    else
        NormalizeTimes();
}

// The latest timeSec among enabled tracks and actions, never below 0. Keys given as fractions have
// a negative timeSec and do not count.
float UiAnimation::GetLengthToFit() const {
    float fit = 0.0f;
    for (const Track& t : m_tracks)
        if (t.enabled)
            for (const Key& k : t.keys) fit = std::max(fit, k.timeSec);
    for (const Key& k : m_actions) fit = std::max(fit, k.timeSec);
    return fit;
}

// Ends the deferral of normalizing and does the pass that was put off. Without a preceding begin
// it does nothing.
void UiAnimation::EndDynamicInit() {
    if (!m_dynamicInit) return;
    m_dynamicInit = false;
    if (!m_lengthFunc.IsValid()) NormalizeTimes();
}

// Adds keys from another table of this animation's entry in the owner's script table, shifted by
// offset seconds. Refused during playback, because Reshape would empty the values that Update is
// applying.
void UiAnimation::AddKeys(const char* keysName, float offset, int32_t from, int32_t to) {
    Wnd* owner = OwnerWindow();
    if (m_playing || !owner || !keysName || from > to) return;
    ScriptDict animations, mine;
    if (!owner->GetScriptTable()->GetDict(animations, "animations") || !animations.GetDict(mine, m_name)) return;
    if (mine.GetFieldType(keysName) != kScriptTable) return;
    ParseKeys(keysName, mine, offset, from, to);
    Reshape();
    if (m_lengthFunc.IsValid()) return;
    if (m_dynamicInit)
        m_renormalizePending = true;
    else
        NormalizeTimes();
}

void UiAnimation::ClearKeys() {
    if (m_playing) return;
    m_tracks.clear();
    m_keyValues.clear();
    m_currentKey.clear();
    m_actions.clear();
    m_actionsSorted = true;
}

// Both ends are inclusive. Tracks without a suffix have index -1, so the range -1 to -1 removes
// just those. Actions stay; ClearKeys removes them too.
void UiAnimation::ClearKeysById(int32_t from, int32_t to) {
    if (m_playing) return;
    m_tracks.erase(std::remove_if(m_tracks.begin(), m_tracks.end(),
                                  [&](const Track& t) { return t.index >= from && t.index <= to; }),
                   m_tracks.end());
    Reshape();
}

// Refused while playing: a newly enabled track would not have had its times and values prepared
// for this run. With exclusive set, tracks outside the range are switched off.
void UiAnimation::ActivateKeys(int32_t from, int32_t to, bool exclusive) {
    if (m_playing) return;
    for (Track& t : m_tracks) {
        if (t.index >= from && t.index <= to)
            t.enabled = true;
        else if (exclusive)
            t.enabled = false;
    }
}

// Allowed during playback, unlike ActivateKeys, because Update simply passes over a disabled
// track.
void UiAnimation::DeactivateKeys(int32_t from, int32_t to) {
    for (Track& t : m_tracks)
        if (t.index >= from && t.index <= to) t.enabled = false;
}

// Either setting ends a running playback. The stop goes through the owner window when it still
// exists, and directly to Stop otherwise.
void UiAnimation::Enable(bool enabled) {
    m_enabled = enabled;
    if (m_playing) {
        if (Wnd* owner = OwnerWindow())
            owner->StopAnimation(this);
        else
            Stop();
    }
}

// ---------------------------------------------------------------------------
// Playback

void UiAnimation::Start(float fraction) {
    if (!m_initialized || m_playing) return;
    // onStart runs before any evaluation, so it can still change keys, length or active tracks for
    // this run.
    if (m_onStart.IsValid()) {
        if (!OwnerWindow()) return;
        CallSimple(m_onStart);
    }
    // Makes RecalcLength raise the pending flag instead of normalizing at once; the single pass
    // below then works with the final times and length.
    m_dynamicInit = true;
    RecalcTimes();
    RecalcLength();
    m_dynamicInit = false;
    if (m_renormalizePending) NormalizeTimes();
    // Sorting needs the normalized fractions, and the key values need the sorted order, so these
    // two calls cannot change places or move up.
    SortKeys();
    RecalcKeys();
    m_elapsed = m_length * fraction;
    m_playing = true;
    // Applies the starting state at once instead of a frame later. An animation of length 0 also
    // ends here, since its p is 1.
    Update(0.0f);
}

// Forgets which actions have run and which key each track showed last, so the next pass runs all
// actions again and reapplies step keys.
void UiAnimation::ResetState() {
    m_lastActionKey = -1;
    std::fill(m_currentKey.begin(), m_currentKey.end(), -1);
}

void UiAnimation::Update(float dt) {
    if (!m_initialized || !m_playing || !OwnerWindow()) return;
    m_elapsed += dt;
    // A zero length counts as finished, which also avoids dividing by zero.
    float p = m_length != 0.0f ? m_elapsed / m_length : 1.0f;
    if (p >= 1.0f && m_loop) {
        // Keeps the overshoot so that loops do not drift: at length 2 and 4.5 s elapsed, p = 2.25
        // becomes 0.25 and the elapsed time 0.5 s.
        p = p - std::floor(p);
        m_elapsed = p * m_length;
        ResetState();
    }
    int32_t prev = -1, next = -1;
    FindKeysAround(m_actions, m_actionsSorted, p, prev, next);
    if (prev >= 0 && prev != m_lastActionKey) {
        // Runs all actions passed since the last update in order, so a long frame skips none of
        // them: with action 0 done and prev at 3, actions 1, 2 and 3 run.
        for (int32_t i = m_lastActionKey + 1; i <= prev && i < int32_t(m_actions.size()); ++i) {
            CallSimple(m_actions[size_t(i)].func);
            // An action may stop the animation. Stop has then reset m_lastActionKey to -1, and
            // storing prev over it would suppress these actions in the next run.
            if (!m_playing) break;
        }
        if (m_playing) m_lastActionKey = prev;
    }
    if (m_playing)
        for (size_t t = 0; t < m_tracks.size(); ++t)
            if (m_tracks[t].enabled) ApplyTrack(t, p);
    if (m_onUpdate.IsValid()) {
        ScriptDict f(m_onUpdate);
        Wnd* owner = nullptr;
        if (BeginScriptCall(f, owner)) {
            f.PushFloat(dt);
            f.Call();
        }
    }
    // A looping animation does not get here, as its p was wrapped below 1. Values have been
    // applied by now, so the last keys take effect before the stop.
    if (m_playing && p >= 1.0f) {
        if (Wnd* owner = OwnerWindow())
            owner->StopAnimation(this);
        else
            Stop();
    }
}

// Applies one track at fraction p. Before its first key the track leaves the window alone; after
// its last reachable key it holds that key's value.
void UiAnimation::ApplyTrack(size_t t, float p) {
    const Track& track = m_tracks[t];
    int32_t prev = -1, next = -1;
    FindKeysAround(track.keys, track.sorted, p, prev, next);
    if (prev < 0) return;
    if (t >= m_keyValues.size() || size_t(prev) >= m_keyValues[t].size()) return;
    const UiValue value = next < 0 ? m_keyValues[t][size_t(prev)] : InterpolateKeys(t, prev, next, p);
    // A step track is applied once when a new key is reached, not on each frame, so changes made
    // elsewhere in between are not overwritten.
    if (!(track.interpolation == kInterpStep && prev == m_currentKey[t])) ApplyValue(t, value);
    m_currentKey[t] = prev;
}

UiValue UiAnimation::InterpolateKeys(size_t t, int32_t prev, int32_t next, float p) const {
    const Track& track = m_tracks[t];
    const UiValue& a = m_keyValues[t][size_t(prev)];
    const UiValue& b = m_keyValues[t][size_t(next)];
    const float t0 = track.keys[size_t(prev)].time, t1 = track.keys[size_t(next)].time;
    // Nearly equal times count as one key. This covers p falling exactly on a key, where prev and
    // next are the same and the division below would be by zero.
    if (track.interpolation == kInterpStep || std::fabs(t1 - t0) <= 0.001f) return a;
    const float f = (p - t0) / (t1 - t0);
    // FLOAT keys 10 and 20 at f = 0.25 give 10 + 10 * 0.25 = 12.5. The result has the type of a.
    if (track.interpolation == kInterpLinear) return Add(a, Scale(Subtract(b, a), f));
    if (track.interpolation == kInterpColour) {
        const uint32_t c0 = ColourOf(a), c1 = ColourOf(b);
        uint32_t out = 0;
        // Blends the four bytes separately so that no channel carries into its neighbour. A byte
        // going from 0x10 to 0x20 at f = 0.5 gives 16 + 16 * 0.5 = 24, or 0x18.
        for (int shift = 0; shift < 32; shift += 8) {
            const int32_t x0 = int32_t((c0 >> shift) & 0xFF), x1 = int32_t((c1 >> shift) & 0xFF);
            int32_t c = int32_t(std::trunc(float(x0) + float(x1 - x0) * f));
            // The top byte needs no mask, because the shift by 24 drops any higher bits.
            if (shift < 24) c &= 0xFF;
            out |= uint32_t(c) << shift;
        }
        UiValue v;
        v.SetUInt(out);
        return v;
    }
    return UiValue::Empty();
}

void UiAnimation::ApplyValue(size_t t, const UiValue& value) {
    Wnd* w = OwnerWindow();
    if (!w) return;
    const Track& track = m_tracks[t];
    // A setVal function replaces the built-in handling altogether; it gets the value and the track
    // index after the shared arguments.
    if (track.setVal.IsValid()) {
        ScriptDict f(track.setVal);
        Wnd* owner = nullptr;
        if (!BeginScriptCall(f, owner)) return;
        PushUiValue(f, value);
        f.PushInt(track.index);
        f.Call();
        return;
    }
    // An appearance of -1 means the one the window has at this moment, looked up on each
    // application.
    const int32_t app = track.appearance == -1 ? w->GetAppearance() : track.appearance;
    const int32_t layer = track.layer;
    switch (track.type) {
        case 0: w->SetLeft(value.AsFloat()); break;
        case 1: w->SetTop(value.AsFloat()); break;
        case 2: w->SetWidth(value.AsFloat()); break;
        case 3: w->SetHeight(value.AsFloat()); break;
        case 4: w->SetLayerLeft(value.AsFloat(), layer, app); break;
        case 5: w->SetLayerTop(value.AsFloat(), layer, app); break;
        case 6: w->SetLayerWidth(value.AsFloat(), layer, app); break;
        case 7: w->SetLayerHeight(value.AsFloat(), layer, app); break;
        case 8: {
            // Replaces just the alpha byte and keeps the current colour: 0x80 applied to
            // 0xFF112233 gives 0x80112233.
            const uint32_t alpha = ColourOf(value) & 0xFF;
            w->SetColor((alpha << 24) | (w->GetColor(layer, app) & 0xFFFFFFu), layer, app);
            break;
        }
        case 9: w->SetColor(ColourOf(value), layer, app); break;
        case 10: w->SetTextureU0(value.AsFloat(), layer, app); break;
        case 11: w->SetTextureV0(value.AsFloat(), layer, app); break;
        case 12: w->SetTextureU1(value.AsFloat(), layer, app); break;
        case 13: w->SetTextureV1(value.AsFloat(), layer, app); break;
        default: break;
    }
}

void UiAnimation::Stop() {
    if (!m_initialized || !m_playing) return;
    m_elapsed = 0.0f;
    ResetState();
    // Cleared before the callback, so onStop may change keys or start the animation again, and a
    // nested Stop returns at once.
    m_playing = false;
    CallSimple(m_onStop);
    // Sender -1, target the owner: only the owner hears of its animation.
    if (g_uiManager && OwnerWindow()) {
        UiValue id;
        id.SetInt(m_id);
        // The owner is told twice, immediately and again on the next frame, both times with the
        // animation's id. If onStop destroyed the window, neither event is sent.
        g_uiManager->SendUiEvent(kUiEventAnimationStop, -1, m_owner, kDeliverImmediate, id);
        g_uiManager->SendUiEvent(kUiEventAfterAnimationStop, -1, m_owner, kDeliverNextFrame, id);
    }
}

// ---------------------------------------------------------------------------
// Script methods

namespace {

using A = ScriptMethodArgs;
using namespace native_push;

// Gives null when the script object is not a UiAnimation; the methods below then do nothing or
// return a neutral result such as false, 0 or -1.
UiAnimation* SA(A* a) { return dynamic_cast<UiAnimation*>(a->Self<Animation>(Animation::s_classInfo)); }

// Table entry for a method without a result; the body sees the animation as x and the arguments as
// a. A comma in the body must stand inside parentheses, or the preprocessor takes it for another
// macro argument, so locals are declared one per statement.
#define ANIM_DO(name, body)             \
    {name, [](A* a) {                   \
         if (auto* x = SA(a)) { body; } \
         return 0;                      \
     }}

// The methods scripts can call on an animation, ended by the null entry. Stop goes through the
// owner window if there is one, as Enable and the end of playback do.
const ScriptMethod kAnimationMethods[] = {
    ANIM_DO("Stop", if (Wnd* w = g_uiManager ? g_uiManager->GetWindow(x->GetOwner()) : nullptr) w->StopAnimation(x);
            else x->Stop()),
    {"IsPlaying", [](A* a) { auto* x = SA(a); return B(a, x && x->IsPlaying()); }},
    ANIM_DO("Update", x->Update(a->GetFloat(1))),
    {"GetName", [](A* a) { auto* x = SA(a); return Str(a, x ? x->GetName() : ""); }},
    {"IsLooped", [](A* a) { auto* x = SA(a); return B(a, x && x->IsLooped()); }},
    ANIM_DO("Enable", x->Enable(a->GetBool(1))),
    {"IsEnabled", [](A* a) { auto* x = SA(a); return B(a, x && x->IsEnabled()); }},
    {"GetLength", [](A* a) { auto* x = SA(a); return F(a, x ? x->GetLength() : 0.0f); }},
    ANIM_DO("RecalcLength", x->RecalcLength()),
    ANIM_DO("SetLength", x->SetLength(a->GetFloat(1))),
    {"GetLengthToFit", [](A* a) { auto* x = SA(a); return F(a, x ? x->GetLengthToFit() : 0.0f); }},
    ANIM_DO("RecalcKeys", x->RecalcKeys()),
    ANIM_DO("RecalcTimes", x->RecalcTimes()),
    ANIM_DO("AddKeys", const char* n = a->GetString(1); const float o = a->GetFloat(2); const int f = a->GetInt(3);
            x->AddKeys(n, o, f, a->GetInt(4))),
    ANIM_DO("ClearKeys", x->ClearKeys()),
    ANIM_DO("ClearKeysById", const int f = a->GetInt(1); x->ClearKeysById(f, a->GetInt(2))),
    ANIM_DO("ActivateKeys", const int f = a->GetInt(1); const int t = a->GetInt(2);
            x->ActivateKeys(f, t, a->GetBool(3))),
    ANIM_DO("DeactivateKeys", const int f = a->GetInt(1); x->DeactivateKeys(f, a->GetInt(2))),
    {"GetId", [](A* a) { auto* x = SA(a); return I(a, x ? x->GetId() : -1); }},
    ANIM_DO("BeginDynamicInit", x->BeginDynamicInit()),
    ANIM_DO("EndDynamicInit", x->EndDynamicInit()),
    {"IsGameTimeRelated", [](A* a) { auto* x = SA(a); return B(a, x && x->RunsOnGameTime()); }},
    {nullptr, nullptr},
};

#undef ANIM_DO

}  // namespace

// Connects the method table and makes the factory produce UiAnimation objects, the type that SA
// casts to. Needs to run before scripts use animations.
void InstallAnimationClass() {
    Animation::s_classInfo.methods = kAnimationMethods;
    Animation::SetFactory(NewAnimation);
}

}  // namespace vk2
