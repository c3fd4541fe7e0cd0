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
void ApplyCameraShake(GameApp& game, float gameDelta);
void ScreenshotStep(GameApp& game);

// The tile rectangle of tile k of an n x n shot with margin m.
void ScreenshotTileRect(int k, int n, int margin, int width, int height, float out[4]);

// Utility operations.
Matrix44 RotationZ(float angle);
float SignedAngle2D(float ax, float ay, float bx, float by);

}  // namespace vk2
