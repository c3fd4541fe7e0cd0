#include "game/remote_console.h"

namespace vk2::net {

bool InitDebugServer(bool) { return false; }
void ShutdownDebugServer() {}
void HandleDbgRequests() {}
bool IsDebugServerOpen() { return false; }
int DebugServerPort() { return 0; }
void HandleDatagram(uint32_t, uint16_t, const char*, int) {}
bool IsScreenshotTransferRunning() { return false; }
void StartScreenshotTransfer(const uint8_t*, int, int, int) {}

}  // namespace vk2::net
