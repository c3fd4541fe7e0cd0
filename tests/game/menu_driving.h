#pragma once
// Driving the running game from the tick as a player would: keys and pad
// buttons pressed and released, waits counted in frames, and the menus'
// windows and state read from their scripts.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/input/key_names.h"
#include "chess/virtual_pad.h"
#include "game/main_window.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "ui/manager/ui_manager.h"
#include "ui/window/wnd.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {

// A key (a virtual key code) pressed and released, as the main window's
// events.
inline void Key(int vk)
{
    plat::PushKeyEvent(GetMainWindow()->Native(), vk, true);
    plat::PushKeyEvent(GetMainWindow()->Native(), vk, false);
}

// The same for a key by its binding name ("downarrow").
inline void PressKey(const char* name) { Key(KeyNameToCode(name)); }

// A step's frame counter, called once a tick while the step runs.
struct FrameWait {
    int wait = 0;  // the ticks the current wait has counted

    // True on the `frames`th call, and the count starts again.
    bool After(int frames)
    {
        if (++wait < frames) return false;
        wait = 0;
        return true;
    }

    // A key, then `frames` ticks in all for the game to answer.
    bool KeyPress(int vk, int frames = 10)
    {
        if (wait == 0) Key(vk);
        return After(frames);
    }

    // Keys one after another, `apart` ticks apart; true on the tick
    // keys * apart + settle.
    bool Keys(const std::vector<int>& keys, int apart, int settle)
    {
        const int at = wait;
        if (at % apart == 0 && size_t(at / apart) < keys.size()) Key(keys[size_t(at / apart)]);
        return After(int(keys.size()) * apart + settle);
    }

    // A pad button pressed, released four ticks later; true on the tick
    // `frames` (at the release with frames 5).
    bool PadPress(test::VirtualPad& pad, int button, int frames)
    {
        if (wait == 0) pad.Button(button, true);
        if (wait == 4) pad.Button(button, false);
        return After(frames);
    }
};

// A virtual pad for the run, with the joystick subsystem it needs; a
// "FAIL no virtual pad" line when SDL cannot attach one.
inline test::VirtualPad* OpenVirtualPad(const char* name = "board test pad")
{
    SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    auto* pad = new test::VirtualPad(name);
    if (!pad->ok()) Report(std::string("FAIL no virtual pad: ") + SDL_GetError());
    return pad;
}

// The title menu's items in their order (the focus counts from 1).
enum TitleItem { kTitleNewGame = 1, kTitleLoadGame, kTitleOptions, kTitleExtras, kTitleCredits, kTitleQuit };

// The keys from the title's first item to `item` and Enter on it.
inline std::vector<int> TitleKeysTo(TitleItem item)
{
    std::vector<int> keys(size_t(item - kTitleNewGame), 40);
    keys.push_back(13);
    return keys;
}

// The menu showing, and the focused item of the current menu.
inline std::string Shown() { return LuaString("UiMenu.Shown()"); }
inline std::string Focus() { return LuaString("UiMenu.current and UiMenu.current.focus"); }

// The window of an interface table (its path in the scripts, "UI.Menu_Title"),
// null while it has none.
template <typename T = Wnd>
T* UiWindow(const std::string& path)
{
    const std::string h = LuaString(path + " and " + path + ".w and " + path + ".w:GetUiHandle() or -1");
    return g_uiManager ? static_cast<T*>(g_uiManager->GetWindow(std::atoi(h.c_str()))) : nullptr;
}

// The centre of a rectangle of the interface's 1024 x 768 layout, and of a
// window, in the pixels of a width x height window.
inline void LayoutCentre(const UiRect& r, int width, int height, int& x, int& y)
{
    x = int((r.x + r.w / 2) * width / 1024.0f);
    y = int((r.y + r.h / 2) * height / 768.0f);
}

inline void WindowCentre(Wnd* w, int width, int height, int& x, int& y)
{
    LayoutCentre(w->ToScreen({0, 0, w->GetRect().w, w->GetRect().h}), width, height, x, y);
}

}  // namespace vk2::game_test
