/*
 * Plays the events of sound projects, and the sound of videos, through OpenAL. Load turns a
 * project into descriptors found by name, GetEvent decodes one and hands out a pooled instance,
 * and Start gives that instance a voice or, when none is free, only a running clock. A loader
 * thread decodes queued groups and a stream thread keeps queued buffers filled, while Update
 * notices the ends. One mutex in SystemImpl guards nearly all of this, and names ending in Impl
 * are the real objects behind the public handles.
 */
#include "platform/audio/sound_events.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/audio/sound_decoder.h"
#include "platform/audio/sound_file_source.h"
#include "platform/audio/sound_project.h"
#include "platform/os/thread_name.h"
#include "platform/random.h"

namespace vk2::plat::sound {
namespace {

using Clock = std::chrono::steady_clock;

// Atomic because the worker threads report too. While it is null, messages are dropped.
std::atomic<LogHook> g_logHook{nullptr};
// Bytes of decoded samples plus the instance objects, with the highest value reached. Buffers of
// streams are not counted.
std::atomic<uint64_t> g_memCurrent{0};
std::atomic<uint64_t> g_memPeak{0};

void Report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Cuts the text at 1023 characters. Most callers hold the system's lock, which is not recursive,
// so a hook must not call back into functions that take it.
void Report(const char* fmt, ...)
{
    const LogHook hook = g_logHook.load();
    if (!hook)
        return;
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    hook(text);
}

void MemAdd(uint64_t bytes)
{
    const uint64_t now = g_memCurrent.fetch_add(bytes) + bytes;
    uint64_t peak = g_memPeak.load();
    // A failed exchange reloads peak and the test runs again. With now at 300, a rival's 250 means
    // another try, while a rival's 400 ends the loop.
    while (now > peak && !g_memPeak.compare_exchange_weak(peak, now)) {
    }
}

// Limited to the current count, so that too large a subtraction does not wrap to a huge number.
void MemSub(uint64_t bytes) { g_memCurrent.fetch_sub(std::min(bytes, g_memCurrent.load())); }

constexpr uint32_t kStreamBuffers = 4;
// At 48 kHz one buffer lasts about 171 ms and the four together about 683 ms, which is how long
// the stream thread may fall behind before a gap is heard.
constexpr uint32_t kStreamFrames = 8192;

struct SystemImpl;
struct ProjectImpl;
struct GroupImpl;

// A node of the category tree. It stores only its own volume and pause; the effective values are
// worked out by walking up to the root, so a change needs no copying downwards.
struct CategoryImpl : EventCategory {
    std::string name;
    CategoryImpl* parent = nullptr;
    std::vector<CategoryImpl*> children;
    SystemImpl* system = nullptr;
    float volume = 1.0f;
    bool paused = false;

    // A category counts as within itself, so an operation on it also reaches the events placed
    // directly in it.
    bool Within(const CategoryImpl* root) const
    {
        for (const CategoryImpl* c = this; c; c = c->parent)
            if (c == root)
                return true;
        return false;
    }
    // Volumes multiply along the path: 0.5 under a parent at 0.5 under a master at 1 gives 0.25.
    float EffectiveVolume() const
    {
        float v = 1.0f;
        for (const CategoryImpl* c = this; c; c = c->parent)
            v *= c->volume;
        return v;
    }
    bool EffectivePaused() const
    {
        for (const CategoryImpl* c = this; c; c = c->parent)
            if (c->paused)
                return true;
        return false;
    }
};

// One fully decoded file, held in an OpenAL buffer that all instances of the event share. bytes is
// kept so that a release subtracts what the load added.
struct Sample {
    ALuint buffer = 0;
    int channels = 0;
    int rate = 0;
    uint64_t frames = 0;
    uint64_t bytes = 0;
};

// What a project says about one event, plus what loading found. The project owns it; groups,
// instances and the name maps hold plain pointers, which ReleaseProject must clear or erase first.
struct EventDesc {
    std::string fullName;
    ProjectEventDesc info;
    CategoryImpl* category = nullptr;
    GroupImpl* group = nullptr;
    std::vector<Sample> samples;  // one per file once loaded
    std::vector<uint64_t> streamFrames;  // stream events: frames and rate per file
    std::vector<int> streamRates;
    bool loaded = false;
    // Remembers a failed load, so that later requests fail at once without reading the files
    // again.
    bool failed = false;
};

struct GroupImpl : EventGroup {
    std::string name;
    ProjectImpl* project = nullptr;
    std::vector<EventDesc*> events;
    // Atomic so that EventGroup::GetState can be polled without waiting for the lock.
    std::atomic<int> state{kGroupUnloaded};
};

// Owns its groups and events through unique_ptr, so their addresses stay fixed while the vectors
// grow and other objects can point at them.
struct ProjectImpl : EventProject {
    std::string name;
    // Taken from a counter that only goes up, so the number is not reused after a release.
    int index = 0;
    SystemImpl* system = nullptr;
    std::vector<std::unique_ptr<GroupImpl>> groups;
    std::vector<std::unique_ptr<EventDesc>> events;
};

// One playable event behind a handle. Objects go back to a pool, not to the heap, so a stale
// handle still points at memory; but GetEvent may give the same object to someone else, so a
// handle must not be used after its Release.
struct InstanceImpl : Event {
    SystemImpl* system = nullptr;
    EventDesc* desc = nullptr;  // null once its project is gone
    bool inUse = false;
    int file = 0;
    uint32_t state = kEventReady;
    bool paused = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    Vector position;
    Vector velocity;
    // 0 while playing means no voice was free: the event is silent and only its clock decides when
    // it ends.
    ALuint source = 0;
    // Also true for a source that is set up but not yet started, which lets Refresh do the first
    // play.
    bool sourcePaused = false;
    // Seconds played without the pauses, complete up to tick. RunClock adds the time since then.
    double elapsed = 0;
    Clock::time_point tick;
    bool clockRunning = false;
    // Streaming.
    std::unique_ptr<CallbackSource> streamFile;
    // Declared after streamFile, so it is destroyed first; the decoder reads through that file.
    std::unique_ptr<SoundDecoder> decoder;
    std::vector<ALuint> streamBuffers;
    bool streamEnded = false;
    std::vector<int16_t> scratch;

    double LengthSeconds() const;
};

// A video's sound: a decoder over its own file, fed into queued buffers.
struct RawStream {
    // PcmStream finds its stream by this number and holds no pointer, so a stream that is gone is
    // simply not found.
    uint32_t id = 0;
    std::string path;
    std::unique_ptr<CallbackSource> file;
    std::unique_ptr<SoundDecoder> decoder;
    ALuint source = 0;
    std::vector<ALuint> buffers;
    float gain = 1.0f;
    bool paused = false;
    bool ended = false;  // the decoder gives no more
    bool done = false;   // and all it gave has played
    std::vector<int16_t> scratch;
};

std::atomic<uint32_t> g_nextRawStreamId{1};

// The whole state behind EventSystem. lock guards the containers, the instances and the
// categories; the two worker threads share it with the callers.
struct SystemImpl : EventSystem {
    std::mutex lock;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    FileCallbacks callbacks = StdioFileCallbacks();
    uint32_t blockAlign = 2048;
    int maxChannels = 0;
    // Counts the sources created, not those in use. TakeSource stops creating at maxChannels.
    int sourcesMade = 0;
    std::vector<ALuint> freeSources;
    CategoryImpl master;
    // Owns every category below master in one flat list. Releasing a project leaves them in place,
    // so category handles and their volumes last until the system goes.
    std::vector<std::unique_ptr<CategoryImpl>> categories;
    std::vector<std::unique_ptr<ProjectImpl>> projects;
    std::unordered_map<std::string, EventDesc*> eventsByName;
    // Events by their own name alone, for callers that name an event without
    // its project and group; a name two events share finds neither.
    std::unordered_map<std::string, EventDesc*> eventsByShortName;
    // Grows to the largest number of handles held at once and is emptied only in Release;
    // freeInstances points into it.
    std::vector<std::unique_ptr<InstanceImpl>> instances;
    std::vector<InstanceImpl*> freeInstances;
    std::vector<std::unique_ptr<RawStream>> rawStreams;
    int nextProjectIndex = 0;
    Vector listenerPosition;

    // Loader thread.
    std::thread loader;
    std::condition_variable loaderWake;
    std::condition_variable loaderIdle;
    std::deque<GroupImpl*> loadQueue;
    // The group being decoded without the lock. While it is set, its project must not be
    // destroyed.
    GroupImpl* loading = nullptr;
    // Stream thread.
    std::thread streamer;
    std::atomic<bool> quit{false};

    // All below: lock held.
    CategoryImpl* FindCategory(CategoryImpl* root, const std::string& name);
    CategoryImpl* MakeCategoryPath(const std::string& path);
    ALuint TakeSource();
    void GiveSource(ALuint source);
    void Refresh(InstanceImpl& e);
    void StopInstance(InstanceImpl& e);
    bool StartInstance(InstanceImpl& e);
    void Poll(InstanceImpl& e);
    void RunClock(InstanceImpl& e, bool run);
    bool FillStreamBuffer(InstanceImpl& e, ALuint buffer);
    void ServiceStream(InstanceImpl& e);
    bool FillRawBuffer(RawStream& r, ALuint buffer);
    void ServiceRawStream(RawStream& r);
    void StopRawStream(RawStream& r);
    RawStream* FindRawStream(uint32_t id);
    bool LoadDescNow(EventDesc& d);
    void ReleaseProject(ProjectImpl* p, std::unique_lock<std::mutex>& held);
    // Rebuilds eventsByShortName from the loaded projects.
    void IndexShortNames();
    // The event of a full name, else of a short one that only it carries.
    EventDesc* FindDesc(const char* name) const;
    void StoreSamples(EventDesc& d, std::vector<std::vector<int16_t>>& pcm, std::vector<PcmFormat>& formats);

    // The thread bodies are entered without the lock and take it themselves.
    void LoaderMain();
    void StreamMain();
};

// The single system, through which PcmStream reaches the voices. Null before Create and after
// Release.
SystemImpl* g_system = nullptr;

// Length of the file chosen at Start: 96000 frames at 48000 per second give 2.0. A stream uses the
// probed values first. 0 stands for unknown, which makes Poll end a voiceless event that does not
// loop at once.
double InstanceImpl::LengthSeconds() const
{
    if (!desc || desc->failed)
        return 0;
    if (desc->info.stream) {
        if (file < static_cast<int>(desc->streamFrames.size()) && desc->streamRates[file] > 0)
            return double(desc->streamFrames[file]) / desc->streamRates[file];
        if (decoder && decoder->Format().rate > 0)
            return double(decoder->Format().frames) / decoder->Format().rate;
        return 0;
    }
    if (file < static_cast<int>(desc->samples.size()) && desc->samples[file].rate > 0)
        return double(desc->samples[file].frames) / desc->samples[file].rate;
    return 0;
}

// Opens the file and a decoder on it; null with a logged reason.
std::unique_ptr<SoundDecoder> OpenDecoder(CallbackSource& file, const std::string& path)
{
    std::string error;
    if (file.Open(path.c_str(), error) != kOk) {
        Report("sound file '%s': %s", path.c_str(), error.c_str());
        return nullptr;
    }
    // The decoder keeps reading through file, so the caller must hold file for as long as the
    // decoder.
    auto decoder = OpenSoundDecoder(file, error);
    if (!decoder)
        Report("sound file '%s': %s", path.c_str(), error.c_str());
    return decoder;
}

// Decodes one file whole. False with a logged reason.
bool DecodeWhole(const FileCallbacks& cb, uint32_t align, const std::string& path,
                 std::vector<int16_t>& pcm, PcmFormat& format)
{
    // Declared before the decoder, so it is destroyed after it.
    CallbackSource file(cb, align);
    auto decoder = OpenDecoder(file, path);
    if (!decoder)
        return false;
    format = decoder->Format();
    const uint32_t channels = static_cast<uint32_t>(format.channels);
    pcm.clear();
    // The count may be 0 for an Ogg stream of unknown length. A known one is at most
    // kMaxDecodedFrames, as the decoders refuse more.
    if (format.frames)
        pcm.reserve(format.frames * channels);
    std::vector<int16_t> chunk(4096 * channels);
    uint64_t total = 0;
    for (;;) {
        const uint32_t n = decoder->Read(chunk.data(), 4096);
        if (n == 0)
            break;
        total += n;
        // The header's count may be missing or too small, so the limit is also applied to what
        // really comes out.
        if (total > kMaxDecodedFrames) {
            Report("sound file '%s': sound too long", path.c_str());
            return false;
        }
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + size_t(n) * channels);
    }
    // Read gives 0 both at the end and on an error. The file is asked as well, because a read
    // error can look like an ordinary end to the decoder.
    if (decoder->Failed() || file.Failed()) {
        Report("sound file '%s': %s", path.c_str(),
               decoder->Failed() ? decoder->Error().c_str() : "read error");
        return false;
    }
    if (total == 0) {
        Report("sound file '%s': no samples", path.c_str());
        return false;
    }
    // The counted frames replace the header's, so that lengths match the samples stored.
    format.frames = total;
    return true;
}

// Opens a stream file's header to learn its length; false with a logged reason.
bool ProbeStream(const FileCallbacks& cb, uint32_t align, const std::string& path, PcmFormat& format)
{
    CallbackSource file(cb, align);
    auto decoder = OpenDecoder(file, path);
    if (!decoder)
        return false;
    format = decoder->Format();
    return true;
}

// Searches depth first and returns the first match. root itself is not compared, so "master" has
// to be handled by the caller.
CategoryImpl* SystemImpl::FindCategory(CategoryImpl* root, const std::string& name)
{
    for (CategoryImpl* c : root->children) {
        if (c->name == name)
            return c;
        if (CategoryImpl* found = FindCategory(c, name))
            return found;
    }
    return nullptr;
}

// Walks the path from master, reusing parts that exist and adding the rest, so a repeated path
// gives the same category. For "a/b" the parts are cut at 0 and 2, and start then becomes 4, past
// the size of 3, which ends the loop. An empty part would become a category with an empty name;
// Load sends events without a category straight to master.
CategoryImpl* SystemImpl::MakeCategoryPath(const std::string& path)
{
    CategoryImpl* at = &master;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        CategoryImpl* next = nullptr;
        for (CategoryImpl* c : at->children)
            if (c->name == part)
                next = c;
        if (!next) {
            categories.push_back(std::make_unique<CategoryImpl>());
            next = categories.back().get();
            next->name = part;
            next->parent = at;
            next->system = this;
            at->children.push_back(next);
        }
        at = next;
        start = slash + 1;
    }
    return at;
}

// Prefers a returned source, then creates one while under the limit. 0 means no voice, which an
// event survives in silence but a video stream reports as an error.
ALuint SystemImpl::TakeSource()
{
    if (!freeSources.empty()) {
        const ALuint s = freeSources.back();
        freeSources.pop_back();
        return s;
    }
    if (sourcesMade >= maxChannels)
        return 0;
    // Clears any older error, so that the check below sees only what alGenSources did. A failed
    // attempt is not counted and can be tried again later.
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR || s == 0)
        return 0;
    ++sourcesMade;
    return s;
}

// Detaching the buffers matters as much as stopping, since OpenAL will not delete a buffer that a
// source still holds. Other settings stay on the source, so the next user must set its own.
void SystemImpl::GiveSource(ALuint source)
{
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    freeSources.push_back(source);
}

// Adds the time since tick if the clock was running, then starts or stops it. Running from 10.0 s
// to 10.5 s adds 0.5, while paused time adds nothing. Passing the current clockRunning just brings
// elapsed up to date.
void SystemImpl::RunClock(InstanceImpl& e, bool run)
{
    const Clock::time_point now = Clock::now();
    if (e.clockRunning)
        e.elapsed += std::chrono::duration<double>(now - e.tick).count();
    e.tick = now;
    e.clockRunning = run;
}

// Brings the source of a playing instance in line with its fields, its event and its category. It
// does nothing in other states, so settings made before Start take effect when StartInstance calls
// it.
void SystemImpl::Refresh(InstanceImpl& e)
{
    if (!e.desc || e.state != kEventPlaying)
        return;
    const bool pause = e.paused || e.desc->category->EffectivePaused();
    // Comes before the source test because voiceless events need their clock stopped and started
    // too.
    RunClock(e, !pause);
    if (!e.source)
        return;
    // The three volumes multiply: 0.5 for the instance, 0.8 for the event and 0.5 for the
    // categories give 0.2.
    const float gain = e.volume * e.desc->info.volume * e.desc->category->EffectiveVolume();
    alSourcef(e.source, AL_GAIN, std::max(gain, 0.0f));
    // Limited after multiplying, since both factors may be in range and their product not: 8 times
    // 2 is held at 8. OpenAL refuses a pitch of zero.
    alSourcef(e.source, AL_PITCH, std::clamp(e.pitch * e.desc->info.pitch, 0.01f, 8.0f));
    if (e.desc->info.is3d) {
        // z is negated to turn the caller's axes into OpenAL's right-handed ones. The listener's
        // vectors are negated in the same way, and the two must stay alike.
        alSource3f(e.source, AL_POSITION, e.position.x, e.position.y, -e.position.z);
        alSource3f(e.source, AL_VELOCITY, e.velocity.x, e.velocity.y, -e.velocity.z);
    }
    if (pause && !e.sourcePaused) {
        alSourcePause(e.source);
        e.sourcePaused = true;
    } else if (!pause && e.sourcePaused) {
        alSourcePlay(e.source);
        e.sourcePaused = false;
    }
}

// Gives back the voice and all streaming objects; harmless on an instance that is not playing. The
// order matters: the source lets go of its buffers before they are deleted, and the decoder goes
// before the file it reads.
void SystemImpl::StopInstance(InstanceImpl& e)
{
    if (e.source) {
        alSourceStop(e.source);
        alSourcei(e.source, AL_BUFFER, 0);
        GiveSource(e.source);
        e.source = 0;
    }
    if (!e.streamBuffers.empty()) {
        alDeleteBuffers(static_cast<ALsizei>(e.streamBuffers.size()), e.streamBuffers.data());
        e.streamBuffers.clear();
    }
    e.decoder.reset();
    e.streamFile.reset();
    e.sourcePaused = false;
    RunClock(e, false);
    if (e.state == kEventPlaying)
        e.state = kEventReady;
}

// Decodes up to kStreamFrames frames into one buffer that is not queued at the time. False means
// there was nothing to put in, and the caller then leaves the buffer out of the queue.
bool SystemImpl::FillStreamBuffer(InstanceImpl& e, ALuint buffer)
{
    if (!e.decoder || e.streamEnded)
        return false;
    const int channels = e.decoder->Format().channels;
    e.scratch.resize(size_t(kStreamFrames) * channels);
    uint32_t got = 0;
    bool rewound = false;
    while (got < kStreamFrames) {
        // A short read is not an end, so the loop goes on until the buffer is full. This also
        // joins loops without a gap: a 5000-frame loop fills 8192 frames as 5000 + 3192.
        const uint32_t n = e.decoder->Read(e.scratch.data() + size_t(got) * channels, kStreamFrames - got);
        got += n;
        if (n > 0) {
            rewound = false;
            continue;
        }
        if (e.decoder->Failed()) {
            Report("sound stream '%s': %s", e.desc->fullName.c_str(), e.decoder->Error().c_str());
            e.streamEnded = true;
            break;
        }
        if (e.desc->info.loop && !rewound && e.decoder->Rewind()) {
            // Any decoded frame clears the mark, so only a rewind followed directly by another
            // empty read ends the stream.
            rewound = true;  // an empty loop must not spin
            continue;
        }
        e.streamEnded = true;
        break;
    }
    if (got == 0)
        return false;
    // OpenAL copies the samples, so scratch can be used again at once. A full stereo buffer is
    // 8192 * 2 * 2 = 32768 bytes.
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, e.scratch.data(),
                 static_cast<ALsizei>(size_t(got) * channels * 2), e.decoder->Format().rate);
    return true;
}

// Expects a loaded event and an instance without a voice. Having no free voice is not a failure:
// the event plays silently by its clock. False comes only from a stream whose file cannot be
// opened.
bool SystemImpl::StartInstance(InstanceImpl& e)
{
    EventDesc& d = *e.desc;
    // An event with several files gets a random one at each start.
    e.file = d.info.files.size() > 1 ? plat::Random() % static_cast<int>(d.info.files.size()) : 0;
    e.elapsed = 0;
    e.streamEnded = false;
    e.source = TakeSource();
    if (d.info.stream) {
        if (e.source) {
            e.streamFile = std::make_unique<CallbackSource>(callbacks, blockAlign);
            std::string error;
            const std::string& path = d.info.files[e.file];
            if (e.streamFile->Open(path.c_str(), error) != kOk ||
                !(e.decoder = OpenSoundDecoder(*e.streamFile, error))) {
                Report("sound file '%s': %s", path.c_str(), error.c_str());
                // The voice goes back before the early return; otherwise it would stay taken by an
                // instance that is not playing.
                GiveSource(e.source);
                e.source = 0;
                e.streamFile.reset();
                return false;
            }
            e.streamBuffers.resize(kStreamBuffers);
            alGenBuffers(kStreamBuffers, e.streamBuffers.data());
            // Looping is done by rewinding the decoder. A looping source would repeat its queue
            // and not hand buffers back as processed.
            alSourcei(e.source, AL_LOOPING, AL_FALSE);
            // A short sound may not need all the buffers; those left empty stay unqueued and are
            // deleted with the rest in StopInstance.
            for (ALuint b : e.streamBuffers)
                if (FillStreamBuffer(e, b))
                    alSourceQueueBuffers(e.source, 1, &b);
        }
    } else if (e.source) {
        const Sample& s = d.samples[e.file];
        alSourcei(e.source, AL_BUFFER, static_cast<ALint>(s.buffer));
        alSourcei(e.source, AL_LOOPING, d.info.loop ? AL_TRUE : AL_FALSE);
    }
    if (e.source) {
        // A flat event sits at the listener's own position with no rolloff, so moving the listener
        // does not change it.
        alSourcei(e.source, AL_SOURCE_RELATIVE, d.info.is3d ? AL_FALSE : AL_TRUE);
        if (!d.info.is3d)
            alSource3f(e.source, AL_POSITION, 0, 0, 0);
        alSourcef(e.source, AL_REFERENCE_DISTANCE, d.info.minDistance);
        alSourcef(e.source, AL_MAX_DISTANCE, d.info.maxDistance);
        alSourcef(e.source, AL_ROLLOFF_FACTOR, d.info.is3d ? 1.0f : 0.0f);
        e.sourcePaused = true;  // Refresh starts it unless it is paused
    }
    // Must come before Refresh, which ignores an instance that is not playing.
    e.state = kEventPlaying;
    // A stopped clock keeps Refresh from adding the time since an old tick to the new playback.
    e.clockRunning = false;
    Refresh(e);
    return true;
}

// Moves a playing instance back to ready once its sound is over. Both Update and Event::GetState
// rely on it, as nothing else notices an ordinary end.
void SystemImpl::Poll(InstanceImpl& e)
{
    if (e.state != kEventPlaying || !e.desc)
        return;
    RunClock(e, e.clockRunning);
    if (e.source) {
        // A paused source has not finished, so there is nothing to look for.
        if (e.sourcePaused)
            return;
        // Preset to playing, so that a query that fails is not taken for an end.
        ALint st = AL_PLAYING;
        alGetSourcei(e.source, AL_SOURCE_STATE, &st);
        if (st != AL_STOPPED)
            return;
        if (e.desc->info.stream) {
            ALint queued = 0;
            alGetSourcei(e.source, AL_BUFFERS_QUEUED, &queued);
            ALint processed = 0;
            alGetSourcei(e.source, AL_BUFFERS_PROCESSED, &processed);
            // A stopped stream is over only when the decoder has ended and no queued buffer is
            // left unplayed.
            if (!e.streamEnded || processed < queued)
                return;  // an underrun: the stream thread starts it again
        }
        StopInstance(e);
        return;
    }
    // Without a voice the clock stands in for the source: a 2 s event ends at the first poll after
    // 2 s of unpaused time. A looping one runs until it is stopped.
    const double length = e.LengthSeconds();
    if (!e.desc->info.loop && e.elapsed >= length)
        StopInstance(e);
}

// Takes back the played buffers, refills and queues them again. The caller must make sure that the
// instance has both a source and a decoder.
void SystemImpl::ServiceStream(InstanceImpl& e)
{
    ALint processed = 0;
    alGetSourcei(e.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(e.source, 1, &b);
        if (FillStreamBuffer(e, b))
            alSourceQueueBuffers(e.source, 1, &b);
    }
    ALint st = AL_PLAYING, queued = 0;
    alGetSourcei(e.source, AL_SOURCE_STATE, &st);
    alGetSourcei(e.source, AL_BUFFERS_QUEUED, &queued);
    // A source that ran dry stops by itself and stays stopped after new buffers arrive, so it is
    // played again if something in the queue is still unplayed. A wanted pause is left alone.
    if (st == AL_STOPPED && !e.sourcePaused && queued > 0) {
        ALint left = 0;
        alGetSourcei(e.source, AL_BUFFERS_PROCESSED, &left);
        if (left < queued)
            alSourcePlay(e.source);
    }
}

// The same work as FillStreamBuffer but with no loop, so the first empty read ends the stream for
// good.
bool SystemImpl::FillRawBuffer(RawStream& r, ALuint buffer)
{
    if (r.ended || !r.decoder)
        return false;
    const int channels = r.decoder->Format().channels;
    r.scratch.resize(size_t(kStreamFrames) * channels);
    uint32_t got = 0;
    while (got < kStreamFrames) {
        const uint32_t n = r.decoder->Read(r.scratch.data() + size_t(got) * channels, kStreamFrames - got);
        if (n == 0) {
            // What was decoded before damage still plays.
            if (r.decoder->Failed())
                Report("sound stream '%s': %s", r.path.c_str(), r.decoder->Error().c_str());
            r.ended = true;
            break;
        }
        got += n;
    }
    if (got == 0)
        return false;
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, r.scratch.data(),
                 static_cast<ALsizei>(size_t(got) * channels * 2), r.decoder->Format().rate);
    return true;
}

void SystemImpl::ServiceRawStream(RawStream& r)
{
    if (r.done || !r.source)
        return;
    ALint processed = 0;
    alGetSourcei(r.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(r.source, 1, &b);
        if (FillRawBuffer(r, b))
            alSourceQueueBuffers(r.source, 1, &b);
    }
    // Refilling above goes on during a pause, but the source is not started and the stream cannot
    // become done.
    if (r.paused)
        return;
    ALint st = AL_PLAYING, queued = 0, left = 0;
    alGetSourcei(r.source, AL_SOURCE_STATE, &st);
    alGetSourcei(r.source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(r.source, AL_BUFFERS_PROCESSED, &left);
    // Only a source that is not playing needs a decision: play what is still queued, or mark the
    // end once the decoder has run out too.
    if (st == AL_PLAYING)
        return;
    if (left < queued)
        alSourcePlay(r.source);  // an underrun, or a start
    else if (r.ended)
        r.done = true;
}

// Releases in the same order as StopInstance, for the same reasons. A second call finds the source
// and the buffers gone and changes nothing; done makes Finished report true.
void SystemImpl::StopRawStream(RawStream& r)
{
    if (r.source) {
        alSourceStop(r.source);
        alSourcei(r.source, AL_BUFFER, 0);
        GiveSource(r.source);
        r.source = 0;
    }
    if (!r.buffers.empty()) {
        alDeleteBuffers(static_cast<ALsizei>(r.buffers.size()), r.buffers.data());
        r.buffers.clear();
    }
    r.decoder.reset();
    r.file.reset();
    r.done = true;
}

RawStream* SystemImpl::FindRawStream(uint32_t id)
{
    for (auto& r : rawStreams)
        if (r->id == id)
            return r.get();
    return nullptr;
}

// Uploads the decoded files of an event; pcm and formats run parallel to its file list. It needs
// the lock, as it changes shared state and the memory count.
void SystemImpl::StoreSamples(EventDesc& d, std::vector<std::vector<int16_t>>& pcm,
                              std::vector<PcmFormat>& formats)
{
    d.samples.resize(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
        Sample& s = d.samples[i];
        s.channels = formats[i].channels;
        s.rate = formats[i].rate;
        s.frames = formats[i].frames;
        // pcm holds single 16-bit values of all channels, so two bytes each.
        s.bytes = pcm[i].size() * 2;
        alGetError();
        alGenBuffers(1, &s.buffer);
        alBufferData(s.buffer, s.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm[i].data(),
                     static_cast<ALsizei>(s.bytes), s.rate);
        if (alGetError() != AL_NO_ERROR)
            Report("sound event '%s': the output refused its samples", d.fullName.c_str());
        MemAdd(s.bytes);
        // Frees each file's memory as soon as OpenAL has its copy; clear() would keep the capacity
        // until the whole event was stored.
        std::vector<int16_t>().swap(pcm[i]);
    }
    d.loaded = true;
}

// Decodes (or probes, for streams) every file of an event.
bool DecodeDesc(const FileCallbacks& cb, uint32_t align, const EventDesc& d,
                std::vector<std::vector<int16_t>>& pcm, std::vector<PcmFormat>& formats)
{
    // Uses only its arguments and d.info, which does not change after Load, so the loader can run
    // it without the lock. One bad file fails the whole event.
    pcm.assign(d.info.files.size(), {});
    formats.assign(d.info.files.size(), {});
    for (size_t i = 0; i < d.info.files.size(); ++i) {
        const bool ok = d.info.stream ? ProbeStream(cb, align, d.info.files[i], formats[i])
                                      : DecodeWhole(cb, align, d.info.files[i], pcm[i], formats[i]);
        if (!ok)
            return false;
        // OpenAL does not place stereo buffers in space, so a stereo file in a 3D event would play
        // as if flat.
        if (d.info.is3d && formats[i].channels != 1) {
            Report("sound file '%s': a 3D event needs a mono sound", d.info.files[i].c_str());
            return false;
        }
    }
    return true;
}

// Keeps only the lengths. The samples are decoded during playback, once per instance, so nothing
// is added to the memory count.
void StoreStreamInfo(EventDesc& d, const std::vector<PcmFormat>& formats)
{
    d.streamFrames.clear();
    d.streamRates.clear();
    for (const PcmFormat& f : formats) {
        d.streamFrames.push_back(f.frames);
        d.streamRates.push_back(f.rate);
    }
    d.loaded = true;
}

// Loads an event on the calling thread. The lock is held while it decodes, so other callers and
// the stream thread wait; the loader thread is the way to load without that.
bool SystemImpl::LoadDescNow(EventDesc& d)
{
    if (d.loaded)
        return true;
    if (d.failed)
        return false;
    std::vector<std::vector<int16_t>> pcm;
    std::vector<PcmFormat> formats;
    if (!DecodeDesc(callbacks, blockAlign, d, pcm, formats)) {
        d.failed = true;
        return false;
    }
    if (d.info.stream)
        StoreStreamInfo(d, formats);
    else
        StoreSamples(d, pcm, formats);
    return true;
}

void SystemImpl::LoaderMain()
{
    plat::SetCurrentThreadName("sound_loader");
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        // Waiting gives up the lock. The condition is tested again after each wake, so a false
        // wake or an emptied queue does no harm.
        loaderWake.wait(held, [&] { return quit.load() || !loadQueue.empty(); });
        if (quit)
            return;
        GroupImpl* g = loadQueue.front();
        loadQueue.pop_front();
        // Set under the same lock that took the group off the queue, so ReleaseProject finds it
        // either in the queue or here.
        loading = g;
        // Copied because SetFileSystem may replace them while the lock is dropped for decoding.
        const FileCallbacks cb = callbacks;
        const uint32_t align = blockAlign;
        bool ok = true;
        for (EventDesc* d : g->events) {
            if (d->loaded)
                continue;
            if (d->failed) {
                ok = false;
                break;
            }
            // Decoding runs without the lock; the descriptor stays alive
            // because a project release waits for this group.
            std::vector<std::vector<int16_t>> pcm;
            std::vector<PcmFormat> formats;
            held.unlock();
            const bool decoded = DecodeDesc(cb, align, *d, pcm, formats);
            // Everything known before the unlock may have changed, so loaded is tested again
            // before the result is stored; storing twice would lose the first buffers.
            held.lock();
            if (d->loaded)
                continue;  // a cue start loaded it meanwhile
            if (!decoded) {
                // The first failure ends the group. Events after it are not tried here, and those
                // already loaded stay loaded.
                d->failed = true;
                ok = false;
                break;
            }
            if (d->info.stream)
                StoreStreamInfo(*d, formats);
            else
                StoreSamples(*d, pcm, formats);
        }
        if (!ok)
            Report("sound group '%s/%s' failed to load", g->project->name.c_str(), g->name.c_str());
        // The state is final before loading is cleared, because a waiting release may destroy the
        // group as soon as it gets the lock.
        g->state = ok ? kGroupReady : kGroupError;
        loading = nullptr;
        loaderIdle.notify_all();
    }
}

void SystemImpl::StreamMain()
{
    plat::SetCurrentThreadName("sound_stream");
    while (!quit) {
        {
            // Held for one pass only; the sleep lies outside this block, so callers get their
            // turn.
            std::lock_guard<std::mutex> held(lock);
            for (auto& e : instances)
                if (e->inUse && e->state == kEventPlaying && e->source && e->decoder)
                    ServiceStream(*e);
            for (auto& r : rawStreams)
                ServiceRawStream(*r);
        }
        // Short against the roughly 171 ms one buffer lasts at 48 kHz. It also bounds how long
        // Release waits for this thread when it is asleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SystemImpl::IndexShortNames()
{
    eventsByShortName.clear();
    for (const auto& p : projects)
        for (const auto& d : p->events) {
            auto [it, added] = eventsByShortName.emplace(d->info.name, d.get());
            // A shared name stays in the map as null, so a third event with that name finds it
            // taken as well. Rebuilding from scratch lets a name work again once a release leaves
            // a single owner.
            if (!added && it->second != d.get())
                it->second = nullptr;
        }
}

EventDesc* SystemImpl::FindDesc(const char* name) const
{
    const auto it = eventsByName.find(name);
    if (it != eventsByName.end())
        return it->second;
    // A name with a slash is meant as a full name, and when that is unknown no short name is
    // tried.
    if (std::strchr(name, '/'))
        return nullptr;
    const auto shortIt = eventsByShortName.find(name);
    return shortIt != eventsByShortName.end() ? shortIt->second : nullptr;
}

// Destroys a project while other threads may be using it. Groups not yet started leave the queue
// first, and then the wait drops the lock until the loader is done with the one in hand; held is
// passed in for that wait.
void SystemImpl::ReleaseProject(ProjectImpl* p, std::unique_lock<std::mutex>& held)
{
    std::erase_if(loadQueue, [&](GroupImpl* g) { return g->project == p; });
    loaderIdle.wait(held, [&] { return !loading || loading->project != p; });
    for (auto& e : instances) {
        if (e->inUse && e->desc && e->desc->group->project == p) {
            // Has to happen before the buffers are deleted below, since a playing source still
            // holds them.
            StopInstance(*e);
            e->desc = nullptr;  // its handle now reports an invalid state
        }
    }
    for (auto& d : p->events) {
        eventsByName.erase(d->fullName);
        for (Sample& s : d->samples) {
            if (s.buffer)
                alDeleteBuffers(1, &s.buffer);
            MemSub(s.bytes);
        }
    }
    // Destroys p with its groups and events, so their handles end here.
    std::erase_if(projects, [&](const std::unique_ptr<ProjectImpl>& q) { return q.get() == p; });
    // Comes after the erase, so that the index is built without the events just destroyed.
    IndexShortNames();
}

// Sys and the four casts below assume that each public object is really its Impl, which holds for
// those made here. They drop const because even const methods need the lock and may update the
// clock.
SystemImpl* Sys(const EventSystem* s) { return static_cast<SystemImpl*>(const_cast<EventSystem*>(s)); }
CategoryImpl* Cat(const EventCategory* c) { return static_cast<CategoryImpl*>(const_cast<EventCategory*>(c)); }
InstanceImpl* Inst(const Event* e) { return static_cast<InstanceImpl*>(const_cast<Event*>(e)); }
GroupImpl* Grp(const EventGroup* g) { return static_cast<GroupImpl*>(const_cast<EventGroup*>(g)); }
ProjectImpl* Proj(const EventProject* p) { return static_cast<ProjectImpl*>(const_cast<EventProject*>(p)); }

// Runs f on the live instance behind an event handle, under the system's lock.
template <class F>
Result WithLive(const Event* ev, F&& f)
{
    // system is read before the lock is taken. That works for handles of released events too,
    // because instance objects live until the system is released.
    InstanceImpl* e = Inst(ev);
    std::lock_guard<std::mutex> held(e->system->lock);
    if (!e->inUse || !e->desc)
        return kErrInvalidHandle;
    // f runs with the lock held, so it must use the SystemImpl methods and not the public ones,
    // which would lock again.
    return f(*e);
}

// Copies one field of the live instance behind an event handle.
template <class T>
Result ReadLive(const Event* ev, T* out, T InstanceImpl::*field)
{
    if (!out)
        return kErrInvalidParam;
    return WithLive(ev, [&](InstanceImpl& e) {
        *out = e.*field;
        return kOk;
    });
}

// Applies a category's changed volume or pause to every instance below it.
void RefreshWithin(CategoryImpl* c)
{
    // Needs the lock. Instances that are not playing are passed over by Refresh and read their
    // category when they start.
    for (auto& e : c->system->instances)
        if (e->inUse && e->desc && e->desc->category->Within(c))
            c->system->Refresh(*e);
}

}  // namespace

void SetLogHook(LogHook hook) { g_logHook = hook; }

void GetMemoryStats(uint32_t* current, uint32_t* peak)
{
    // Counts beyond 32 bits are reported as the largest value instead of wrapping. Either pointer
    // may be null.
    if (current)
        *current = static_cast<uint32_t>(std::min<uint64_t>(g_memCurrent, UINT32_MAX));
    if (peak)
        *peak = static_cast<uint32_t>(std::min<uint64_t>(g_memPeak, UINT32_MAX));
}

// ---- Categories

Result EventCategory::GetName(const char** name) const
{
    // The pointer given out belongs to the category and stays good until the system is released.
    if (!name)
        return kErrInvalidParam;
    *name = Cat(this)->name.c_str();
    return kOk;
}

Result EventCategory::GetCategory(const char* name, EventCategory** out) const
{
    if (!name || !out)
        return kErrInvalidParam;
    // Looks at direct children only; EventSystem::GetCategory searches the whole tree.
    std::lock_guard<std::mutex> held(Cat(this)->system->lock);
    for (CategoryImpl* c : Cat(this)->children)
        if (c->name == name) {
            *out = c;
            return kOk;
        }
    return kErrEventNotFound;
}

Result EventCategory::GetCategoryByIndex(int index, EventCategory** out) const
{
    if (!out)
        return kErrInvalidParam;
    // Children are in order of creation and are only ever appended, so an index keeps its meaning
    // when more projects load.
    std::lock_guard<std::mutex> held(Cat(this)->system->lock);
    const auto& children = Cat(this)->children;
    if (index < 0 || index >= static_cast<int>(children.size()))
        return kErrInvalidParam;
    *out = children[index];
    return kOk;
}

int EventCategory::GetNumCategories() const
{
    std::lock_guard<std::mutex> held(Cat(this)->system->lock);
    return static_cast<int>(Cat(this)->children.size());
}

Result EventCategory::SetVolume(float volume)
{
    CategoryImpl* c = Cat(this);
    std::lock_guard<std::mutex> held(c->system->lock);
    // Stores the category's own volume, and the refresh makes playing events below it follow at
    // once.
    c->volume = std::clamp(volume, 0.0f, 1.0f);
    RefreshWithin(c);
    return kOk;
}

Result EventCategory::GetVolume(float* volume) const
{
    if (!volume)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> held(Cat(this)->system->lock);
    *volume = Cat(this)->volume;
    return kOk;
}

Result EventCategory::SetPaused(bool paused)
{
    CategoryImpl* c = Cat(this);
    std::lock_guard<std::mutex> held(c->system->lock);
    // Only this category's flag changes. Clearing it does not resume events that a paused parent
    // still holds.
    c->paused = paused;
    RefreshWithin(c);
    return kOk;
}

Result EventCategory::GetPaused(bool* paused) const
{
    if (!paused)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> held(Cat(this)->system->lock);
    *paused = Cat(this)->paused;
    return kOk;
}

Result EventCategory::StopAllEvents()
{
    CategoryImpl* c = Cat(this);
    std::lock_guard<std::mutex> held(c->system->lock);
    // Stops the events but leaves their handles good: each goes back to ready and can be started
    // again.
    for (auto& e : c->system->instances)
        if (e->inUse && e->desc && e->desc->category->Within(c))
            c->system->StopInstance(*e);
    return kOk;
}

// ---- Events

Result Event::Start()
{
    return WithLive(this, [](InstanceImpl& e) {
        // Starting a playing event begins it afresh. The stop returns its voice first, so the new
        // start has at least that one to take.
        if (e.state == kEventPlaying)
            e.system->StopInstance(e);
        if (!e.desc->loaded && !e.system->LoadDescNow(*e.desc))
            return kErrEventFailed;
        return e.system->StartInstance(e) ? kOk : kErrEventFailed;
    });
}

Result Event::Stop()
{
    return WithLive(this, [](InstanceImpl& e) {
        e.system->StopInstance(e);
        return kOk;
    });
}

Result Event::GetState(uint32_t* state) const
{
    if (!state)
        return kErrInvalidParam;
    return WithLive(this, [&](InstanceImpl& e) {
        // Polling here lets a caller see the end of a sound without waiting for the next Update.
        e.system->Poll(e);
        *state = e.state;
        return kOk;
    });
}

Result Event::SetPaused(bool paused)
{
    return WithLive(this, [&](InstanceImpl& e) {
        // May be set before Start: the event then counts as playing, but its source and clock wait
        // until the pause is lifted.
        e.paused = paused;
        e.system->Refresh(e);
        return kOk;
    });
}

Result Event::GetPaused(bool* paused) const { return ReadLive(this, paused, &InstanceImpl::paused); }

Result Event::SetVolume(float volume)
{
    return WithLive(this, [&](InstanceImpl& e) {
        e.volume = std::clamp(volume, 0.0f, 1.0f);
        e.system->Refresh(e);
        return kOk;
    });
}

Result Event::GetVolume(float* volume) const { return ReadLive(this, volume, &InstanceImpl::volume); }

Result Event::SetPitch(float pitch)
{
    return WithLive(this, [&](InstanceImpl& e) {
        // Written as a negation so that NaN is refused along with zero and negative values.
        if (!(pitch > 0.0f))
            return kErrInvalidParam;
        e.pitch = std::min(pitch, 8.0f);
        e.system->Refresh(e);
        return kOk;
    });
}

Result Event::GetPitch(float* pitch) const { return ReadLive(this, pitch, &InstanceImpl::pitch); }

Result Event::Set3DAttributes(const Vector* position, const Vector* velocity)
{
    return WithLive(this, [&](InstanceImpl& e) {
        // A null pointer leaves that vector as it was, so position and velocity can be set
        // separately.
        if (position)
            e.position = *position;
        if (velocity)
            e.velocity = *velocity;
        e.system->Refresh(e);
        return kOk;
    });
}

Result Event::GetInfo(const char** name, int32_t* positionMs, int32_t* lengthMs) const
{
    InstanceImpl* e = Inst(this);
    std::lock_guard<std::mutex> held(e->system->lock);
    if (!e->inUse || !e->desc)
        return kErrInvalidHandle;
    if (name)
        *name = e->desc->fullName.c_str();
    // An event that is not loaded has no known length and reports 0.
    const double length = e->desc->loaded ? e->LengthSeconds() : 0;
    double at = 0;
    if (e->state == kEventPlaying) {
        // Brings elapsed up to now without changing whether the clock runs.
        e->system->RunClock(*e, e->clockRunning);
        at = e->elapsed;
        // The clock does not wrap, so a loop's position is the remainder: 7.5 s into a 2 s loop is
        // 1.5 s.
        if (e->desc->info.loop && length > 0)
            at = std::fmod(at, length);
        // The clock can pass the end before a poll notices it. With an unknown length this also
        // makes the position 0.
        at = std::min(at, length);
    }
    if (positionMs)
        *positionMs = static_cast<int32_t>(at * 1000.0);
    if (lengthMs)
        *lengthMs = static_cast<int32_t>(length * 1000.0);
    return kOk;
}

Result Event::Release()
{
    InstanceImpl* e = Inst(this);
    std::lock_guard<std::mutex> held(e->system->lock);
    // Only inUse is tested, not desc, so an event whose project is gone can still be returned to
    // the pool. A second release right after the first is refused.
    if (!e->inUse)
        return kErrInvalidHandle;
    e->system->StopInstance(*e);
    e->inUse = false;
    e->desc = nullptr;
    e->system->freeInstances.push_back(e);
    return kOk;
}

// ---- Groups and projects

Result EventGroup::GetName(const char** name) const
{
    if (!name)
        return kErrInvalidParam;
    *name = Grp(this)->name.c_str();
    return kOk;
}

Result EventGroup::LoadEventData(bool blocking)
{
    GroupImpl* g = Grp(this);
    SystemImpl* s = g->project->system;
    std::unique_lock<std::mutex> held(s->lock);
    const int state = g->state;
    // Asking again for a group that is ready or on its way is a success and queues nothing.
    if (state == kGroupReady || state == kGroupLoading)
        return kOk;
    // A failed group stays failed: no state change leads out of the error.
    if (state == kGroupError)
        return kErrNotReady;
    if (blocking) {
        bool ok = true;
        for (EventDesc* d : g->events)
            ok = s->LoadDescNow(*d) && ok;
        g->state = ok ? kGroupReady : kGroupError;
        return ok ? kOk : kErrNotReady;
    }
    // Set before the lock is released, so that a second call sees the group as loading and does
    // not queue it twice. The outcome is learned through GetState.
    g->state = kGroupLoading;
    s->loadQueue.push_back(g);
    s->loaderWake.notify_one();
    return kOk;
}

Result EventGroup::GetState(int* state) const
{
    // Takes no lock, so it can be polled while another thread loads with the lock held.
    if (!state)
        return kErrInvalidParam;
    *state = Grp(this)->state;
    return kOk;
}

Result EventProject::GetInfo(int* index, const char** name) const
{
    if (index)
        *index = Proj(this)->index;
    if (name)
        *name = Proj(this)->name.c_str();
    return kOk;
}

int EventProject::GetNumGroups() const { return static_cast<int>(Proj(this)->groups.size()); }

Result EventProject::GetGroupByIndex(int index, EventGroup** out) const
{
    const auto& groups = Proj(this)->groups;
    if (!out || index < 0 || index >= static_cast<int>(groups.size()))
        return kErrInvalidParam;
    *out = groups[index].get();
    return kOk;
}

int EventProject::GetNumEvents() const { return static_cast<int>(Proj(this)->events.size()); }

uint32_t EventProject::GetMemoryUsed() const
{
    ProjectImpl* p = Proj(this);
    std::lock_guard<std::mutex> held(p->system->lock);
    // Counts stored samples only, so a project made of streams reports 0.
    uint64_t bytes = 0;
    for (const auto& d : p->events)
        for (const Sample& s : d->samples)
            bytes += s.bytes;
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
}

Result EventProject::Release()
{
    ProjectImpl* p = Proj(this);
    SystemImpl* s = p->system;
    // A unique_lock, because the release may have to wait for the loader and give up the lock
    // meanwhile.
    std::unique_lock<std::mutex> held(s->lock);
    s->ReleaseProject(p, held);
    // p no longer exists here, nor do its groups. Event handles remain, but most of their calls
    // now give kErrInvalidHandle until they are released.
    return kOk;
}

// ---- The system

Result EventSystem::Create(EventSystem** out)
{
    if (!out)
        return kErrInvalidParam;
    if (g_system) {
        *out = nullptr;
        return kErrAlreadyLoaded;  // one system per process: OpenAL's context is global
    }
    // Owned by the caller through the handle and deleted in Release. No device is open until Init.
    auto* s = new SystemImpl;
    s->master.name = "master";
    s->master.system = s;
    g_system = s;
    *out = s;
    return kOk;
}

Result EventSystem::Init(int maxChannels)
{
    SystemImpl* s = Sys(this);
    if (s->device)
        return kErrAlreadyLoaded;
    if (maxChannels < 1 || maxChannels > 4096)
        return kErrInvalidParam;
    s->device = alcOpenDevice(nullptr);
    if (!s->device)
        return kErrInitialization;
    s->context = alcCreateContext(s->device, nullptr);
    // Undoes each step that worked and sets the pointers back to null, so that Init can be tried
    // again.
    if (!s->context || !alcMakeContextCurrent(s->context)) {
        if (s->context)
            alcDestroyContext(s->context);
        alcCloseDevice(s->device);
        s->context = nullptr;
        s->device = nullptr;
        return kErrInitialization;
    }
    // Full volume up to an event's minDistance, then minDistance over the distance: with 2, a
    // sound at 8 plays at 2 / 8 = 0.25. Beyond maxDistance it gets no quieter.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    s->maxChannels = maxChannels;
    s->quit = false;
    // The threads start last, since both make OpenAL calls that need the context.
    s->loader = std::thread([s] { s->LoaderMain(); });
    s->streamer = std::thread([s] { s->StreamMain(); });
    return kOk;
}

Result EventSystem::SetFileSystem(const FileCallbacks& callbacks, int blockAlign)
{
    SystemImpl* s = Sys(this);
    // All four callbacks are required and the alignment must be 1 to 1048576. Groups still queued
    // will load through the new callbacks, as the loader copies them when it takes a group.
    if (!callbacks.open || !callbacks.close || !callbacks.read || !callbacks.seek || blockAlign < 1 ||
        blockAlign > (1 << 20))
        return kErrInvalidParam;
    std::lock_guard<std::mutex> held(s->lock);
    s->callbacks = callbacks;
    s->blockAlign = static_cast<uint32_t>(blockAlign);
    return kOk;
}

Result EventSystem::Load(const char* path, EventProject** out)
{
    SystemImpl* s = Sys(this);
    if (!path || !out)
        return kErrInvalidParam;
    if (!s->device)
        return kErrNotReady;
    // Held for the whole load, so no other thread sees a project half built.
    std::unique_lock<std::mutex> held(s->lock);
    CallbackSource file(s->callbacks, s->blockAlign);
    std::string error;
    const int r = file.Open(path, error);
    if (r == kErrFileNotFound)
        return kErrFileNotFound;  // the caller decides whether that is worth a word
    if (r != kOk) {
        Report("sound project '%s': %s", path, error.c_str());
        return kErrFileBad;
    }
    // Tested before the text is allocated, so a huge file does not take its size in memory.
    if (file.Size() > kMaxProjectBytes) {
        Report("sound project '%s': file too large", path);
        return kErrFileBad;
    }
    std::string text(file.Size(), '\0');
    if (file.Read(text.data(), file.Size()) != file.Size()) {
        Report("sound project '%s': read error", path);
        return kErrFileBad;
    }
    file.Close();
    ProjectDesc desc;
    if (!ParseProject(text.data(), text.size(), desc, error)) {
        Report("sound project '%s': %s", path, error.c_str());
        return kErrFileBad;
    }
    // Full event names begin with the project's name, so two projects of one name would overwrite
    // each other's entries. Nothing has been changed yet when this refuses.
    for (const auto& p : s->projects)
        if (p->name == desc.name) {
            Report("sound project '%s': a project named '%s' is already loaded", path, desc.name.c_str());
            return kErrAlreadyLoaded;
        }
    auto project = std::make_unique<ProjectImpl>();
    project->name = desc.name;
    project->index = s->nextProjectIndex++;
    project->system = s;
    // Listed categories are created even if no event uses them, so that they can be looked up and
    // set beforehand.
    for (const std::string& c : desc.categories)
        s->MakeCategoryPath(c);
    for (ProjectGroupDesc& g : desc.groups) {
        auto group = std::make_unique<GroupImpl>();
        group->name = g.name;
        // The project's address stays the same when its unique_ptr moves into the list below.
        group->project = project.get();
        for (ProjectEventDesc& e : g.events) {
            auto d = std::make_unique<EventDesc>();
            // For a project "music", a group "town" and an event "theme" this gives
            // "music/town/theme".
            d->fullName = desc.name + "/" + g.name + "/" + e.name;
            d->category = e.category.empty() ? &s->master : s->MakeCategoryPath(e.category);
            d->group = group.get();
            // Moves e away, so its name and category have to be read above this line.
            d->info = std::move(e);
            group->events.push_back(d.get());
            project->events.push_back(std::move(d));
        }
        project->groups.push_back(std::move(group));
    }
    for (const auto& d : project->events)
        s->eventsByName[d->fullName] = d.get();
    *out = project.get();
    s->projects.push_back(std::move(project));
    // Reads the events through projects, so it has to follow the push_back.
    s->IndexShortNames();
    return kOk;
}

Result EventSystem::GetEvent(const char* name, Event** out)
{
    SystemImpl* s = Sys(this);
    if (!name || !out)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> held(s->lock);
    EventDesc* found = s->FindDesc(name);
    if (!found)
        return kErrEventNotFound;
    EventDesc& d = *found;
    // A failed group refuses all its events, even those that did load. Otherwise the event is
    // decoded now if it is not loaded yet, so the first request may take a while.
    if (d.group->state == kGroupError || !s->LoadDescNow(d))
        return kErrNotReady;
    InstanceImpl* e = nullptr;
    if (!s->freeInstances.empty()) {
        e = s->freeInstances.back();
        s->freeInstances.pop_back();
    } else {
        // Limits the handles held at once, since released ones are used again before a new one is
        // made.
        if (s->instances.size() >= 65536)
            return kErrNoMemory;
        s->instances.push_back(std::make_unique<InstanceImpl>());
        e = s->instances.back().get();
        e->system = s;
        // Counted once per object, not per use; EventSystem::Release subtracts it again.
        MemAdd(sizeof(InstanceImpl));
    }
    // A pooled object still carries its last user's settings, so all that Start does not set
    // itself is reset here.
    e->inUse = true;
    e->desc = &d;
    e->state = kEventReady;
    e->paused = false;
    e->volume = 1.0f;
    e->pitch = 1.0f;
    e->position = {};
    e->velocity = {};
    e->elapsed = 0;
    e->clockRunning = false;
    *out = e;
    return kOk;
}

Result EventSystem::GetEventInfo(const char* name)
{
    SystemImpl* s = Sys(this);
    if (!name)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> held(s->lock);
    // Only asks whether the name is known; nothing is loaded.
    return s->FindDesc(name) ? kOk : kErrEventNotFound;
}

Result EventSystem::GetCategory(const char* name, EventCategory** out)
{
    SystemImpl* s = Sys(this);
    if (!name || !out)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> held(s->lock);
    // FindCategory looks below its root, so the root is answered here. Other names are single
    // parts, not paths, and the first match in the tree wins.
    if (std::string(name) == "master") {
        *out = &s->master;
        return kOk;
    }
    CategoryImpl* c = s->FindCategory(&s->master, name);
    if (!c)
        return kErrEventNotFound;
    *out = c;
    return kOk;
}

Result EventSystem::Update()
{
    SystemImpl* s = Sys(this);
    std::lock_guard<std::mutex> held(s->lock);
    // Without this regular poll, finished events would keep their voices until someone asked for
    // their state.
    for (auto& e : s->instances)
        if (e->inUse)
            s->Poll(*e);
    return kOk;
}

Result EventSystem::Set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                            const Vector* forward, const Vector* up)
{
    SystemImpl* s = Sys(this);
    if (listener != 0)
        return kErrInvalidParam;
    if (!s->device)
        return kErrNotReady;
    std::lock_guard<std::mutex> held(s->lock);
    if (position) {
        s->listenerPosition = *position;
        alListener3f(AL_POSITION, position->x, position->y, -position->z);
    }
    if (velocity)
        alListener3f(AL_VELOCITY, velocity->x, velocity->y, -velocity->z);
    // OpenAL takes both directions in one call, so one without the other is ignored.
    if (forward && up) {
        const float orientation[6] = {forward->x, forward->y, -forward->z, up->x, up->y, -up->z};
        alListenerfv(AL_ORIENTATION, orientation);
    }
    return kOk;
}

Result EventSystem::Unload()
{
    SystemImpl* s = Sys(this);
    std::unique_lock<std::mutex> held(s->lock);
    // Takes projects from the back until none are left, testing the list again each time because a
    // release may drop the lock while it waits.
    while (!s->projects.empty())
        s->ReleaseProject(s->projects.back().get(), held);
    return kOk;
}

Result EventSystem::Release()
{
    SystemImpl* s = Sys(this);
    Unload();
    {
        std::lock_guard<std::mutex> held(s->lock);
        // Set under the lock, so it cannot fall between the loader's test and its wait, where the
        // wake would be missed and the join would hang.
        s->quit = true;
    }
    s->loaderWake.notify_all();
    // The lock must not be held here, since both threads need it to reach their exit. After the
    // joins nothing else runs on this state.
    if (s->loader.joinable())
        s->loader.join();
    if (s->streamer.joinable())
        s->streamer.join();
    for (auto& e : s->instances) {
        s->StopInstance(*e);
        MemSub(sizeof(InstanceImpl));
    }
    s->instances.clear();
    for (auto& r : s->rawStreams)
        s->StopRawStream(*r);
    s->rawStreams.clear();
    // Stopping the instances and raw streams has returned every source to this list. It has to be
    // emptied while the context is still current.
    if (!s->freeSources.empty())
        alDeleteSources(static_cast<ALsizei>(s->freeSources.size()), s->freeSources.data());
    s->freeSources.clear();
    if (s->context) {
        // A context cannot be destroyed while it is current.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s->context);
    }
    if (s->device)
        alcCloseDevice(s->device);
    // PcmStream objects that outlive the system see null here and do nothing.
    if (g_system == s)
        g_system = nullptr;
    delete s;
    return kOk;
}

int EventSystem::PlayingVoiceCount() const
{
    SystemImpl* s = Sys(this);
    std::lock_guard<std::mutex> held(s->lock);
    int n = 0;
    // Leaves out silent events without a voice, and video streams too. Nothing is polled, so a
    // sound that has just ended counts until the next Update.
    for (auto& e : s->instances)
        if (e->inUse && e->state == kEventPlaying && e->source)
            ++n;
    return n;
}

}  // namespace vk2::plat::sound

// ---- Video sound streams

namespace vk2::plat::sound {

std::unique_ptr<PcmStream> PcmStream::Open(const char* path, bool paused, std::string& error)
{
    SystemImpl* s = g_system;
    if (!s || !s->device) {
        error = "no sound device";
        return nullptr;
    }
    auto r = std::make_unique<RawStream>();
    r->path = path ? path : "";
    {
        // Taken only to read the callbacks, which SetFileSystem may change.
        std::lock_guard<std::mutex> held(s->lock);
        r->file = std::make_unique<CallbackSource>(s->callbacks, s->blockAlign);
    }
    // The headers are read without the lock: the stream thread goes on.
    if (r->file->Open(r->path.c_str(), error) != kOk)
        return nullptr;
    r->decoder = OpenOggDecoder(*r->file, error);
    if (!r->decoder)
        return nullptr;
    // From here r uses shared voices. Returning before this point needs no cleanup, as r has no
    // OpenAL objects yet.
    std::lock_guard<std::mutex> held(s->lock);
    r->source = s->TakeSource();
    if (!r->source) {
        error = "no free voice";
        return nullptr;
    }
    r->id = g_nextRawStreamId.fetch_add(1);
    // 0 is skipped if the counter wraps, so it does not name a stream.
    if (r->id == 0)
        r->id = g_nextRawStreamId.fetch_add(1);
    r->paused = paused;
    r->buffers.resize(kStreamBuffers);
    alGenBuffers(kStreamBuffers, r->buffers.data());
    alSourcei(r->source, AL_LOOPING, AL_FALSE);
    // The source may last have belonged to a 3D event, so position, rolloff, pitch and gain are
    // all set for flat playback.
    alSourcei(r->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(r->source, AL_POSITION, 0, 0, 0);
    alSourcef(r->source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(r->source, AL_PITCH, 1.0f);
    alSourcef(r->source, AL_GAIN, r->gain);
    for (ALuint b : r->buffers)
        if (s->FillRawBuffer(*r, b))
            alSourceQueueBuffers(r->source, 1, &b);
    // A stream opened paused has its buffers filled already, so lifting the pause starts it at
    // once.
    if (!paused)
        alSourcePlay(r->source);
    // Read before the move below leaves r empty.
    const uint32_t id = r->id;
    s->rawStreams.push_back(std::move(r));
    return std::unique_ptr<PcmStream>(new PcmStream(id));
}

PcmStream::~PcmStream()
{
    SystemImpl* s = g_system;
    // After the system's release the stream has already been stopped there.
    if (!s)
        return;
    std::lock_guard<std::mutex> held(s->lock);
    for (auto it = s->rawStreams.begin(); it != s->rawStreams.end(); ++it)
        if ((*it)->id == id_) {
            s->StopRawStream(**it);
            s->rawStreams.erase(it);
            return;
        }
}

void PcmStream::SetGain(float gain)
{
    SystemImpl* s = g_system;
    if (!s)
        return;
    std::lock_guard<std::mutex> held(s->lock);
    RawStream* r = s->FindRawStream(id_);
    if (!r || !r->source)
        return;
    // NaN and infinity become silence and negative values become 0. There is no upper limit, so
    // 2.0 asks for more than the recorded level.
    r->gain = std::isfinite(gain) ? std::max(gain, 0.0f) : 0.0f;
    alSourcef(r->source, AL_GAIN, r->gain);
}

void PcmStream::SetPaused(bool paused)
{
    SystemImpl* s = g_system;
    if (!s)
        return;
    std::lock_guard<std::mutex> held(s->lock);
    RawStream* r = s->FindRawStream(id_);
    // Repeating the current setting does nothing, so a playing source is not disturbed.
    if (!r || !r->source || r->paused == paused)
        return;
    r->paused = paused;
    if (paused)
        alSourcePause(r->source);
    else
        s->ServiceRawStream(*r);  // plays what is queued
}

bool PcmStream::Finished() const
{
    SystemImpl* s = g_system;
    if (!s)
        return true;
    std::lock_guard<std::mutex> held(s->lock);
    const RawStream* r = s->FindRawStream(id_);
    // A stream that no longer exists counts as finished, so a caller waiting for the end does not
    // wait forever. A paused one does not finish, because ServiceRawStream marks the end only
    // while it is running.
    return !r || r->done;
}

}  // namespace vk2::plat::sound
