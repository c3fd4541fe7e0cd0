#pragma once
// Records the active camera's path while the user plays and writes it as a
// camera file that the animated camera replays: a sample every 1/30 s on
// the tick broadcast (one per tick while the recorder is behind), in blocks
// of 500, written at Stop as one camera record of type 3.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/cameras/animated_camera.h"
#include "core/kernel/message_bus.h"
#include "core/text/fixed_string.h"

namespace vk2 {

class CameraRecorder : public BusListener {
public:
    static constexpr int kBlockSamples = 500;

    // Joins the message bus (and hears the tick) when there is one.
    CameraRecorder();
    ~CameraRecorder() override;
    CameraRecorder(const CameraRecorder&) = delete;
    CameraRecorder& operator=(const CameraRecorder&) = delete;

    void OnMessage(const BusMessage& message) override;

    // Starts recording the active camera into fileName + ".cam"; nothing
    // without an active camera. A recording in progress is discarded.
    void Start(const char* fileName);
    // Writes the file (nothing before the first sample) and frees the blocks.
    void Stop();

    bool IsRecording() const { return recording != 0; }
    int BlockCount() const { return static_cast<int>(m_blocks.size()); }
    int SamplesInNewestBlock() const { return m_newestCount; }

    int listenerSlot = -1;
    FixedString<251> fileName;
    uint8_t header[kCameraRecordHeaderBytes] = {};
    float interval = 0.1f;
    uint8_t recording = 0;
    float startTime = 0.0f;
    float lastSampleTime = 0.0f;

private:
    struct Block {
        CameraKey position[kBlockSamples];
        CameraKey target[kBlockSamples];
        CameraKey up[kBlockSamples];
    };
    void TakeSample(float now);
    void FreeBlocks();

    // Oldest first.
    std::vector<std::unique_ptr<Block>> m_blocks;
    int m_newestCount = kBlockSamples;
};

}  // namespace vk2
