#pragma once
// Loading screens: while a level, a saved game or model packs load, the
// main loop does not run; every long step calls the loading callback, which
// draws a loading frame at most every 0.03 s. Two callbacks exist: a small
// rotating icon drawn straight with the render system, and a loading
// screen the UI scripts draw. The waits for the asynchronous file reads
// that end a load live here too.

namespace vk2 {

// The phases a loading callback receives.
enum LoadingPhase : int {
    kLoadingBegin = 0,
    kLoadingEnd = 1,
    kLoadingProgress = 2,
};

using LoadingCallbackFn = void (*)(int phase);

// The current callback (never null: the empty function when idle).
LoadingCallbackFn GetLoadingCallback();
// Calls the current callback.
void LoadingCallback(int phase);
// Ends the current callback (1), stores the new one and begins it (0).
void SwitchLoadingCallback(LoadingCallbackFn callback);
// Set while a callback is between its begin and its end.
bool IsLoadingScreenUp();

void LoadingIcon(int phase);
void LoadingScreenUi(int phase);
void EmptyLoadingCallback(int phase);

void BeginLoadingScreen();
void StartLoadingIcon();
void FinishLoading();
void WaitAsyncLoading();

// Geometry of the icon: half size of the squares and their centre.
void LoadingIconLayout(int screenWidth, int screenHeight, float* halfSize, float* centreX, float* centreY);
// A load's stage begins: its progress is at least `from`, and reaches `to`
// as the reads queued from now on are done. The level loads mark the
// scene, the level's logic and the last reads.
void NoteLoadingStage(float from, float to);
// The interface loading screen's progress, 0 to 1 (1 once a load ended):
// the stages passed and the share of their asynchronous reads done. The UI scripts hear it
// as UI:LoadingScreen(shown, progress) at the screen's begin, each frame
// it draws and its end.
float LoadingProgress();
// Frames drawn by the loading callbacks (tests).
int LoadingFramesDrawn();
// Milliseconds between checks of the asynchronous reads (33).
void SetLoadingWaitSleep(int milliseconds);

}  // namespace vk2
