#include "game/font_hooks.h"

#include "game/shell_hooks.h"
#include "ui/fonts/font_manager.h"
#include "ui/locale/vk2_locale.h"

namespace vk2 {
namespace {

// Locale scripts, the language of cl_lastLanguage, then the font manager
// over "fonts/fontpatterns.ptr" and the "fonts" directory.
bool InitFonts() {
    Vk2Locale::Init();
    Vk2Locale::SelectStartupLanguage();
    return StartFontManager();
}

void ShutdownFonts() { StopFontManager(); }

}  // namespace

void InstallFontHooks() {
    ShellHooks().initFonts = InitFonts;
    ShellHooks().shutdownFonts = ShutdownFonts;
}

}  // namespace vk2
