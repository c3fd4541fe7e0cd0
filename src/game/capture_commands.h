#pragma once
// Capture requests and slideshows. A screenshot command only fills the
// application's capture request; the frame renderer takes the picture over
// the following frames. Each request first waits for the frame's render
// job, which reads the request while it runs.
#include <cstdint>

namespace vk2 {

class GameApp;

// Every capture's files go into the user folder's "Screenshots" (a name
// with folders into folders of it, made when missing). A capture asked for
// while another runs waits for it (up to 16 wait).
// A plain or tiled screenshot (kind 2). "LAN" in any case is the remote
// console's capture and is stored as "LAN". False (an error naming the
// command, nothing requested) for a name that leaves its folder or does not
// fit the request.
bool RequestScreenshot(GameApp& game, bool hideOverlays, const char* name, int32_t tiles,
                       const char* command = "g_screenshot");
// A screenshot of that size (kind 7); refused for a size of 0 or past the
// device's largest texture.
bool RequestFixedSizeScreenshot(GameApp& game, const char* name, int32_t width, int32_t height,
                                const char* command = "g_gameshot");

// A cube-map screenshot (kind 5): "<name>.dds", the six faces of the
// scene's reflection cubemap seen from the camera. The same name check as
// the others.
bool RequestCubeScreenshot(GameApp& game, const char* name, const char* command = "g_cubeScreenshot");

// The model preview views (kind 16): eight "<name>_d_+x.tga" ...
// "<name>_b_-z.tga" round the "modelPreview" entity; only without a level
// (false otherwise, nothing requested).
bool RequestModelPreviewShots(GameApp& game, const char* name, const char* command = "g_allaroundshot");

// Main thread, before a frame's capture work: the next waiting capture
// starts once none runs.
void StartQueuedScreenshot(GameApp& game);

// Refused (false) while a slideshow runs. Otherwise the show is reset and
// loaded with its kind; on success the console closes, the show starts and
// the control mode follows. The result of the load.
bool StartSlideshow(GameApp& game, const char* script, int32_t kind, bool flag);
// At start-up: the logo slides unless cl_skipStartupLogos or -skiplogos;
// when they do not start, {50008, 0, 1} is posted so that the game starts.
void StartLogoSlides(GameApp& game);

}  // namespace vk2
