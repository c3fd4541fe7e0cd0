#pragma once
// The event system of the sound layer, over OpenAL Soft. A project file of
// our own text format (see sound_project.h) lists categories, groups and
// events; an event names one or more sound files (WAV or Ogg Vorbis) with
// its category, volume, pitch, looping, 3D distances and whether it streams.
//
// Every file is read through the four file callbacks installed with
// EventSystem::SetFileSystem, in blocks of the given alignment. Loaded
// events decode on a loader thread when their group loads; streamed events
// decode on a stream thread into a few queued OpenAL buffers.
//
// Categories form a tree under "master"; their volumes multiply down the
// tree into each source's gain, and a paused category pauses its events.
// Events beyond the channel count play virtually: state and time run,
// nothing sounds. The caller's coordinates are left-handed (right =
// up x forward); the layer mirrors z for OpenAL.
//
// All calls come from one thread (the caller's main thread); the loader and
// stream threads are the layer's own.
#include <cstdint>
#include <memory>
#include <string>

namespace vk2::plat::sound {

// Result codes. The numbers of the file results are fixed: callers compare
// and return them.
enum Result : int {
    kOk = 0,
    kErrFileBad = 19,         // a file that is not what it claims to be
    kErrFileEof = 22,         // fewer bytes read than asked
    kErrFileNotFound = 23,
    kErrFormat = 25,          // an unsupported or damaged sound format
    kErrInitialization = 33,  // the output device could not be opened
    kErrInvalidHandle = 37,
    kErrInvalidParam = 38,
    kErrNotReady = 46,        // not initialised, or the group failed to load
    kErrNoMemory = 43,
    kErrEventFailed = 70,     // the event could not start
    kErrEventNotFound = 74,
    kErrAlreadyLoaded = 75,
};

// Event state bits.
enum EventState : uint32_t {
    kEventReady = 1,    // idle: not started yet, or finished / stopped
    kEventLoading = 2,  // its data is still loading
    kEventError = 4,
    kEventPlaying = 8,
};

// Group states.
enum GroupState : int {
    kGroupUnloaded = 0,
    kGroupReady = 1,
    kGroupLoading = 2,
    kGroupError = 4,
};

// File access, in the shape the engine's callbacks have. The handle is the
// callee's own value; user data is passed back unchanged.
using FileOpenFn = int (*)(const char* name, int unicode, uint32_t* fileSize, void** handle,
                           void** userData);
using FileCloseFn = int (*)(void* handle, void* userData);
using FileReadFn = int (*)(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead,
                           void* userData);
using FileSeekFn = int (*)(void* handle, uint32_t position, void* userData);

struct FileCallbacks {
    FileOpenFn open = nullptr;
    FileCloseFn close = nullptr;
    FileReadFn read = nullptr;
    FileSeekFn seek = nullptr;
};

// The layer reports why a file or project failed through this hook (the
// engine logs it); null drops the texts. May be called from the layer's
// threads.
using LogHook = void (*)(const char* text);
void SetLogHook(LogHook hook);

struct Vector {
    float x = 0, y = 0, z = 0;
};

// Bytes of sample data and bookkeeping the layer holds now, and at most so far.
void GetMemoryStats(uint32_t* current, uint32_t* peak);

class EventCategory {
public:
    Result GetName(const char** name) const;
    // The direct sub-category of that name (exact), or kErrEventNotFound.
    Result GetCategory(const char* name, EventCategory** out) const;
    Result GetCategoryByIndex(int index, EventCategory** out) const;
    int GetNumCategories() const;
    Result SetVolume(float volume);
    Result GetVolume(float* volume) const;
    Result SetPaused(bool paused);
    Result GetPaused(bool* paused) const;
    // Stops every event of this category and of its sub-categories.
    Result StopAllEvents();

protected:
    EventCategory() = default;
    ~EventCategory() = default;
};

class Event {
public:
    Result Start();
    // Stops at once; the state becomes ready.
    Result Stop();
    Result GetState(uint32_t* state) const;
    Result SetPaused(bool paused);
    Result GetPaused(bool* paused) const;
    Result SetVolume(float volume);
    Result GetVolume(float* volume) const;
    // A factor on the project's pitch (1 = as authored).
    Result SetPitch(float pitch);
    Result GetPitch(float* pitch) const;
    // Position (and velocity, which may be null) in the caller's coordinates.
    Result Set3DAttributes(const Vector* position, const Vector* velocity);
    // The full name ("project/group/event"), the play position and the
    // length in milliseconds (0 when unknown).
    Result GetInfo(const char** name, int32_t* positionMs, int32_t* lengthMs) const;
    // Gives the instance back; the handle is dead afterwards.
    Result Release();

protected:
    Event() = default;
    ~Event() = default;
};

class EventGroup {
public:
    Result GetName(const char** name) const;
    // Starts loading the sample data of the group's loaded events on the
    // loader thread (blocking = false) or at once.
    Result LoadEventData(bool blocking);
    Result GetState(int* state) const;

protected:
    EventGroup() = default;
    ~EventGroup() = default;
};

class EventProject {
public:
    Result GetInfo(int* index, const char** name) const;
    int GetNumGroups() const;
    Result GetGroupByIndex(int index, EventGroup** out) const;
    int GetNumEvents() const;
    // Bytes of decoded sample data of the project.
    uint32_t GetMemoryUsed() const;
    Result Release();

protected:
    EventProject() = default;
    ~EventProject() = default;
};

class EventSystem {
public:
    static Result Create(EventSystem** out);
    // Opens the default output device and starts the layer's threads.
    Result Init(int maxChannels);
    Result SetFileSystem(const FileCallbacks& callbacks, int blockAlign);
    // Reads and checks a project file; its groups are not loaded yet.
    Result Load(const char* path, EventProject** out);
    // A new instance of the named event ("project/group/event"). An event
    // whose group is not loaded loads its own data at once.
    Result GetEvent(const char* name, Event** out);
    // kOk when a loaded project has the named event; makes no instance and
    // loads nothing.
    Result GetEventInfo(const char* name);
    // "master" or a category anywhere below it, by exact name.
    Result GetCategory(const char* name, EventCategory** out);
    Result Update();
    Result Set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                   const Vector* forward, const Vector* up);
    // Releases every project (their events stop and are released).
    Result Unload();
    // Closes the device and frees the system.
    Result Release();
    int PlayingVoiceCount() const;

protected:
    EventSystem() = default;
    ~EventSystem() = default;
};

// The sound of a video: the first Ogg Vorbis stream of a file (which may
// hold other streams beside it) decoded on the stream thread into queued
// buffers and played on the running system's device, outside the
// categories, at a gain of its own. Read through the system's file
// callbacks. A stream whose system has gone is finished and does nothing.
class PcmStream {
public:
    // Starts playing it (paused when asked); null with a reason when no
    // system runs, the file has no readable Vorbis stream or no voice is free.
    static std::unique_ptr<PcmStream> Open(const char* path, bool paused, std::string& error);
    // Stops it.
    ~PcmStream();
    PcmStream(const PcmStream&) = delete;
    PcmStream& operator=(const PcmStream&) = delete;

    void SetGain(float gain);
    void SetPaused(bool paused);
    // True once it has played to its end, has failed or its system has gone.
    bool Finished() const;

private:
    explicit PcmStream(uint32_t id) : id_(id) {}
    uint32_t id_;
};

}  // namespace vk2::plat::sound
