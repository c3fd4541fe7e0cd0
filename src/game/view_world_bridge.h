#pragma once
// The entities as the shell's cameras see them (the ViewWorld of the app
// library): names, placements and bones of the entity container's
// entities. Installed by GameApp::Init once the game logic exists, removed
// at its shutdown; what it does not answer stays the empty world's "none".
namespace vk2 {

void InstallEntityViewWorld();
void RemoveEntityViewWorld();

}  // namespace vk2
