#pragma once
// The start-up and shutdown steps of the locale and the fonts.
namespace vk2 {
void InstallFontHooks();
}
