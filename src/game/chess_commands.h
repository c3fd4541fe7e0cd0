#pragma once
// The console commands that play chess on the board: the selection and move
// commands call the game scripts' tables `control` and `demo`, the camera
// commands steer the application's board controller. In a game of two people
// on one machine the controller number a binding passes decides whose input
// it is, and a command is refused when it is not that controller's turn.

namespace vk2 {

class CommandArgs;

// Registers the commands; called once at start-up before the configuration
// files run, so that their bind lines can name them.
void RegisterChessCommands();

// The shared turn check: false (after logging the argument error when the
// command has no single argument) when the controller named by the command's
// argument may not act now.
bool CheckChessControllerTurn(const CommandArgs& args);

}  // namespace vk2
