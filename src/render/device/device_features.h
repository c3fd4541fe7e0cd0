#pragma once
// What the graphics adapter is and what it can do, the rule file
// "GameData/DevicesFeatures.dat" that can mark adapters or drivers as
// unsupported, cap their shader versions and choose a default quality, the
// quality console variables set from that level, and "DeviceCaps.log" with
// the acceptance of the adapter.
#include <cstdint>

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

struct DeviceIdentity {
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint16_t product = 0, version = 0, subversion = 0, build = 0;
};

// Anti-aliasing mode bits.
enum AntialiasingModeBits : uint32_t {
    kAa2xMsaa = 1u << 0,
    kAa4xMsaa = 1u << 1,
    kAa6xMsaa = 1u << 2,
    kAa8xCsaa = 1u << 3,
    kAa16xCsaa = 1u << 4,
    kAa8xMsaa = 1u << 5,
    kAa16xMsaa = 1u << 6,
};

struct DeviceFeatures {
    uint8_t unsupported = 0;
    uint8_t vs11 = 0, vs20 = 0, vs30 = 0;
    uint32_t vsVersion = 0;  // 11, 20, 30 or 0
    uint8_t ps11 = 0, ps14 = 0, ps20 = 0, ps2a = 0, ps2b = 0, ps30 = 0;
    uint32_t psVersion = 0;  // 11, 14, 20, 21, 22, 30 or 0
    uint32_t defaultQuality = 0;  // 0: none given, else 1..3
    uint8_t conditionalNonPow2 = 0;
    uint32_t maxAnisotropy = 0;
    uint32_t windowedAaModes = 0;
    uint32_t fullscreenAaModes = 0;
};

// The record of the device in use (read by the texture loader, the start-up
// resolution choice and the script natives).
DeviceFeatures& GetDeviceFeatures();
DeviceIdentity& GetDeviceIdentity();

// Detection, the rule file and the console variables.
void ApplyDeviceFeatures();
// Fills identity and record from the GPU system, before any rule applies.
void DetectDeviceFeatures(DeviceIdentity* identity, DeviceFeatures* features);
// The rule-file interpreter; false when a malformed rule ended the parse.
bool ParseDevicesFeatures(Lexan& lexer, const DeviceIdentity& identity, DeviceFeatures& features);
// Steps 5-9: r_vendor, versions, profiles and the quality level's variables.
void ApplyFeatureSettings(const DeviceIdentity& identity, DeviceFeatures& features);

// Writes "DeviceCaps.log" and returns whether the adapter is accepted.
bool WriteDeviceCapsLog();
// Folder of "DeviceCaps.log" (default: the user folder); null restores it.
void SetDeviceCapsLogFolder(const char* folder);

}  // namespace vk2::rend
