#pragma once
// Action bindings: combinations of up to three keys tied to console command
// text and to the control modes in which they are live. When the keys of a
// live binding go down its command is appended to the command buffer; a
// held command ("+name") gets its "-name" form appended when let go.
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/fixed_string.h"

namespace vk2 {

constexpr int kMaxBindings = 256;
constexpr int32_t kUserImpulseId = 1000;
constexpr uint32_t kBindingCommandCapacity = 128;
// Only this many characters of a key text are parsed.
constexpr uint32_t kKeyTextParseLength = 29;

// Control modes (bits). A binding's mask may combine several; the mode in
// force is one of them (0 during start-up).
enum ControlMode : uint32_t {
    kControlGame = 1,
    kControlUi = 2,
    kControlConsole = 4,
    kControlCharacterCamera = 16,
    kControlCinematic = 32,
    kControlChessBoard = 64,
    kControlDebugMenu = 128,
};

struct ImpulseBinding {
    int32_t impulseId;
    int32_t keys[3];  // used slots first, 331 in the empty ones
    uint32_t modeMask;
    bool active;
    bool userBinding;
    FixedString<kBindingCommandCapacity> command;
};

struct BoundCommand {
    FixedString<kBindingCommandCapacity> command;
    uint32_t modeMask;
};

// The names of the keys of one binding.
struct BindingKeyNames {
    int count = 0;
    FixedString<32> names[3];
};

// At most three bindings' key names.
struct KeysOfCommand {
    int count = 0;
    BindingKeyNames bindings[3];
};

// Splits a key text at blanks and '+' (a token may be quoted with ' or ")
// into up to three key codes; the rest of the slots get 331. False when
// there is no token or a token is not a key name.
bool ParseKeyText(const char* text, int32_t keys[3]);

class ImpulseManager {
public:
    ImpulseManager() = default;
    ImpulseManager(const ImpulseManager&) = delete;
    ImpulseManager& operator=(const ImpulseManager&) = delete;

    int BindingCount() const { return count_; }
    const ImpulseBinding& BindingAt(int index) const { return bindings_[index]; }
    uint32_t GetControlMode() const { return controlMode_; }
    // The active count of an impulse (0 for one never bound).
    uint8_t ActiveCount(int32_t impulseId) const;

    // Adds, replaces or removes (empty command) the binding of the parsed
    // combination in the mask. False for an unparsable key text, a mask
    // that overlaps but differs from the combination's existing one, a full
    // table, or a zero mask.
    bool BindKeys(const char* keyText, const char* command, uint32_t modeMask);
    // Removes every user binding that has a command; no release commands run.
    void UnbindAll();

    // Called for every change of a key's state.
    void OnKeyChanged(int keyCode, bool pressed);
    // Whether a press of the key may start a command of the mode in force:
    // a binding of the mode with a command holds the key (the other keys of
    // a combination are not looked at).
    bool StartsCommand(int keyCode) const;
    // Switches the mode in force, releasing the bindings the new mode does
    // not cover and restarting held commands whose keys are still down.
    // Returns the previous mode.
    uint32_t SetControlMode(uint32_t mode);

    // Bindings whose mask overlaps the given one and whose keys equal the
    // parsed key text's, slot by slot. False (logged) when the text does not
    // parse; the list is then empty.
    bool GetCommandByKeys(const char* keyText, uint32_t modeMask, std::vector<BoundCommand>& out) const;
    // Key names of up to three bindings whose mask equals the given one and
    // whose command equals the text (case-sensitive). Nothing for an empty
    // command or a zero mask (the output is then left as it was).
    void FindKeysOfCommand(const char* command, uint32_t modeMask, KeysOfCommand& out) const;

    // The configuration lines of the user bindings, sorted by key text:
    // bind <keys> "<command>"[ <mask>]\r\n. A command that no configuration
    // line can carry is left out and named in a logged error.
    void WriteBindings(std::string& out) const;

private:
    bool KeysDown(const ImpulseBinding& b) const;
    bool Shadowed(int index, const std::vector<int>& set) const;
    void Reevaluate(const std::vector<int>& set);
    void Fire(ImpulseBinding& b, bool newState, bool oldState);
    void Release(ImpulseBinding& b);
    void RemoveAt(int index);

    int count_ = 0;
    ImpulseBinding bindings_[kMaxBindings];
    std::vector<uint8_t> activeCounts_;
    uint32_t controlMode_ = 0;
};

// The binding store of the running engine, or null outside
// InitImpulseSystem / ShutdownImpulseSystem.
ImpulseManager* GetImpulseManager();

// Starts the input side: the device state (listening on the bus), the
// binding store with control mode 0, and the commands bind, unbindall and
// bindList. Always true.
bool InitImpulseSystem();
void ShutdownImpulseSystem();

// The binding store's operations, doing nothing without a store.
uint32_t SetControlMode(uint32_t mode);
uint32_t GetControlMode();
bool BindKeys(const char* keyText, const char* command, uint32_t modeMask);
void WriteBindings(std::string& out);

}  // namespace vk2
