/*
 * Holds the table of key bindings and turns key changes and mode switches into console command
 * text. A change gathers the indices of the bindings whose keys are down, Reevaluate drops those
 * covered by a larger combination, and Fire adjusts the active count and appends the command. The
 * device state must already show the new key state, because KeysDown reads it back. The table is
 * packed into its first count_ slots, so an index is good only until a binding is removed. A
 * binding's active flag and its share in activeCounts_ have to change together.
 */
#include "app/input/impulse_manager.h"

#include <algorithm>
#include <cstring>

#include "app/config/config_text.h"
#include "app/input/input_devices.h"
#include "app/input/key_names.h"
#include "core/console/console_commands.h"
#include "core/kernel/logger.h"

namespace vk2 {
namespace {

// The order of the slots counts: the same two keys written the other way round are a different
// combination.
bool SameKeys(const int32_t a[3], const int32_t b[3])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool HoldsKey(const int32_t keys[3], int32_t code)
{
    return keys[0] == code || keys[1] == code || keys[2] == code;
}

bool IsSplit(char c)
{
    return c == ' ' || c == '+';
}

}  // namespace

// A separator can be a key only inside quotes: '+' in quotes is one token, while x + y gives two
// codes and leaves the third slot at kKeyNone. Parsing stops after three tokens, so a fourth is
// ignored. On failure the slots may already hold the codes of earlier tokens.
bool ParseKeyText(const char* text, int32_t keys[3])
{
    keys[0] = keys[1] = keys[2] = kKeyNone;
    if (!text)
        return false;
    // Only the first characters of the text are considered.
    char buf[kKeyTextParseLength + 1];
    std::size_t len = 0;
    while (len < kKeyTextParseLength && text[len]) {
        buf[len] = text[len];
        ++len;
    }
    buf[len] = 0;

    int tokens = 0;
    std::size_t i = 0;
    while (tokens < 3) {
        while (i < len && IsSplit(buf[i]))
            ++i;
        if (i >= len)
            break;
        char token[kKeyTextParseLength + 1];
        std::size_t t = 0;
        if (buf[i] == '\'' || buf[i] == '"') {
            const char quote = buf[i++];
            while (i < len && buf[i] != quote)
                token[t++] = buf[i++];
            if (i < len)
                ++i;  // the closing quote
        } else {
            while (i < len && !IsSplit(buf[i]) && buf[i] != '\'' && buf[i] != '"')
                token[t++] = buf[i++];
        }
        token[t] = 0;
        const int code = KeyNameToCode(token);
        if (code == kKeyNone)
            return false;
        keys[tokens++] = code;
    }
    return tokens > 0;
}

// Ids outside the vector count as 0, so a caller that sees a value above 0 may index the vector
// directly.
uint8_t ImpulseManager::ActiveCount(int32_t impulseId) const
{
    if (impulseId < 0 || static_cast<std::size_t>(impulseId) >= activeCounts_.size())
        return 0;
    return activeCounts_[impulseId];
}

// One combination may have several entries as long as their masks share no bit. With an entry for
// mask 1, a new mask 2 gets its own entry, mask 1 replaces the command, and mask 3 is refused
// because it overlaps without being equal.
bool ImpulseManager::BindKeys(const char* keyText, const char* command, uint32_t modeMask)
{
    int32_t keys[3];
    if (!ParseKeyText(keyText, keys))
        return false;
    if (modeMask == 0)
        return false;
    const bool remove = !command || !*command;

    for (int i = 0; i < count_; ++i) {
        ImpulseBinding& b = bindings_[i];
        if (!(b.modeMask & modeMask) || !SameKeys(b.keys, keys))
            continue;
        if (b.modeMask != modeMask) {
            VK2_ERROR("Failed to bind: new control mode (%u) collides with the old one (%u)", modeMask,
                      b.modeMask);
            return false;
        }
        if (remove)
            RemoveAt(i);
        else
            b.command = command;
        return true;
    }
    // Removing a combination that is not bound counts as success.
    if (remove)
        return true;
    if (count_ >= kMaxBindings) {
        VK2_ERROR("Failed to bind: the binding table is full (%d bindings)", kMaxBindings);
        return false;
    }
    // Every binding made here shares one impulse id, so the vector needs 1001 elements before Fire
    // can count them.
    if (activeCounts_.size() < static_cast<std::size_t>(kUserImpulseId) + 1)
        activeCounts_.resize(static_cast<std::size_t>(kUserImpulseId) + 1, 0);
    // All fields are written, since the slot may still hold the values of a removed binding.
    ImpulseBinding& b = bindings_[count_++];
    b.impulseId = kUserImpulseId;
    std::memcpy(b.keys, keys, sizeof keys);
    b.modeMask = modeMask;
    b.active = false;
    b.userBinding = true;
    b.command = command;
    return true;
}

void ImpulseManager::RemoveAt(int index)
{
    ImpulseBinding& b = bindings_[index];
    // A binding removed while down gives up its share of the active count,
    // so the count does not stay raised for a binding that no longer exists.
    if (b.active && ActiveCount(b.impulseId) > 0)
        --activeCounts_[b.impulseId];
    // Shifting keeps the table packed and in order, which also sets the order in which commands
    // come out. The index then names the next binding, so a loop must not simply go on after a
    // removal.
    for (int i = index; i + 1 < count_; ++i)
        bindings_[i] = bindings_[i + 1];
    --count_;
}

// Packs the table in place: kept never passes i, so no entry is overwritten before it has been
// looked at. Active bindings give back their count here because Fire is not called for them.
void ImpulseManager::UnbindAll()
{
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        ImpulseBinding& b = bindings_[i];
        if (b.userBinding && !b.command.IsEmpty()) {
            if (b.active && ActiveCount(b.impulseId) > 0)
                --activeCounts_[b.impulseId];
            continue;
        }
        if (kept != i)
            bindings_[kept] = b;
        ++kept;
    }
    count_ = kept;
}

// Every used slot must be down, and empty slots are skipped. A binding without any key would pass,
// which ParseKeyText prevents by demanding at least one token.
bool ImpulseManager::KeysDown(const ImpulseBinding& b) const
{
    const InputDevices* devices = GetInputDevices();
    for (int32_t code : b.keys) {
        if (code == kKeyNone)
            continue;
        if (!devices || code < 0 || code > kMaxKeyCode || !devices->IsKeyDown(code))
            return false;
    }
    return true;
}

// A binding is shadowed when a different combination in the set holds all of its keys. With x and
// x+y both in the set, x is shadowed and x+y is not. Equal combinations, including the binding
// itself, are passed over.
bool ImpulseManager::Shadowed(int index, const std::vector<int>& set) const
{
    const ImpulseBinding& b = bindings_[index];
    for (int other : set) {
        const ImpulseBinding& c = bindings_[other];
        if (SameKeys(c.keys, b.keys))
            continue;
        bool covers = true;
        for (int32_t code : b.keys) {
            if (code != kKeyNone && !HoldsKey(c.keys, code)) {
                covers = false;
                break;
            }
        }
        if (covers)
            return true;
    }
    return false;
}

// Bindings outside the set keep their state. If x is active and y goes down, x and x+y are both in
// the set: x is released and x+y starts.
void ImpulseManager::Reevaluate(const std::vector<int>& set)
{
    // Shadowing depends on membership of the set only, never on the active
    // flags changed here: each binding's new state is independent of the
    // walk, and the commands come out in table order.
    for (int index : set) {
        ImpulseBinding& b = bindings_[index];
        const bool newState = !Shadowed(index, set);
        const bool oldState = b.active;
        b.active = newState;
        Fire(b, newState, oldState);
    }
}

// Takes the old state as an argument because the callers have already overwritten the flag. An
// unchanged state sends nothing, so a held binding does not repeat its command when another key
// changes.
void ImpulseManager::Fire(ImpulseBinding& b, bool newState, bool oldState)
{
    if (newState == oldState)
        return;
    if (b.impulseId >= 0 && static_cast<std::size_t>(b.impulseId) < activeCounts_.size())
        activeCounts_[b.impulseId] = static_cast<uint8_t>(activeCounts_[b.impulseId] + (newState ? 1 : -1));
    // The command and its line end go in as one text, so that a buffer too
    // full for the line does not take half of it.
    FixedString<kBindingCommandCapacity + 1> line;
    if (newState) {
        line = b.command;
    } else if (b.command.CStr()[0] == '+') {
        line = b.command;
        line.Data()[0] = '-';
    }
    line.Append('\n');
    AppendCommandText(line.CStr());
}

void ImpulseManager::Release(ImpulseBinding& b)
{
    const bool old = b.active;
    b.active = false;
    Fire(b, false, old);
}

// A release first lets go of the live bindings that hold the key, or of all of them for kKeyNone,
// and then looks for ones to start again. With x+y active, letting go of y brings its count from 1
// to 0, and x, still down, starts.
void ImpulseManager::OnKeyChanged(int keyCode, bool pressed)
{
    std::vector<int> set;
    if (pressed) {
        for (int i = 0; i < count_; ++i) {
            if ((bindings_[i].modeMask & controlMode_) && KeysDown(bindings_[i]))
                set.push_back(i);
        }
        Reevaluate(set);
        return;
    }
    for (int i = 0; i < count_; ++i) {
        ImpulseBinding& b = bindings_[i];
        if ((b.modeMask & controlMode_) && (keyCode == kKeyNone || HoldsKey(b.keys, keyCode)))
            Release(b);
    }
    for (int i = 0; i < count_; ++i) {
        const ImpulseBinding& b = bindings_[i];
        // User bindings share one id, so while any of them is active the count stays above 0 and
        // none of them is restarted here.
        if ((b.modeMask & controlMode_) && ActiveCount(b.impulseId) == 0 && KeysDown(b))
            set.push_back(i);
    }
    Reevaluate(set);
}

bool ImpulseManager::StartsCommand(int keyCode) const
{
    // kKeyNone itself must be turned away, or it would match the empty slots.
    if (keyCode < 0 || keyCode >= kKeyNone)
        return false;
    for (int i = 0; i < count_; ++i) {
        const ImpulseBinding& b = bindings_[i];
        if ((b.modeMask & controlMode_) && !b.command.IsEmpty() && HoldsKey(b.keys, keyCode))
            return true;
    }
    return false;
}

// The releases come before the restarts, so "-name" texts enter the buffer ahead of new "+name"
// ones. A binding whose mask covers both modes is not released, and if it is still active after
// the check it sends nothing.
uint32_t ImpulseManager::SetControlMode(uint32_t mode)
{
    const uint32_t old = controlMode_;
    if (mode == old)
        return old;
    for (int i = 0; i < count_; ++i) {
        ImpulseBinding& b = bindings_[i];
        if ((b.modeMask & old) && !(b.modeMask & mode))
            Release(b);
    }
    controlMode_ = mode;
    std::vector<int> set;
    for (int i = 0; i < count_; ++i) {
        const ImpulseBinding& b = bindings_[i];
        // Plain commands are left out, as they would otherwise run again just because the mode
        // changed.
        if ((b.modeMask & mode) && KeysDown(b) && b.userBinding && b.command.CStr()[0] == '+')
            set.push_back(i);
    }
    Reevaluate(set);
    return old;
}

bool ImpulseManager::GetCommandByKeys(const char* keyText, uint32_t modeMask, std::vector<BoundCommand>& out) const
{
    out.clear();
    int32_t keys[3];
    if (!ParseKeyText(keyText, keys)) {
        VK2_ERROR("GetCommandByKeys(): cannot parse key string");
        return false;
    }
    for (int i = 0; i < count_; ++i) {
        const ImpulseBinding& b = bindings_[i];
        if ((b.modeMask & modeMask) && SameKeys(b.keys, keys))
            out.push_back(BoundCommand{b.command, b.modeMask});
    }
    return true;
}

void ImpulseManager::FindKeysOfCommand(const char* command, uint32_t modeMask, KeysOfCommand& out) const
{
    if (!command || !*command || modeMask == 0)
        return;
    out = KeysOfCommand{};
    for (int i = 0; i < count_ && out.count < 3; ++i) {
        const ImpulseBinding& b = bindings_[i];
        // The mask must be equal here, while GetCommandByKeys accepts any overlap.
        if (b.modeMask != modeMask || !(b.command == command))
            continue;
        BindingKeyNames& names = out.bindings[out.count++];
        for (int32_t code : b.keys) {
            if (code == kKeyNone)
                continue;
            const char* name = KeyCodeToName(code);
            // A code without a name still takes a place, as an empty text.
            names.names[names.count++] = name ? name : "";
        }
    }
}

void ImpulseManager::WriteBindings(std::string& out) const
{
    struct Line {
        std::string keys;
        int index;
    };
    std::vector<Line> lines;
    for (int i = 0; i < count_; ++i) {
        const ImpulseBinding& b = bindings_[i];
        if (b.userBinding && !b.command.IsEmpty())
            lines.push_back(Line{KeyComboToText(b.keys), i});
    }
    // A stable sort keeps bindings of the same keys but different masks in table order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return std::strcmp(a.keys.c_str(), b.keys.c_str()) < 0; });
    for (const Line& line : lines) {
        const ImpulseBinding& b = bindings_[line.index];
        std::string command;
        // The command is quoted into its own string first, so a failure leaves no half line in the
        // output.
        if (!AppendConfigQuoted(b.command.CStr(), command)) {
            VK2_ERROR("The binding of '%s' is not saved: its command '%s' cannot be written to a configuration file",
                      line.keys.c_str(), b.command.CStr());
            continue;
        }
        out += "bind ";
        // ";" would end the line when it is read back: quote such key texts.
        if (line.keys.find(';') != std::string::npos) {
            out += '"';
            out += line.keys;
            out += '"';
        } else {
            out += line.keys;
        }
        out += ' ';
        out += command;
        // Mask 1 is what bind assumes when none is given. The signed form lets a mask with all
        // bits set go out as -1, which bind turns back into the same bits.
        if (b.modeMask != 1)
            out += " " + std::to_string(static_cast<int32_t>(b.modeMask));
        out += "\r\n";
    }
}

}  // namespace vk2
