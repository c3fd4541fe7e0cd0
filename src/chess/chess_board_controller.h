#pragma once
// The board controller: turns the player's camera input on the chess board
// into movement of the board camera (speeds with inertia, zoom presets from
// the scripts, the switch between the base and the top view, the turn to the
// side on turn in a two-player game on one machine), follows the selected
// square, picks squares under the cursor and moves the scripts' selection
// with the left stick.
#include <cstdint>

#include "chess/chess_camera.h"
#include "core/math/plane.h"
#include "platform/input/gamepads.h"

namespace vk2 {

class CVar;

// Whether controller 0 or 1 may act: not two-headed, controller 0 always;
// two-headed, by sv_splitScreenControllerMode and whether the side on turn is
// the main side.
bool ChessControllerMayAct(int controller, bool twoHeaded, bool sideOnTurnIsMain, int32_t splitScreenMode);

struct ChessCameraView {
    float distance = 0.0f;
    float horizontal = 0.0f;
    float vertical = 0.0f;
};

struct ChessPick {
    int row = -1;
    int column = -1;
};

class ChessBoardController {
public:
    static constexpr int kMaxPresets = 5;
    static constexpr const char* kSelectionEntity = "Selection_Current";

    ChessBoardController();
    ~ChessBoardController();
    ChessBoardController(const ChessBoardController&) = delete;
    ChessBoardController& operator=(const ChessBoardController&) = delete;

    void LoadZoomPresets();
    void Activate(bool on);
    void Update(float mouseDx, float mouseDy);
    void SetViewMode(int32_t mode, bool instant);
    void ZoomStep(int32_t direction, bool press, bool instant);
    void ZoomToPreset(int32_t index);
    void SetZoomPreset(int32_t index);
    void SetZoomMode(int32_t mode);
    bool IsAutoRotating() const;

    // Input and picking.
    ChessPick Pick() const;
    bool HasPickedSquare() const;
    void MouseInput(float dx, float dy);
    void KeyboardInput();
    void ReadGameSides();
    void GamepadInput();
    // Steps 3 to 7 of the game-pad input on one pad's state.
    void ApplyPadState(const plat::GamepadState& pad);
    void SelectionMove(float x, float y);
    bool IsPrimaryControllerTurn() const;
    bool IsSecondaryControllerTurn() const;

    ChessCameraView& CurrentSavedView() { return savedViews[twoHeaded ? currentSide : 0]; }
    bool AtLastPreset() const { return zoomMode == 1 && presetCount > 0 && currentPreset == presetCount - 1; }

    BoundingBox pickBoxes[9][9];
    ChessCamera* camera = nullptr;
    bool followed = false;  // following the entity "Selection_Current"
    int32_t presetCount = 0;
    float presets[kMaxPresets] = {};
    uint32_t moveKeys = 0;
    uint32_t zoomKeys = 0;
    int32_t inputMode = 0;
    int32_t zoomMode = 1;
    int32_t currentPreset = 0;
    bool autoZoomActive = false;
    float autoZoomFrom = 0.0f, autoZoomTo = 0.0f, autoZoomT = 0.0f;
    float wheelVelocity = 0.0f;
    float keySpeed = 0.0f, keyHoldTime = 0.0f;
    int32_t viewMode = 0;
    ChessCameraView savedViews[2];
    bool transitionActive = false;
    float transitionT = 0.0f;
    ChessCameraView sideChangeStart;
    bool sideChangeActive = false;
    float sideChangeT = 0.0f;
    bool padMovePressed = false;
    bool padZoomLatch = false;
    float zoomSpeed = 0.0f, horizontalSpeed = 0.0f, verticalSpeed = 0.0f;
    bool twoHeaded = false;
    bool sidesDiffer = false;
    int32_t mainSide = 0;
    int32_t currentSide = 0;
    // Free look: whether the pointer has moved since the button went down.
    // The first movement of a drag only sets where the drag starts: it may
    // be a jump from a cursor position the window did not know (the pointer
    // entered the window, or had not moved since the start), and turning by
    // it would throw the camera to the end of its range.
    bool freeLookMoved = false;

    // Moves the selection to the square under the pointer (if any).
    void HoverPick();

private:
    ChessCameraView CameraView() const;
    void SetCameraView(const ChessCameraView& view);
    void FollowSelection();
    void ShowCursor(bool show);
    void AutoZoomStep(float dt);
    void TransitionStep(float dt);
    void AutoRotateStep(float dt);
    void SideChangeStep(float dt);
    void CallModeSky(int32_t mode);
};

// The controller that the console variables' change callbacks reach (the
// application's), null when there is none.
extern ChessBoardController* g_chessBoardController;

// Change callbacks of cc_autorotate and cc_zoomMode.
bool OnBoardAutorotateChanged(CVar* variable, uint32_t userData);
bool OnBoardZoomModeChanged(CVar* variable, uint32_t userData);

}  // namespace vk2
