#pragma once
// The debug text's fonts over the font manager.
namespace vk2 {

// Registers the font manager as the debug text's font source (start-up,
// before DebugText::Init); Uninstall takes it back.
void InstallDebugFontSource();
void UninstallDebugFontSource();

}  // namespace vk2
