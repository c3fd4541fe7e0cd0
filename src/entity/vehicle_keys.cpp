/*
 * Turns console commands into bits and counters in a PlayerInputRecord. Most handlers are template
 * instances whose arguments name the bits to change, and kKeyCommands ties them to command names.
 * A handler gets its record from RecordOf, which parses the optional pad argument and lets
 * KeyCommandRecord choose a controller; a null record makes the command do nothing.
 */
#include "entity/vehicle_keys.h"

#include <cstdlib>

#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "app/input/input_devices.h"
#include "core/kernel/logger.h"
#include "entity/game_logic.h"
#include "entity/player_input.h"

namespace vk2::ai {

namespace {

// Gives -1 when no pad is named and -2 after logging a bad one. The two must stay distinct, as -1
// still selects a record in RecordOf.
int PadArgument(const CommandArgs& args)
{
    if (args.Count() < 2)
        return -1;
    char* end = nullptr;
    const long pad = std::strtol(args[1], &end, 10);
    // The first test refuses an argument without digits, the second one with trailing characters,
    // such as 1x.
    if (end == args[1] || *end != '\0' || pad < 0 || pad > 1) {
        VK2_ERROR("%s: bad pad number '%s' (0 or 1)", args[0], args[1]);
        return -2;
    }
    return static_cast<int>(pad);
}

PlayerInputRecord* RecordOf(const CommandArgs& args)
{
    const int pad = PadArgument(args);
    return pad == -2 ? nullptr : KeyCommandRecord(pad);
}

// The later of two opposite keys wins: the bit after the pair says which
// (ApplyInput steers left while bit 4 is set and drives forward while bit 5
// is).
template <uint8_t Key, uint8_t Set, uint8_t Clear>
void CmdKeyDown(const CommandArgs& args)
{
    // Left sets kLeft and kRightAfterLeft; right pressed next adds kRight and clears
    // kRightAfterLeft, so both keys are held and the order bit tells which came last.
    if (PlayerInputRecord* r = RecordOf(args))
        r->keyBits = uint8_t((r->keyBits | Key | Set) & ~Clear);
}

// Releasing a key leaves the order bit as the last press set it.
template <uint8_t Key>
void CmdKeyUp(const CommandArgs& args)
{
    if (PlayerInputRecord* r = RecordOf(args))
        r->keyBits = uint8_t(r->keyBits & ~Key);
}

template <uint8_t Button, bool Down>
void CmdButton(const CommandArgs& args)
{
    if (PlayerInputRecord* r = RecordOf(args))
        r->buttonBits = Down ? uint8_t(r->buttonBits | Button) : uint8_t(r->buttonBits & ~Button);
}

template <uint8_t Action>
void CmdAction(const CommandArgs& args)
{
    if (PlayerInputRecord* r = RecordOf(args))
        r->actionBits = uint8_t(r->actionBits | Action);
}

template <int Step>
void CmdTab(const CommandArgs& args)
{
    PlayerInputRecord* r = RecordOf(args);
    if (!r)
        return;
    // The sum is an int, so 127 + 1 is seen as 128 and dropped instead of wrapping in the int8_t.
    const int steps = r->wheelSteps + Step;
    if (steps >= -127 && steps <= 127)
        r->wheelSteps = int8_t(steps);
}

// The pad id of the primary (0) or secondary (1) pad.
int PadIdOf(int which)
{
    InputDevices* devices = GetInputDevices();
    if (!devices)
        return which;
    return which == 0 ? devices->primaryPad : devices->secondaryPad;
}

struct KeyCommand {
    const char* name;
    CommandHandler handler;
};

constexpr uint8_t kNone = 0;

const KeyCommand kKeyCommands[] = {
    {"+veh_forward", CmdKeyDown<KeyBit::kForward, KeyBit::kForwardAfterBack, kNone>},
    {"-veh_forward", CmdKeyUp<KeyBit::kForward>},
    {"+veh_back", CmdKeyDown<KeyBit::kBack, kNone, KeyBit::kForwardAfterBack>},
    {"-veh_back", CmdKeyUp<KeyBit::kBack>},
    {"+veh_left", CmdKeyDown<KeyBit::kLeft, KeyBit::kRightAfterLeft, kNone>},
    {"-veh_left", CmdKeyUp<KeyBit::kLeft>},
    {"+veh_right", CmdKeyDown<KeyBit::kRight, kNone, KeyBit::kRightAfterLeft>},
    {"-veh_right", CmdKeyUp<KeyBit::kRight>},
    {"+veh_handbrake", CmdKeyDown<KeyBit::kHeld6, kNone, kNone>},
    {"-veh_handbrake", CmdKeyUp<KeyBit::kHeld6>},
    {"+veh_horn", CmdButton<ButtonBit::kHeldSound, true>},
    {"-veh_horn", CmdButton<ButtonBit::kHeldSound, false>},
    {"+veh_boost", CmdButton<ButtonBit::kHeld2, true>},
    {"-veh_boost", CmdButton<ButtonBit::kHeld2, false>},
    {"+veh_lookBack", CmdButton<ButtonBit::kLookBack, true>},
    {"-veh_lookBack", CmdButton<ButtonBit::kLookBack, false>},
    {"veh_headlight", CmdAction<ActionBit::kToggleSwitch>},
    {"veh_repair", CmdAction<ActionBit::kRequestRespawn>},
    {"veh_respawn", CmdAction<ActionBit::kWantRespawn>},
    {"veh_tabNext", CmdTab<1>},
    {"veh_tabPrev", CmdTab<-1>},
};

}  // namespace

// In split screen a matching pad returns at once, while the first keyboard record waits until the
// loop ends, since the pad may come later. An unmatched pad falls back to the keyboard, then to
// the local slot. Outside split screen the pad number has no effect.
PlayerInputRecord* KeyCommandRecord(int pad)
{
    GameLogic* logic = GetGameLogic();
    if (!logic)
        return nullptr;
    PlayerInputRecord* keyboard = nullptr;
    if (logic->splitScreen) {
        for (PlayerInputRecord& r : logic->controllers) {
            if (r.source == kInputKeyboard && !keyboard)
                keyboard = &r;
            if (pad >= 0 && r.source != kInputKeyboard && r.padIndex == PadIdOf(pad))
                return &r;
        }
        if (keyboard)
            return keyboard;
    }
    const int slot = logic->localSlot;
    return &logic->controllers[slot >= 0 && slot < 2 ? slot : 0];
}

void RegisterVehicleKeyCommands()
{
    // The first command stands for the whole table: if it is known, nothing is registered again.
    if (FindCommand(kKeyCommands[0].name))
        return;
    for (const KeyCommand& c : kKeyCommands)
        RegisterCommand(c.name, c.handler);
}

}  // namespace vk2::ai
