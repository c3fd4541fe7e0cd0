#pragma once
// The debug remote console: a developer tool sends short UDP datagrams to
// the running game and gets console output back. It runs console lines and
// script text, sets variables, completes names, answers a ping and the
// count of frames run ("frames N"), mirrors the log and fetches a
// screenshot. Since a request runs anything, the socket
// is bound to the loopback address and answers loopback senders only,
// unless net_debugServerLan opens the local network; it is opened only with
// "-dev" or when net_debugServer is set. Polled once a frame on the main
// thread; only the screenshot capture comes from the render worker, and
// log lines from any thread.
#include <cstdint>
#include <string>

namespace vk2::rend {
struct Texture;
}

namespace vk2::net {

// Starts the server side: adds the remote-output log sink and, when asked
// (developer mode or net_debugServer), opens the socket on
// net_debugServerPort. Returns whether the server side started.
bool InitDebugServer(bool devMode);
void ShutdownDebugServer();
// Serves the waiting datagrams up to a budget a call (plus a running
// screenshot transfer); each sender is served a burst, then a few requests
// a second, so that a flood from one sender does not starve the others.
void HandleDbgRequests();
bool IsDebugServerOpen();
// The bound port (0 when closed).
int DebugServerPort();

// Handles one request datagram from a sender (address in host order);
// replies go out through the socket. Exposed for the frame and for tests.
void HandleDatagram(uint32_t senderAddress, uint16_t senderPort, const char* data, int size);

// The screenshot for the client that asked ("screenshot"). The frame
// renderer captures on the render worker; the frame announces and sends it
// on the main thread, so the image is handed over under a lock.
// True from the capture until the last chunk went out or the client was
// given up on.
bool IsScreenshotTransferRunning();
// How long a transfer waits for the client's next request (2000 ms), and
// how long one frame serves it before the frame goes on (1000 ms; the
// transfer then continues with the client's next requests).
void SetScreenshotTransferWait(int milliseconds);
void SetScreenshotTransferSlice(int milliseconds);
// Takes the rows of 4-byte pixels (first three bytes of each kept) as the
// image, unless a transfer runs. Any thread.
void StartScreenshotTransfer(const uint8_t* bgraRows, int width, int height, int pitch);
// Reads the captured texture's pixels and starts the transfer; nothing
// while one runs. False, logged "cannot lock texture surface", when the
// pixels cannot be read. Called by the frame renderer, on the thread that
// owns the render device.
bool CaptureScreenshotForRemote(const rend::Texture* texture);

}  // namespace vk2::net
