#pragma once
// The racer tables: the nicknames bots get, the colours that tell racers
// apart on the HUD and minimap, and the classification of vehicle defs into
// six vehicle classes. Each has built-in values and can be replaced from the
// global script table of the same name ("BotNickNames", "RacerColors",
// "VehicleClassification"); each is read once per process, and again at
// every load while dbg_forceReloadDefs is 1. Main thread only.
#include <cstdint>

#include "core/text/fixed_string.h"

namespace vk2::ai {

constexpr int kMaxBotNickNames = 27;
constexpr int kMinBotNickNames = 8;
constexpr int kRacerColorCount = 18;
constexpr int kMinRacerColors = 2;
constexpr int kVehicleClassCount = 6;  // classes 1..6
constexpr int kMaxVehiclesPerClass = 16;
// What FindFreeRacerColor answers when every colour is taken.
constexpr uint32_t kNoFreeRacerColor = 0xFF000000u;

using RacerName = FixedString<16>;

// Called in this order when a level's rules are made.
void LoadBotNickNames();
void LoadRacerColors();
void LoadVehicleClassification();

// 1..6: the first class that lists exactly this def name; 0 for null, an
// empty name or no match.
int GetVehicleClass(const char* defName);
// "unspecified", "4x4", "suv", "pickup", "trucks", "extreme", "prototype",
// "same as player" for 0..7 (the values of sv_vehicleClass); "" otherwise.
const char* GetVehicleClassName(int vehicleClass);

// A nickname from a random start that no player slot carries, or the entry
// just before the start when all are carried.
const char* PickBotNickname();
// A name no player slot but `slot` carries: the name itself, else with a
// digit 1..9 appended (or in place of the 16th character); a bot nickname
// for null or an empty name.
RacerName MakeUniqueRacerName(const char* name, int slot);
// The first racer colour that no player slot 1..9 in use carries; slot 0 is
// the local player's own. kNoFreeRacerColor when all are taken.
uint32_t FindFreeRacerColor();

// Reading the tables (the HUD, tests).
int GetBotNickNameCount();
const char* GetBotNickName(int index);
uint32_t GetRacerColor(int index);
int GetVehicleClassCount(int vehicleClass);
const char* GetVehicleClassEntry(int vehicleClass, int index);
// Back to the built-in tables, none loaded (a new process's state).
void ResetRacerTables();

}  // namespace vk2::ai
