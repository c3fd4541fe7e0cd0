#pragma once
// What the level entities ask of the higher libraries (the characters), set
// at start-up by whoever owns the answer. Unset hooks give neutral answers.
namespace vk2::ai {

class BaseEntity;

struct LevelHooks {
    // The character type of an entity (BaseCharacter::GetCharacterType);
    // -1 for an entity that is no character, or while unset.
    int (*characterType)(BaseEntity* entity) = nullptr;
};

void SetLevelHooks(const LevelHooks& hooks);
const LevelHooks& GetLevelHooks();
// characterType through the hook; -1 while it is unset.
int LevelCharacterType(BaseEntity* entity);

}  // namespace vk2::ai
