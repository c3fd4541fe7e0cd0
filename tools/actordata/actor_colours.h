// The colour (ARGB) of each kind actordata writes: the texture its default
// skin shows. The figures are lit by white light only, so a kind is told
// apart on screen by the hue and saturation of its colour: the kinds take
// twelve hues, each at full and at half saturation (and a green between
// two of them), no two alike. Tests
// read this header to find each kind in rendered frames.
#pragma once

#include <cstdint>

namespace actordata::colours {

// The player's three forms.
constexpr uint32_t kPlayerHuman = 0xFF3D7BD9u;
constexpr uint32_t kPlayerMutant = 0xFF8A2BE2u;
constexpr uint32_t kPlayerChange = 0xFFE0E0E0u;

// The monster kinds (their defs in data/gamedata/def/monsters.lua).
constexpr uint32_t kMonster = 0xFF70E080u;
constexpr uint32_t kSoldier = 0xFF20E040u;
constexpr uint32_t kMarauder = 0xFFE07A20u;
constexpr uint32_t kKamikadze = 0xFFE0D020u;
constexpr uint32_t kHunter = 0xFFE020C0u;
constexpr uint32_t kTerminator = 0xFFE02020u;
constexpr uint32_t kTerminatorGun = 0xFF70D0E0u;
constexpr uint32_t kSentry = 0xFF20C0E0u;
constexpr uint32_t kDisrupter = 0xFF3020E0u;
constexpr uint32_t kAnnihilator = 0xFFE02070u;
constexpr uint32_t kColossus = 0xFF8CE020u;
constexpr uint32_t kSurgeon = 0xFF20E0B0u;
constexpr uint32_t kParasite = 0xFFE0D870u;
constexpr uint32_t kExplorer = 0xFFE0A870u;
constexpr uint32_t kSparg = 0xFFB870E0u;
constexpr uint32_t kGunner = 0xFFE07070u;

// The weapons.
constexpr uint32_t kAkm = 0xFF8070E0u;
constexpr uint32_t kShotgun = 0xFFE070D0u;
constexpr uint32_t kSword = 0xFFB0E070u;
constexpr uint32_t kSwordBloody = 0xFF8A1010u;
constexpr uint32_t kShield = 0xFF70E0C8u;
constexpr uint32_t kHandGrenade = 0xFFE070A0u;
constexpr uint32_t kRollingGrenade = 0xFF20E078u;

// Pick-ups, the cocoon, the elevator and the mounted gun.
constexpr uint32_t kHealthkit = 0xFFE03030u;
constexpr uint32_t kGrenadeBox = 0xFF4F6F2Fu;
constexpr uint32_t kAmmoBox = 0xFF6F6F3Fu;
constexpr uint32_t kAmmoShotgun = 0xFFB06020u;
constexpr uint32_t kCocoon = 0xFF70A040u;
constexpr uint32_t kLift = 0xFF8C8C96u;
constexpr uint32_t kTurret = 0xFF6B7078u;

struct KindColour {
    const char* kind;  // the model's name below models/actors (weapons/ for the weapons)
    uint32_t argb;
};

// The kinds a player meets in a fight, each with its colour.
inline constexpr KindColour kFighters[] = {
    {"player", kPlayerHuman},
    {"player_mutant", kPlayerMutant},
    {"monster", kMonster},
    {"soldier", kSoldier},
    {"marauder", kMarauder},
    {"kamikadze", kKamikadze},
    {"hunter", kHunter},
    {"terminator", kTerminator},
    {"terminator_gun", kTerminatorGun},
    {"sentry", kSentry},
    {"disrupter", kDisrupter},
    {"annihilator", kAnnihilator},
    {"colossus", kColossus},
    {"surgeon", kSurgeon},
    {"parasite", kParasite},
    {"explorer", kExplorer},
    {"sparg", kSparg},
    {"gunner", kGunner},
    {"weapons/akm", kAkm},
    {"weapons/shotgun", kShotgun},
    {"weapons/sword", kSword},
    {"weapons/shield", kShield},
    {"weapons/hand_grenade", kHandGrenade},
    {"weapons/rolling_grenade", kRollingGrenade},
};

}  // namespace actordata::colours
