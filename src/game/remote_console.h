#pragma once
// The debug remote console: a developer tool sends short UDP datagrams to
// the running game and gets console output back. It runs console lines and
// script text, sets variables, completes names, answers a ping, mirrors the
// log and fetches a screenshot. Since a request runs anything, the socket
// is bound to the loopback address and answers loopback senders only,
// unless net_debugServerLan opens the local network; it is opened only with
// "-dev" or when net_debugServer is set. Main thread only: polled once a
// frame.
#include <cstdint>
#include <string>

namespace vk2::net {

// Starts the server side: adds the remote-output log sink and, when asked
// (developer mode or net_debugServer), opens the socket on
// net_debugServerPort. Returns whether the server side started.
bool InitDebugServer(bool devMode);
void ShutdownDebugServer();
// Serves at most one datagram a call (plus a running screenshot transfer).
void HandleDbgRequests();
bool IsDebugServerOpen();
// The bound port (0 when closed).
int DebugServerPort();

// Handles one request datagram from a sender (address in host order);
// replies go out through the socket. Exposed for the frame and for tests.
void HandleDatagram(uint32_t senderAddress, uint16_t senderPort, const char* data, int size);

// The screenshot capture of the frame renderer: the packed rows of an
// image for the client that asked ("screenshot").
bool IsScreenshotTransferRunning();
// How long a transfer waits for the client's next request (2000 ms).
void SetScreenshotTransferWait(int milliseconds);
void StartScreenshotTransfer(const uint8_t* bgraRows, int width, int height, int pitch);

}  // namespace vk2::net
