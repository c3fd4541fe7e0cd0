#pragma once
// The names a definition gives for what its entity shows and plays (models,
// animations, bones, sounds, particle effects), checked against the data
// the first time an entity of that definition spawns: each missing name is
// logged once, in one line naming the definition, the key and the name, and
// the entity goes on without it. The lower layers stay quiet about a name
// told here, so a missing name is one line in the log, not one a use.
namespace vk2::ai {

class BaseEntity;
struct EntityDef;

// The kinds of names, as the log line words them.
constexpr const char* kMissingModel = "model";
constexpr const char* kMissingAnimation = "animation";
constexpr const char* kMissingBone = "bone";
constexpr const char* kMissingSound = "sound";
constexpr const char* kMissingEffect = "effect";

// Checks the entity's definition once (later entities of the same
// definition are not checked again). Call after the entity has its model.
void CheckDefinitionNames(BaseEntity& entity);

// True when a model of that name is in the data (".model" or ".mdl");
// asks nothing of the model manager, so it logs nothing.
bool ModelFileExists(const char* name);

// Logs the line for a name the definition gives that the data lacks
// (once per definition, kind and name) and remembers the name as told.
void TellMissingName(const EntityDef* def, const char* key, const char* kind, const char* name);

// Whether a missing name of that kind was told already.
bool IsMissingNameTold(const char* kind, const char* name);

// Forgets what was checked and told (the definitions were reloaded).
void ResetDefinitionNameChecks();

}  // namespace vk2::ai
