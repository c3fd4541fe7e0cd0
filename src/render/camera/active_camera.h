#pragma once
// The published active camera: the camera through which the frame is
// rendered, set by the camera manager and read by the scene, the sound
// lists and the console commands. Null while no camera is active.
namespace vk2::rend {

class Camera;

Camera* GetActiveCamera();
void SetActiveCamera(Camera* camera);

}  // namespace vk2::rend
