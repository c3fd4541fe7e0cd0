#pragma once
// A GPU backend that draws nothing and writes down every call with its
// arguments, in call order (all but the read-only getters GetRenderState,
// GetViewport and GetDesc), for unit tests and tools that need the render
// code without a GPU. Buffers, textures and surfaces have real memory, so
// locks, read-backs and GetRenderTargetData behave; draws and clears only
// log. The adapter it reports (identity, caps, quality levels per sample
// count, refused formats, display modes) is configurable, and any call can
// be told to fail.
//
// Log lines look like the calls: "Clear(1, 0xFF000000, 1, 0)",
// "SetRenderState(CULLMODE, 3)", "DrawIndexedPrimitive(TRIANGLELIST, 0, 0, 4, 0, 2)";
// handles print as "#n"; a create that succeeds ends in " -> #n" and a
// failed call in " = 0x<result>". The device writes into its system's log,
// so it is destroyed before the system.
#include <string>
#include <vector>

#include "platform/gpu/gpu_device.h"

namespace vk2::plat {

struct RecordingGpuConfig {
    RecordingGpuConfig();
    GpuAdapterIdentifier identity;
    GpuCaps caps;
    // Quality levels reported for 2..16 samples (index = sample count);
    // 0 means the count is not supported. Index 0 and 1 are ignored.
    uint32_t qualityLevels[17] = {};
    // Formats that CheckDeviceFormat and every create refuse (NOTAVAILABLE).
    std::vector<uint32_t> refusedFormats;
    std::vector<GpuDisplayMode> displayModes;
    // Log device calls only (not the adapter queries).
    bool logAdapterCalls = true;
};

class RecordingGpuDevice;

class RecordingGpuSystem : public GpuSystem {
public:
    explicit RecordingGpuSystem(const RecordingGpuConfig& config = RecordingGpuConfig());
    ~RecordingGpuSystem() override;

    GpuResult GetAdapterIdentifier(GpuAdapterIdentifier* out) override;
    GpuResult GetDeviceCaps(GpuCaps* out) override;
    GpuResult CheckDeviceMultiSampleType(uint32_t format, bool windowed, uint32_t samples,
                                         uint32_t* qualityLevels) override;
    GpuResult CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t resourceType,
                                uint32_t format) override;
    uint32_t GetAdapterModeCount(uint32_t format) override;
    GpuResult EnumAdapterModes(uint32_t format, uint32_t index, GpuDisplayMode* out) override;
    GpuResult CreateDevice(uint32_t behaviourFlags, const GpuPresentParams& params,
                           std::unique_ptr<GpuDevice>* out) override;

    RecordingGpuConfig& Config() { return m_config; }

    // --- the log --------------------------------------------------------------
    const std::vector<std::string>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    // Number of lines that start with the prefix.
    size_t CountCalls(const char* prefix) const;
    // Index of the first line at or after `from` that starts with the prefix, or -1.
    int FindCall(const char* prefix, size_t from = 0) const;
    // The log as one text, one call per line (for failure messages).
    std::string CallText() const;

    // --- failure injection ---------------------------------------------------
    // The next `times` calls of that name (e.g. "Reset", "CreateVertexBuffer")
    // fail with the result and do nothing else.
    void FailNext(const char* call, GpuResult result, int times = 1);
    // The device made by the last CreateDevice (null once destroyed).
    RecordingGpuDevice* Device() const { return m_device; }

    // Internal: used by the device.
    void Log(std::string line);
    bool TakeFailure(const char* call, GpuResult* result);
    void DeviceGone(RecordingGpuDevice* device);
    bool IsRefused(uint32_t format) const;

private:
    struct Failure {
        std::string call;
        GpuResult result;
        int times;
    };
    RecordingGpuConfig m_config;
    std::vector<std::string> m_calls;
    std::vector<Failure> m_failures;
    RecordingGpuDevice* m_device = nullptr;
};

// The device's own view for tests.
class RecordingGpuDevice : public GpuDevice {
public:
    virtual const GpuGammaRamp* LastGammaRamp() const = 0;
    virtual uint32_t RenderStateValue(uint32_t state) const = 0;
    virtual const GpuPresentParams& PresentParams() const = 0;
    virtual uint32_t LiveObjectCount() const = 0;
    virtual bool InScene() const = 0;
};

}  // namespace vk2::plat
