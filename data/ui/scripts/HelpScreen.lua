-- The help screen: the controls of the board for the mouse, the keyboard and
-- the game pad, or in an action level (while its panel shows) the action
-- game's. F1 (the pad's Back) opens it and holds the game while it shows;
-- the pause menu's Help opens it over the pause menu, and Back (Escape, the
-- pad's B) returns to where it came from. Every line is a key of the string
-- tables.
UI = UI or {}
HelpScreen = HelpScreen or {}

HelpScreen.LINES = {
    "^Help_Mouse", "^Help_Mouse_1", "^Help_Mouse_2",
    "^Help_Keys", "^Help_Keys_1", "^Help_Keys_2", "^Help_Keys_3", "^Help_Keys_4", "^Help_Keys_5",
    "^Help_Pad", "^Help_Pad_1", "^Help_Pad_2", "^Help_Pad_3", "^Help_Pad_4",
    "^Help_Fight", "^Help_Fight_1", "^Help_Fight_2", "^Help_Fight_3", "^Help_Fight_4",
}

HelpScreen.ACTION_LINES = {
    "^Help_Act_Mouse", "^Help_Act_Mouse_1", "^Help_Act_Mouse_2",
    "^Help_Keys", "^Help_Act_Keys_1", "^Help_Act_Keys_2", "^Help_Act_Keys_3", "^Help_Act_Keys_4",
    "^Help_Pad", "^Help_Act_Pad_1", "^Help_Act_Pad_2", "^Help_Act_Pad_3", "^Help_Act_Pad_4",
    "^Help_Act_Hud", "^Help_Act_Hud_1", "^Help_Act_Hud_2",
}

local LINE_HEIGHT = 34
local TEXT_HEIGHT = 20
local WIDTH = 1240

-- Opens the help; `from` names the menu Back returns to (nil: the board,
-- whose game it holds meanwhile). From the board only while no menu shows.
function HelpScreen.Open(from)
    if not from and UiMenu.Shown() then return false end
    HelpScreen.from = from
    if not from and Mission and Mission.Pause then Mission:Pause(true) end
    local page = ActionHud and ActionHud.active and "ActionHelp" or "Help"
    if UiMenu.Show(page) then return true end
    HelpScreen.Close()
    return false
end

function HelpScreen.Close()
    local from = HelpScreen.from
    HelpScreen.from = nil
    if from then
        UiMenu.Show(from)
        return
    end
    UiMenu.Hide()
    if Mission and Mission.Pause then Mission:Pause(false) end
end

-- A page of lines: the body below the title, then the one button (as
-- UiMenu lays it out), its lines in a smaller type than the menus' (the
-- layers after the panel's frame and title).
local function DefinePage(name, lines)
    local bodyHeight = #lines * LINE_HEIGHT
    local height = 90 + bodyHeight + 14 + UiMenu.PanelHeight(1) - 90
    UiMenu.Define(name, {
        title = "^Help_Title",
        rect = Quat((1280 - WIDTH) / 2, (960 - height) / 2, WIDTH, height),
        body = { lines = lines, rect = Quat(50, 90, WIDTH - 100, bodyHeight) },
        items = {
            { name = "Back", text = "^Menu_Back", action = function() HelpScreen.Close() end },
        },
        back = function() HelpScreen.Close() end,
    })
    for i, layer in ipairs(UI["Menu_" .. name].def.layers) do
        if i > 2 and layer.font then layer.font.height = TEXT_HEIGHT end
    end
end

DefinePage("Help", HelpScreen.LINES)
DefinePage("ActionHelp", HelpScreen.ACTION_LINES)
