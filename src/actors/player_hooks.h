#pragma once
// The player character as the lower libraries reach it (the console
// commands, the filters and triggers, the game logic, the cameras), and
// the two script calls of the abilities.
#include "entity/game_commands.h"

namespace vk2::ai {

// Fills the PlayerCharacter record, appends the player state entities'
// records and installs the player's hooks (the entity framework's
// PlayerCharacterHooks). Run by RegisterActorClasses; again is harmless.
void RegisterPlayerCharacterClasses();

// PostEffects.<name>(): its boolean result, false when the table or the
// function is missing.
bool CallPostEffect(const char* name);
// UI.PuzzleGetNumActiveGenes(ability, row): its integer result, 0 when the
// table or the function is missing.
int CallPuzzleGetNumActiveGenes(int ability, int row);
// PostEffects.StartPain(strength); nothing when missing.
void CallStartPain(float strength);
// Bus message 50017 {count, 0}: genes found for the UI's puzzle.
void PostGeneFound(int count);

}  // namespace vk2::ai
