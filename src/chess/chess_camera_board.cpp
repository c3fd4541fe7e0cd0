/*
 * Forwards the camera manager's calls to the board controller; with a null controller there is no
 * camera, the cursor counts as hidden, and activation, leaving and updates do nothing.
 */
#include "chess/chess_camera_board.h"

#include "chess/chess_board_controller.h"

namespace vk2 {

rend::Camera* ChessCameraBoard::GetCamera() { return m_controller ? m_controller->camera : nullptr; }

void ChessCameraBoard::Activate()
{
    if (m_controller)
        m_controller->Activate(true);
}

bool ChessCameraBoard::Leave()
{
    if (m_controller)
        m_controller->Activate(false);
    return false;
}

void ChessCameraBoard::Update(float mouseDx, float mouseDy)
{
    if (m_controller)
        m_controller->Update(mouseDx, mouseDy);
}

bool ChessCameraBoard::CursorShown() const { return m_controller && m_controller->inputMode == 1; }

}  // namespace vk2
