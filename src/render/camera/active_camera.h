#pragma once
// The published active camera: the camera the render set-up, sound and
// scripts read. The camera manager publishes it (both globals name the same
// camera after a mode is applied); null until it does. A second view
// camera serves the other player's view in split screen.
namespace vk2::rend {

class Camera;

Camera* GetActiveCamera();
// The camera the frame renders through (the same as the active one once a
// mode is applied).
Camera* GetViewCamera();
// Sets both globals.
void PublishActiveCamera(Camera* camera);
Camera* GetSecondViewCamera();
void PublishSecondViewCamera(Camera* camera);

}  // namespace vk2::rend
