#pragma once
// The players' profiles: up to 32 named profiles kept as one file each in
// the "profiles" folder of the user folder, and four loaded slots, one per
// local player, of which slot 0 is the current profile. A profile is a
// script table the game scripts fill freely; the engine keeps four sound
// and control settings in it under "cvar_settings".
//
// A file ("<number>.prfl") holds "RHPP", the version 4, the name in 16
// bytes (zero-terminated when shorter), the text length L and the text
// "last_profile = <table>" compressed as raw deflate, its first four bytes
// XORed with L. The text is run back in an environment of its own under an
// instruction limit: it can only build its table.
#include <cstdint>
#include <string>
#include <vector>

#include "script/script_dict.h"

namespace vk2::ai {

constexpr int kProfileSlotCount = 4;
constexpr int kMaxProfiles = 32;
constexpr uint32_t kProfileNameChars = 16;
constexpr uint32_t kMaxProfileText = 65536;
constexpr uint32_t kProfileHeaderSize = 28;
constexpr uint32_t kProfileVersion = 4;
// A file above this size is refused without being read.
constexpr int64_t kMaxProfileFileSize = 1 << 20;

struct ProfileSlot {
    std::string name = "player";
    ScriptDict table;
    bool isDefault = true;
    std::vector<uint8_t> fileImage;  // the slot's last serialised file
};

struct ProfileEntry {
    std::string fileName;  // without folder and extension
    std::string name;
};

class Profile {
public:
    // The folder holding "profiles" (the user folder when empty).
    explicit Profile(std::string userFolder = {});

    // Runs "scripts/vk2profile.lua", lists the files, loads the last current
    // profile (or the first that loads) into slot 0, or creates one named
    // after the account. False only when the script cannot run.
    bool Init();
    // Writes every slot that holds a user's profile and releases the tables.
    void Shutdown();

    bool ResetSlot(int slot);
    static bool IsNameValid(const char* name);
    // fileName of the entry whose name equals `name` exactly, else null.
    const char* FindFileName(const char* name) const;
    bool Create(const char* name);
    bool Load(const char* name, int slot);
    bool Delete(const char* name);

    bool SerializeSlot(int slot);
    bool WriteSlotFile(int slot);
    // Serialises and writes a slot that holds a user's profile; true when
    // there is nothing to write.
    bool SaveSlot(int slot);
    bool ParseFile(int slot, const uint8_t* bytes, size_t size);
    void StoreCvarSettings(int slot);
    void RestoreCvarSettings(int slot);
    // A text dump of the slot into "<name>.prfl" through the file server.
    bool DumpSlot(int slot);

    int Count() const { return int(m_entries.size()); }
    const ProfileEntry& Entry(int i) const { return m_entries[size_t(i)]; }
    ProfileSlot& Slot(int i) { return m_slots[i]; }
    const ProfileSlot& Slot(int i) const { return m_slots[i]; }
    // "<user folder>/profiles/".
    const std::string& Folder() const { return m_folder; }
    std::string FilePath(const std::string& fileName) const;

    // The account name as a profile name: cut to 16 bytes at a character
    // boundary, "player" when empty.
    static std::string AccountProfileName(const char* account);

private:
    void ScanFiles();
    bool CallToString(const ScriptDict& table, std::string& out);

    ProfileSlot m_slots[kProfileSlotCount];
    std::vector<ProfileEntry> m_entries;
    std::string m_folder;
    // The largest number any file in the folder is named with, listed or
    // refused: a new profile never takes one of them.
    int m_highestNumber = 0;
};

// The process's profile store, null until Startup.
Profile* GetProfile();
// Creates the store (replacing none); userFolder as for the constructor.
Profile* ProfileStartup(std::string userFolder = {});
// Shuts the store down and frees it.
void ProfileShutdown();

}  // namespace vk2::ai
