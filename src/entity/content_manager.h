#pragma once
// Content packages: folders that add data after installation. A package's
// "data" folder joins the file server, and the scripts its description
// ("content_desc.gcd") names add levels, entity definitions and particle
// effects. Up to 20 package records for the life of the process; a record
// once used stays bound to its package's name. Main thread only.
#include <string>
#include <vector>

#include "core/text/fixed_string.h"

namespace vk2 {
class ScriptDict;
}
namespace vk2::net {
class BitStream;
}

namespace vk2::ai {

constexpr int kMaxContentPackages = 20;
constexpr uint32_t kContentUsed = 1;
constexpr uint32_t kContentLoaded = 2;
constexpr int32_t kMsgContentLoaded = 50045;
constexpr int32_t kMsgContentUnloaded = 50046;

struct ContentPackage {
    FixedString<19> name;
    FixedString<51> nameForUser;
    FixedString<251> folder;
    uint32_t flags = 0;
    FixedString<251> initScript;
    FixedString<251> addDefs;
    FixedString<251> addLevels;
    FixedString<251> addParticles;
    bool particlesPending = false;

    void Clear() { *this = ContentPackage{}; }
};

namespace ContentManager {

// Zeroes the records and the lists (the game logic's start).
void Reset();
bool LoadContent(const char* folder);
void UnloadContent(const char* folder);
uint32_t GetContentFlags(const char* name);
bool HasLoadedContent();
// Runs the loaded packages' definition and level scripts again.
bool ReloadContentDefs();
// Loads the effects of packages loaded since the last level change, through
// the particle storage's loader (none yet: the effects stay pending).
void LoadPendingParticles();
void SetParticleLoader(bool (*loadEffects)(const char* file));
// The names the scripts say this game uses (at most 20, no repeats, no
// empty ones).
void SetUsedContent(const ScriptDict& names);
const std::vector<std::string>& UsedContent();
const std::vector<std::string>& MissingContent();
// The content list of the network hello: a 16-bit count and the user names
// (at most 48 characters) of the used packages known here, in the used
// order.
void WriteContentList(net::BitStream& out);
// Reads such a list (within the message: a count larger than what follows
// reads what there is) and records the names not loaded here as the
// missing ones (at most 20); true when none is missing.
bool ReadContentList(net::BitStream& in);
const ContentPackage* FindByName(const char* name);
const ContentPackage& Record(int index);
bool ContentChanged();

// The description's keys read from a text (the file's bytes); true when it
// names the package.
bool ParseDescriptionText(const char* text, uint32_t size, const char* sourceName, ContentPackage& out);
bool ParseDescription(const char* path, ContentPackage& out);

}  // namespace ContentManager

}  // namespace vk2::ai
