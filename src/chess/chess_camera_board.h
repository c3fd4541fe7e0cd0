#pragma once
// The chess board as the camera manager sees it: the board controller's
// camera, its activation and leave, its per-frame update from the mouse and
// its cursor flag.
#include "app/cameras/camera_world.h"

namespace vk2 {

class ChessBoardController;

class ChessCameraBoard : public CameraBoard {
public:
    explicit ChessCameraBoard(ChessBoardController* controller) : m_controller(controller) {}

    rend::Camera* GetCamera() override;
    void Activate() override;
    // The controller drops its selection and hides its own cursor; nothing
    // is left for the caller to hide.
    bool Leave() override;
    void Update(float mouseDx, float mouseDy) override;
    bool CursorShown() const override;

private:
    ChessBoardController* m_controller;
};

}  // namespace vk2
