#pragma once
// The frame's rendering: PrepareFrame records the frame on the main thread
// at the end of the update; RenderFrame runs on a worker while the main
// thread updates the next frame, executes what was recorded, runs the
// screenshot machine and presents.
#include "core/math/matrix44.h"

namespace vk2 {

class GameApp;

void PrepareFrame(GameApp& game);
void RenderFrame(GameApp& game);
void DrawDebugOverlays(GameApp& game);
// The frame while the logo slides play, all on the main thread: the slides
// advance and draw over black with the overlays and the console, and the
// show's end is posted.
void RenderLogoFrame(GameApp& game, float frameTime);
// The frame while a video plays, all on the main thread: when the decoder
// has a new frame it is drawn with the overlays and the console.
void RenderVideoFrame(GameApp& game, float frameTime);
void ApplyCameraShake(GameApp& game, float gameDelta);
void ScreenshotStep(GameApp& game);
// The main thread's part of the screenshot machine (PrepareFrame, device
// ready): the texture pool belongs to the main thread, so the texture this
// frame's step needs is made here and the one the step finished with is
// released here.
void PrepareScreenshotTextures(GameApp& game);

// The crop that maps the tile rectangle (left, top, right, bottom in
// device coordinates) onto the whole screen, multiplied into a projection.
Matrix44 ScreenshotCropMatrix(const float tile[4]);

// The tile rectangle of tile k of an n x n shot with margin m.
void ScreenshotTileRect(int k, int n, int margin, int width, int height, float out[4]);

// Utility operations.
Matrix44 RotationZ(float angle);
float SignedAngle2D(float ax, float ay, float bx, float by);

}  // namespace vk2
