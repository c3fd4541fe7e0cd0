#pragma once
// Game pads 0..3 over SDL game controllers, read in the shape the engine's
// pad code expects: sixteen button bits, triggers 0..255, thumb sticks as
// signed 16-bit values with Y positive upwards, and two vibration motors
// (left = low frequency, right = high frequency) driven through SDL rumble.
//
// Controllers take the lowest free pad slot when they appear and keep it
// until they are unplugged. Everything runs on the main thread.
#include <cstdint>

namespace vk2::plat {

constexpr int kMaxPads = 4;

// Button bits of GamepadState::buttons.
constexpr uint16_t kPadDpadUp = 0x0001;
constexpr uint16_t kPadDpadDown = 0x0002;
constexpr uint16_t kPadDpadLeft = 0x0004;
constexpr uint16_t kPadDpadRight = 0x0008;
constexpr uint16_t kPadStart = 0x0010;
constexpr uint16_t kPadBack = 0x0020;
constexpr uint16_t kPadLeftThumb = 0x0040;
constexpr uint16_t kPadRightThumb = 0x0080;
constexpr uint16_t kPadLeftShoulder = 0x0100;
constexpr uint16_t kPadRightShoulder = 0x0200;
constexpr uint16_t kPadA = 0x1000;
constexpr uint16_t kPadB = 0x2000;
constexpr uint16_t kPadX = 0x4000;
constexpr uint16_t kPadY = 0x8000;

// A trigger reads as pressed from this value on.
constexpr uint8_t kPadTriggerThreshold = 128;

struct GamepadState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
};

struct PadState {
    uint32_t packetNumber = 0;  // changes whenever the gamepad block changes
    GamepadState gamepad;
};

// Result of GetPadState for a slot without a controller.
constexpr uint32_t kPadNotConnected = 1167;

// Starts SDL's game-controller subsystem (idempotent). False when SDL cannot
// start it; the pads then all read as not connected.
bool InitPads();
// Stops the vibration, closes the controllers and the subsystem.
void ShutdownPads();

// Reads SDL's devices once: updates their state, opens new controllers into
// free slots, frees the slots of unplugged ones, and resends the vibration.
// Call once per frame before reading the pads.
void UpdatePads();

// 0 and the state for a connected pad; kPadNotConnected (and a zero state)
// for an index outside 0..3 or an empty slot. While pads are disabled a
// connected pad reads as 0 with a neutral (all zero) state.
uint32_t GetPadState(int index, PadState* out);

// Sets a pad's motor speeds; they stay until changed. An index outside 0..3
// is ignored. The value is kept for a slot without a controller as well.
void SetPadVibration(int index, uint16_t left, uint16_t right);
// The motor speeds last set for a pad (false for an index outside 0..3).
bool GetPadVibration(int index, uint16_t* left, uint16_t* right);

// Disabling makes connected pads read neutral and stops their motors;
// enabling sends the last set speeds again.
void EnablePads(bool enable);

// SDL's trigger value 0..32767 as a byte: value / 128 (value >> 7), negative
// values read 0. So 16383 reads 127 and a half-pulled 16384 reads 128
// (pressed); the full 32767 reads 255.
uint8_t TriggerToByte(int sdlValue);
// SDL's stick Y (down positive) turned up-positive: the negation, with SDL's
// -32768 (fully up) clamped to 32767.
int16_t StickYUp(int sdlValue);

}  // namespace vk2::plat
