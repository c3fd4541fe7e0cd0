/*
 * Keeps two fixed tables: the loaded sound banks and the files the sound library has open. Loading
 * a bank opens its project and requests the event data of its groups, after which Fmod_UpdateBanks
 * must be called repeatedly until the banks have settled. The SoundFile functions are callbacks
 * that route the library's file access through the file server, under a lock of their own.
 */
#include "audio/audio_banks.h"

#include <mutex>

#include "audio/sound_system.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"

namespace vk2 {
namespace sound = plat::sound;

namespace {

// Entries 0..g_bankCount-1 are in use with no holes. Freeing a bank moves later ones down, so an
// AudioProject pointer must not be kept across Fmod_FreeBank.
AudioProject g_banks[kMaxSoundBanks];
int g_bankCount = 0;

struct OpenSoundFile {
    FileHandle file;
    int32_t id = 0;
};
OpenSoundFile g_files[kMaxOpenSoundFiles];
int g_fileCount = 0;
// Ids start at 1; 0 marks a record that is not in use.
int32_t g_nextFileId = 1;
// Guards the open-file table, its count and the next id. The bank table is outside it.
std::mutex g_fileLock;

PathString Normalised(const char* text)
{
    PathString s(text ? text : "");
    PathNormalize(s);
    return s;
}

// The handle is an id cast to a pointer, never an address, so records can move within the table
// while handles stay valid. The caller must already hold g_fileLock.
int FindFile(void* handle)
{
    const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(handle));
    for (int i = 0; i < g_fileCount; ++i)
        if (g_files[i].id == id)
            return i;
    return -1;
}

}  // namespace

// A group that fails is logged and the remaining groups are still requested. The result is true
// either way; Async_Update learns the outcome from the group states.
bool AudioProject::Async_LoadEventData()
{
    const int groups = project->GetNumGroups();
    for (int i = 0; i < groups; ++i) {
        sound::EventGroup* group = nullptr;
        if (project->GetGroupByIndex(i, &group) != sound::kOk || group->LoadEventData(false) != sound::kOk)
            VK2_ERROR("Async_LoadEventData");
    }
    return true;
}

bool AudioProject::Async_Update()
{
    // A settled bank returns true even if it failed. The call that discovers the failure returns
    // false, so callers must look at failed as well.
    if (ready || failed)
        return true;
    const int groups = project->GetNumGroups();
    for (int i = 0; i < groups; ++i) {
        sound::EventGroup* group = nullptr;
        int state = 0;
        sound::Result r = project->GetGroupByIndex(i, &group);
        if (r == sound::kOk)
            r = group->GetState(&state);
        if (r != sound::kOk) {
            VK2_ERROR("AudioProject::Async_Update: failed for '%s', result = 0x%x", fileName.CStr(),
                      static_cast<unsigned>(r));
            failed = true;
            return false;
        }
        // One loading group is enough to stop; the groups after it are checked on a later call.
        if (state == sound::kGroupLoading)
            return false;
        if (state == sound::kGroupError) {
            VK2_ERROR("AudioProject::Async_Update: FMOD_EVENT_STATE_ERROR");
            failed = true;
            return false;
        }
    }
    failed = false;
    ready = true;
    return true;
}

bool Fmod_LoadBank(const char* file, const char* name)
{
    if (Fmod_FindBank(name)) {
        VK2_ERROR("Fmod_LoadBank: bank '%s' already loaded", file ? file : "");
        return false;
    }
    if (g_bankCount == kMaxSoundBanks) {
        VK2_ERROR("Fmod_LoadBank: too many banks, max %d allowed", kMaxSoundBanks);
        return false;
    }
    sound::EventSystem* system = SoundSystem::GetEventSystem();
    if (!system || !file || !name)
        return false;
    // The stored file name is the normalised path, the same text that is passed to Load.
    const PathString path = Normalised(file);
    sound::EventProject* project = nullptr;
    if (system->Load(path.CStr(), &project) != sound::kOk)
        return false;
    int index = 0;
    const char* projectName = "";
    project->GetInfo(&index, &projectName);
    AudioProject& bank = g_banks[g_bankCount];
    // Clears the slot first, so ready and failed start fresh for this bank.
    bank = AudioProject{};
    bank.name = Normalised(name);
    bank.fileName = path;
    bank.project = project;
    bank.projectName = projectName;
    bank.Async_LoadEventData();
    // Counted only once filled; the failure returns above leave the table as it was.
    ++g_bankCount;
    return true;
}

// Takes the name first and the file second, the reverse of Fmod_LoadBank. A bank already loaded
// under the name counts as success, whichever file it came from.
bool Fmod_LoadBankOnce(const char* name, const char* file)
{
    if (Fmod_FindBank(name))
        return true;
    return Fmod_LoadBank(file, name);
}

AudioProject* Fmod_FindBank(const char* name)
{
    // Names are compared in their stored (normalised) form, so that a caller's
    // capitals or separators find the same bank.
    const PathString key = Normalised(name);
    // Lengths are compared first, which keeps memcmp within both strings.
    for (int i = 0; i < g_bankCount; ++i)
        if (g_banks[i].name.Length() == key.Length() &&
            std::memcmp(g_banks[i].name.CStr(), key.CStr(), key.Length()) == 0)
            return &g_banks[i];
    return nullptr;
}

bool Fmod_FreeBank(const char* name)
{
    const PathString key = Normalised(name);
    for (int i = 0; i < g_bankCount; ++i) {
        if (g_banks[i].name.Length() != key.Length() ||
            std::memcmp(g_banks[i].name.CStr(), key.CStr(), key.Length()) != 0)
            continue;
        if (g_banks[i].project)
            g_banks[i].project->Release();
        // Closes the gap in order: freeing the first of three moves 1 to 0 and 2 to 1, then the
        // vacated slot 2 is cleared so it holds no second copy of the project pointer.
        for (int j = i; j + 1 < g_bankCount; ++j)
            g_banks[j] = g_banks[j + 1];
        --g_bankCount;
        g_banks[g_bankCount] = AudioProject{};
        return true;
    }
    VK2_ERROR("Fmod_FreeBank: could not find '%s'", name ? name : "");
    return false;
}

void Fmod_FreeAllBanks()
{
    for (int i = g_bankCount - 1; i >= 0; --i) {
        if (g_banks[i].project)
            g_banks[i].project->Release();
        g_banks[i] = AudioProject{};
    }
    g_bankCount = 0;
}

bool Fmod_UpdateBanks()
{
    bool done = true;
    for (int i = 0; i < g_bankCount; ++i)
        if (!g_banks[i].Async_Update())
            done = g_banks[i].failed && done;
    return done;
}

int Fmod_GetBankCount() { return g_bankCount; }
AudioProject* Fmod_GetBank(int index) { return index >= 0 && index < g_bankCount ? &g_banks[index] : nullptr; }

int SoundFile_Open(const char* name, int, uint32_t* fileSize, void** handle, void** userData)
{
    if (!name)
        return sound::kOk;
    std::lock_guard<std::mutex> held(g_fileLock);
    if (g_fileCount == kMaxOpenSoundFiles)
        return sound::kErrFileNotFound;  // the table is full
    // The file is opened into the first unused record, which joins the table only on success.
    OpenSoundFile& record = g_files[g_fileCount];
    FileServer::OpenFile(name, record.file, kStreamRead);
    if (!record.file.IsOpen())
        return sound::kErrFileNotFound;
    record.id = g_nextFileId++;
    if (g_nextFileId <= 0)
        g_nextFileId = 1;
    ++g_fileCount;
    if (fileSize)
        *fileSize = record.file.GetStream()->GetSize();
    if (handle)
        *handle = reinterpret_cast<void*>(static_cast<intptr_t>(record.id));
    if (userData)
        *userData = nullptr;
    return sound::kOk;
}

int SoundFile_Close(void* handle, void*)
{
    std::lock_guard<std::mutex> held(g_fileLock);
    const int i = FindFile(handle);
    if (i < 0)
        return sound::kErrFileNotFound;
    // The last record fills the gap, so closing the first of three moves the third into its place.
    // Its handle still works because lookup goes by id.
    if (i != g_fileCount - 1)
        std::swap(g_files[i], g_files[g_fileCount - 1]);
    --g_fileCount;
    g_files[g_fileCount].file.Close();
    g_files[g_fileCount].id = 0;
    return sound::kOk;
}

int SoundFile_Read(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void*)
{
    std::lock_guard<std::mutex> held(g_fileLock);
    const int i = FindFile(handle);
    if (i < 0)
        return sound::kErrInvalidHandle;
    if (!bytesRead)
        return sound::kOk;
    *bytesRead = g_files[i].file.GetStream()->Read(buffer, sizeBytes);
    // A short read reports end of file but still delivers its data: asking for 4096 bytes with
    // 1000 left sets bytesRead to 1000 and returns kErrFileEof.
    return *bytesRead < sizeBytes ? sound::kErrFileEof : sound::kOk;
}

int SoundFile_Seek(void* handle, uint32_t position, void*)
{
    std::lock_guard<std::mutex> held(g_fileLock);
    const int i = FindFile(handle);
    if (i < 0)
        return sound::kErrInvalidHandle;
    g_files[i].file.Flush();
    g_files[i].file.GetStream()->Seek(position);
    return sound::kOk;
}

// The id counter is not reset, so a handle from before this call does not match a file opened soon
// after.
void SoundFile_CloseAll()
{
    std::lock_guard<std::mutex> held(g_fileLock);
    for (int i = 0; i < g_fileCount; ++i) {
        g_files[i].file.Close();
        g_files[i].id = 0;
    }
    g_fileCount = 0;
}

int SoundFile_OpenCount()
{
    std::lock_guard<std::mutex> held(g_fileLock);
    return g_fileCount;
}

sound::FileCallbacks SoundFileCallbacks()
{
    // The order must match the fields of FileCallbacks: open, close, read, seek.
    return {SoundFile_Open, SoundFile_Close, SoundFile_Read, SoundFile_Seek};
}

}  // namespace vk2
