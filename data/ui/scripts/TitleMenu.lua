-- The title level's menus: the title (New game, Credits, Quit), the question
-- before quitting, and the credits. The title level's mission shows the
-- title; a choice here starts the chess level or quits.
UI = UI or {}
TitleMenu = TitleMenu or {}

-- The chess game's level, started through the level start with its
-- loading screen.
TitleMenu.GAME_LEVEL = "levels/work/chess"

-- Starts the game level once: repeated choices while it loads start nothing more.
function TitleMenu.StartGame()
    if TitleMenu.starting then return end
    TitleMenu.starting = true
    UiMenu.Hide()
    RuleConsole("map " .. TitleMenu.GAME_LEVEL)
end

local function Centred(width, count)
    local h = UiMenu.PanelHeight(count)
    return Quat((1280 - width) / 2, (960 - h) / 2 + 60, width, h)
end

UiMenu.Define("Title", {
    title = "^Menu_Title",
    rect = Centred(520, 3),
    items = {
        { name = "NewGame", text = "^Menu_NewGame", action = function() TitleMenu.StartGame() end },
        { name = "Credits", text = "^Menu_Credits", action = function() UiMenu.Show("Credits") end },
        { name = "Quit", text = "^Menu_Quit", action = function() UiMenu.Show("QuitAsk") end },
    },
    back = function() UiMenu.Show("QuitAsk") end,
})

UiMenu.Define("QuitAsk", {
    title = "^Menu_QuitAsk",
    rect = Centred(520, 2),
    items = {
        { name = "No", text = "^No", action = function() UiMenu.Show("Title") end },
        { name = "Yes", text = "^Yes", action = function() RuleConsole("quit") end },
    },
    back = function() UiMenu.Show("Title") end,
})

-- The credits: what the game is made with, and a Back button.
UiMenu.Define("Credits", {
    title = "^Menu_Credits",
    rect = Quat(190, 120, 900, 720),
    items = {
        { name = "Back", text = "^Menu_Back", action = function() UiMenu.Show("Title") end },
    },
    back = function() UiMenu.Show("Title") end,
    -- The list of libraries, below the title and above the button.
    body = { lines = { "^Credits_1", "^Credits_2", "^Credits_3", "^Credits_4", "^Credits_5", "^Credits_6", "^Credits_7",
                       "^Credits_8", "^Credits_9", "^Credits_10", "^Credits_11", "^Credits_12", "^Credits_13" },
             rect = Quat(40, 90, 820, 520) },
})

-- Shows the title menu (the title level's mission calls it on start).
function TitleMenu.Show()
    TitleMenu.starting = false
    return UiMenu.Show("Title")
end
