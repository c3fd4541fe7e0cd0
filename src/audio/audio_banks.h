#pragma once
// Sound banks: sound projects loaded once under a short name, whose sample
// data loads in the background, and the four file callbacks through which
// the sound layer reads every file from the file server (packs and loose
// files alike).
#include <cstdint>

#include "core/files/file_handle.h"
#include "core/text/fixed_string.h"
#include "platform/audio/sound_events.h"

namespace vk2 {

constexpr int kMaxSoundBanks = 32;
constexpr int kMaxOpenSoundFiles = 64;
constexpr int kSoundFileBlockAlign = 2048;

struct AudioProject {
    PathString name;      // normalised
    PathString fileName;  // normalised
    plat::sound::EventProject* project = nullptr;
    PathString projectName;
    bool ready = false;
    bool failed = false;

    // Asks every group to load its sample data without blocking; always true.
    bool Async_LoadEventData();
    // True when the bank has finished (ready or failed).
    bool Async_Update();
};

bool Fmod_LoadBank(const char* file, const char* name);
bool Fmod_LoadBankOnce(const char* name, const char* file);
// The loaded bank of that name (normalised before the comparison), or null.
AudioProject* Fmod_FindBank(const char* name);
bool Fmod_FreeBank(const char* name);
void Fmod_FreeAllBanks();
// True when every bank is ready or failed (also with none).
bool Fmod_UpdateBanks();
int Fmod_GetBankCount();
AudioProject* Fmod_GetBank(int index);

// The file callbacks (installed on the layer by the sound system). The
// handle is the record's id; the open-file table is locked around each call.
int SoundFile_Open(const char* name, int unicode, uint32_t* fileSize, void** handle, void** userData);
int SoundFile_Close(void* handle, void* userData);
int SoundFile_Read(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData);
int SoundFile_Seek(void* handle, uint32_t position, void* userData);
void SoundFile_CloseAll();
int SoundFile_OpenCount();
plat::sound::FileCallbacks SoundFileCallbacks();

}  // namespace vk2
