/*
 * Samples the active camera on the tick and writes the samples out as one camera record. Start
 * fills the record header from the camera as it stands and sets both clocks; each tick message
 * then lets OnMessage store at most one key per track with its time in seconds since the start.
 * Stop turns those times into fractions of the whole duration, writes header and tracks through a
 * chunk writer and frees the blocks. The destructor frees them without writing, so a recording
 * that is not stopped leaves no file.
 */
#include "app/cameras/camera_recorder.h"

#include <cstring>

#include "core/files/chunk_file.h"
#include "core/files/file_server.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "render/camera/active_camera.h"

namespace vk2 {

namespace {

float EngineTime() { return GetKernelClock().now; }

void PutU32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }
void PutFloat(uint8_t* at, float v) { std::memcpy(at, &v, 4); }
void PutVec3(uint8_t* at, const Vec3& v) {
    const float f[3] = {v.x, v.y, v.z};
    std::memcpy(at, f, 12);
}

}  // namespace

CameraRecorder::CameraRecorder() {
    if (MessageBus* bus = GetMessageBus()) {
        listenerSlot = bus->AddListener(this);
        if (listenerSlot >= 0) bus->EnableListener(listenerSlot, true);
    }
}

CameraRecorder::~CameraRecorder() {
    if (MessageBus* bus = GetMessageBus(); bus && listenerSlot >= 0) bus->RemoveListener(listenerSlot);
    FreeBlocks();
}

void CameraRecorder::FreeBlocks() {
    m_blocks.clear();
    // With no blocks the newest one counts as full, so the next TakeSample allocates a block
    // before it calls back() on the list.
    m_newestCount = kBlockSamples;
}

void CameraRecorder::Start(const char* name) {
    rend::Camera* camera = rend::GetActiveCamera();
    if (!camera) return;
    // Blocks of an earlier recording that was never stopped are not carried over.
    FreeBlocks();
    fileName.Assign(name ? name : "");
    interval = 1.0f / 30.0f;
    std::memset(header, 0, sizeof(header));
    PathString base = PathGetBaseName(PathString(fileName.CStr()));
    // At most 31 bytes are copied into the cleared header, so a longer name is cut and a zero byte
    // still follows it.
    std::memcpy(header, base.CStr(), base.Length() < 31 ? base.Length() : 31);
    PutVec3(header + 36, camera->position);
    PutVec3(header + 48, camera->target);
    PutVec3(header + 60, camera->up);
    PutFloat(header + 72, camera->fov);
    PutFloat(header + 76, camera->aspect);
    startTime = lastSampleTime = EngineTime();
    recording = 1;
}

void CameraRecorder::OnMessage(const BusMessage& message) {
    if (message.id != kMsgTick || !recording) return;
    const float now = EngineTime();
    if (now - lastSampleTime >= interval) {
        TakeSample(now);
        // Advancing by the interval and not to now keeps the average rate after a late tick. With
        // 50 ms ticks the first sample leaves lastSampleTime at 33 ms, and the lag is worked off
        // one sample per tick.
        lastSampleTime += interval;
    }
}

void CameraRecorder::TakeSample(float now) {
    rend::Camera* camera = rend::GetActiveCamera();
    if (!camera) return;
    if (m_newestCount >= kBlockSamples) {
        m_blocks.push_back(std::make_unique<Block>());
        m_newestCount = 0;
    }
    Block& block = *m_blocks.back();
    const float t = now - startTime;
    const int i = m_newestCount++;
    block.position[i] = {t, camera->position.x, camera->position.y, camera->position.z};
    block.target[i] = {t, camera->target.x, camera->target.y, camera->target.z};
    block.up[i] = {t, camera->up.x, camera->up.y, camera->up.z};
}

void CameraRecorder::Stop() {
    recording = 0;
    if (m_blocks.empty()) return;
    // Every block but the newest is full: three blocks with 120 samples in the last give 2 * 500 +
    // 120 = 1120 keys per track.
    const uint32_t total = uint32_t(m_blocks.size() - 1) * kBlockSamples + uint32_t(m_newestCount);
    const float duration = EngineTime() - startTime;
    PutU32(header + 80, total);
    PutU32(header + 84, total);
    PutU32(header + 88, total);
    PutU32(header + 92, 0);
    PutFloat(header + 32, duration);
    // Key times become fractions of the duration, the unit in which the animated camera evaluates
    // its tracks.
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const int n = b + 1 == m_blocks.size() ? m_newestCount : kBlockSamples;
        for (int i = 0; i < n; ++i)
            for (CameraKey* key : {&m_blocks[b]->position[i], &m_blocks[b]->target[i], &m_blocks[b]->up[i]})
                key->time /= duration;
    }

    ChunkFileWriter writer;
    const int entry = writer.AddChunk(kCameraChunkType);
    writer.AddData(entry, sizeof(header), header);
    // A key is four floats, so 1120 keys make a block of 17920 bytes, announced by its size word.
    const uint32_t blockBytes = total * 16;
    for (int track = 0; track < 3; ++track) {
        writer.AddData(entry, 4, &blockBytes);
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const int n = b + 1 == m_blocks.size() ? m_newestCount : kBlockSamples;
            const Block& block = *m_blocks[b];
            const CameraKey* keys = track == 0 ? block.position : track == 1 ? block.target : block.up;
            writer.AddData(entry, uint32_t(n) * 16, keys);
        }
    }
    // The field-of-view track is an empty block; the value taken at Start stays in the header.
    const uint32_t noFovKeys = 0;
    writer.AddData(entry, 4, &noFovKeys);

    PathString name(fileName.CStr());
    name.Append(".cam");
    PathString diskPath;
    FileServer::GetFullPath(name.CStr(), diskPath);
    const bool saved = writer.Save(diskPath.CStr()) == 0;
    FreeBlocks();
    if (saved)
        ConsolePrintf("^2Camera recording complete to %s", name.CStr());
    else
        VK2_ERROR("CameraRecorder::Stop: cannot write camera file '%s'", name.CStr());
}

}  // namespace vk2
