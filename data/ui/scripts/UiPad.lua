-- Game-pad and wheel input for the lists, bars and sliders, which answer
-- only the keyboard. A window's table takes these functions as its
-- callbacks:
--   UI.MyList.F_OnJoystickKeyDown = UiPad.OnJoystickKeyDown
--   UI.MySlider.F_OnMouseWheel = UiPad.OnSliderWheel
-- The pad's directions (231 up, 232 down, 233 left, 234 right) and its A
-- button (243) become the arrow keys and Enter; they are consumed. A wheel
-- notch over a slider becomes one up (away from the user) or down arrow.
UiPad = UiPad or {}

UiPad.keys = { [231] = 38, [232] = 40, [233] = 37, [234] = 39, [243] = 13 }

function UiPad.OnJoystickKeyDown(wnd, key, handle)
    local k = UiPad.keys[key]
    if not k then return false end
    wnd.w:OnKeyboardKeyDown(k, handle or -1)
    return true
end

function UiPad.OnSliderWheel(wnd, notches, x, y, handle)
    local key = notches > 0 and 38 or 40
    for _ = 1, math.abs(notches) do wnd.w:OnKeyboardKeyDown(key, handle or -1) end
    return true
end
