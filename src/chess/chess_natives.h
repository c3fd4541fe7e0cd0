#pragma once
// The 35 Chess_ natives through which the game scripts play chess.
namespace vk2 {

class ScriptServer;

constexpr int kChessNativeCount = 35;

// Registers the natives; a name already registered is kept as it is.
void RegisterChessNatives(ScriptServer& server);

}  // namespace vk2
