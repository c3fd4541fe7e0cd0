-- The title level's menus: the title (New game, Load game, Options, Extras,
-- Credits, Quit), the new game's set-up, the other levels (Extras), the
-- question before quitting, and the credits. The title level's mission
-- shows the title; a choice here starts a level or quits.
UI = UI or {}
TitleMenu = TitleMenu or {}

-- The chess game's level, started through the level start with its
-- loading screen.
TitleMenu.GAME_LEVEL = "levels/work/chess"

-- Starts the game level once: repeated choices while it loads start nothing
-- more. The chess level's mission reads the set-up from ChessNewGame.
function TitleMenu.StartGame()
    if TitleMenu.starting then return end
    local opponent = UiMenu.Value("NewGame", "Opponent")
    -- A network game: the list of games to join, or hosting this one.
    if opponent == "lanjoin" then
        UiMenu.Show("LanGames")
        return
    end
    TitleMenu.starting = true
    if opponent == "lanhost" then
        LanMenu.Host(TitleMenu.GAME_LEVEL)
        return
    end
    ChessNewGame = {
        opponent = UiMenu.Value("NewGame", "Opponent") or "computer",
        side = UiMenu.Value("NewGame", "Colour") or 0,
        difficulty = UiMenu.Value("NewGame", "Strength") or 0,
        clock = UiMenu.Value("NewGame", "Clock") or "none",
        fights = UiMenu.Value("NewGame", "Fights") or "qte",
    }
    UiMenu.Hide()
    RuleConsole("map " .. TitleMenu.GAME_LEVEL)
end

-- The levels of Extras, started as the chess level is.
TitleMenu.EXTRAS = {
    { name = "RuneRunner", text = "^Extras_RuneRunner", level = "levels/work/runerunner", tip = "^Tip_RuneRunner" },
    { name = "Arena", text = "^Extras_Arena", level = "levels/work/arena", tip = "^Tip_Arena" },
    { name = "Race", text = "^Extras_Race", level = "levels/work/race", tip = "^Tip_Race" },
}

-- A level whose map file is missing stays unstarted (a line in the log),
-- the menu kept on screen.
function TitleMenu.StartLevel(level)
    if TitleMenu.starting then return end
    if FileExists and not FileExists(level .. ".map") then
        ScriptPrint("Title: the level '" .. tostring(level) .. "' is missing")
        return
    end
    TitleMenu.starting = true
    ScriptPrint("Title: starting " .. tostring(level))
    UiMenu.Hide()
    RuleConsole("map " .. level)
end

local function Centred(width, count)
    local h = UiMenu.PanelHeight(count)
    return Quat((1280 - width) / 2, (960 - h) / 2 + 60, width, h)
end

UiMenu.Define("Title", {
    title = "^Menu_Title",
    rect = Centred(520, 6),
    items = {
        { name = "NewGame", text = "^Menu_NewGame", action = function() UiMenu.Show("NewGame") end },
        { name = "LoadGame", text = "^Menu_LoadGame", action = function() GameMenu.Load() end },
        { name = "Options", text = "^Menu_Options", action = function() OptionsMenu.Open("Title") end },
        { name = "Extras", text = "^Menu_Extras", action = function() UiMenu.Show("Extras") end },
        { name = "Credits", text = "^Menu_Credits", action = function() RuleConsole("displayCredits; playVideo video/credits.ogv") end },
        { name = "Quit", text = "^Menu_Quit", action = function() TitleMenu.AskQuit("Title") end },
    },
    back = function() TitleMenu.AskQuit("Title") end,
    tooltips = { NewGame = "^Tip_NewGame", LoadGame = "^Tip_LoadGame", Options = "^Tip_Options",
                 Extras = "^Tip_Extras", Credits = "^Tip_Credits", Quit = "^Tip_Quit" },
})

local extras, extrasTips = {}, {}
for _, e in ipairs(TitleMenu.EXTRAS) do
    local level = e.level
    extras[#extras + 1] = { name = e.name, text = e.text, action = function() TitleMenu.StartLevel(level) end }
    extrasTips[e.name] = e.tip
end
extras[#extras + 1] = { name = "Back", text = "^Menu_Back", action = function() UiMenu.Show("Title") end }
UiMenu.Define("Extras", {
    title = "^Menu_Extras",
    rect = Centred(600, #extras),
    items = extras,
    back = function() UiMenu.Show("Title") end,
    tooltips = extrasTips,
})

-- The computer's strengths of chess_ai.lua, weakest first, with their names
-- (through the string tables) and ratings. The interface loads before the
-- game logic runs chess_ai.lua, so the list is read again each time the new
-- game's set-up shows.
local function StrengthValues(quiet)
    local values = {}
    local types = chess_ai and chess_ai.difficultTypes or {}
    for i, t in ipairs(types) do
        values[i] = {
            value = i - 1,
            text = function()
                return string.format(UiMenu.Text("^NewGame_Rating"), UiMenu.Text("^Strength_" .. tostring(t.name)),
                                     tonumber(t.elo) or 0)
            end,
        }
    end
    if #values == 0 then
        if not quiet then ScriptPrint("Title: the computer's strengths (chess_ai.difficultTypes) are missing") end
        values[1] = { value = 0, text = function() return string.format(UiMenu.Text("^Status_Level"), 1) end }
    end
    return values
end

-- Puts the strengths the engine has on the Strength choice, keeping the one
-- chosen when it is still offered.
function TitleMenu.RefreshStrengths()
    local menu = UiMenu.menus.NewGame
    for _, item in ipairs(menu and menu.items or {}) do
        if item.name == "Strength" then
            local chosen = item.values and item.values[item.index or 1]
            item.values = StrengthValues()
            item.index = 1
            for i, v in ipairs(item.values) do
                if chosen and v.value == chosen.value then item.index = i end
            end
            UiMenu.ShowValue(item)
        end
    end
end

UiMenu.Define("NewGame", {
    title = "^Menu_NewGame",
    rect = Centred(960, 7),
    items = {
        { name = "Opponent", text = "^NewGame_Opponent",
          values = { { text = "^NewGame_Computer", value = "computer" }, { text = "^NewGame_SecondPlayer", value = "human" },
                     { text = "^NewGame_LanHost", value = "lanhost" }, { text = "^NewGame_LanJoin", value = "lanjoin" } } },
        { name = "Colour", text = "^NewGame_Colour",
          values = { { text = "^NewGame_White", value = 0 }, { text = "^NewGame_Black", value = 1 },
                     { text = "^NewGame_Random", value = "random" } } },
        { name = "Strength", text = "^NewGame_Strength", values = StrengthValues(true) },
        { name = "Clock", text = "^NewGame_Clock",
          values = { { text = "^Clock_None", value = "none" }, { text = "^Clock_5_0", value = "5+0" },
                     { text = "^Clock_10_5", value = "10+5" }, { text = "^Clock_30_0", value = "30+0" } } },
        { name = "Fights", text = "^NewGame_Fights",
          values = { { text = "^Fights_Qte", value = "qte" }, { text = "^Fights_Battle", value = "battle" },
                     { text = "^Fights_None", value = "none" } } },
        { name = "Start", text = "^NewGame_Start", action = function() TitleMenu.StartGame() end },
        { name = "Back", text = "^Menu_Back", action = function() UiMenu.Show("Title") end },
    },
    back = function() UiMenu.Show("Title") end,
    onShow = function() TitleMenu.RefreshStrengths() end,
})

-- Asks before quitting; "No" (or Escape) goes back to the menu that asked.
function TitleMenu.AskQuit(from)
    TitleMenu.quitFrom = from
    UiMenu.Show("QuitAsk")
end

local function NotQuitting()
    UiMenu.Show(TitleMenu.quitFrom or "Title")
end

UiMenu.Question("QuitAsk", {
    caption = "^Menu_QuitAsk",
    items = {
        { name = "No", action = NotQuitting },
        { name = "Yes", action = function() RuleConsole("quit") end },
    },
    back = NotQuitting,
})

-- The credits: what the game is made with, and a Back button.
UiMenu.Define("Credits", {
    title = "^Menu_Credits",
    rect = Quat(40, 120, 1200, 720),
    items = {
        { name = "Back", text = "^Menu_Back", action = function() UiMenu.Show("Title") end },
    },
    back = function() UiMenu.Show("Title") end,
    -- The list of libraries, below the title and above the button.
    body = { lines = { "^Credits_1", "^Credits_2", "^Credits_3", "^Credits_4", "^Credits_5", "^Credits_6", "^Credits_7",
                       "^Credits_8", "^Credits_9", "^Credits_10", "^Credits_11", "^Credits_12", "^Credits_13" },
             rect = Quat(40, 90, 1120, 520), height = 21 },
})

-- Shows the title menu (the title level's mission calls it on start).
function TitleMenu.Show()
    TitleMenu.starting = false
    TitleMenu.RefreshStrengths()
    if ChessHud and ChessHud.HideWindows then ChessHud.HideWindows() end
    return UiMenu.Show("Title")
end
