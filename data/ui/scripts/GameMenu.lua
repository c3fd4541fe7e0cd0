-- The chess level's pause menu: Escape (or the pad's Start) on the board
-- opens it, and the mission holds the game while it shows. Resume goes
-- back to the board; Save game and Load game open the lists of saved
-- games; Quit to title and Quit (asked first) leave. A pawn reaching the
-- last rank asks here what it becomes.
UI = UI or {}
GameMenu = GameMenu or {}

GameMenu.SAVE_SLOT = "game"
GameMenu.TITLE_LEVEL = "levels/work/mainmenu"

function GameMenu.HasSave()
    return AnySavedGamesExist ~= nil and AnySavedGamesExist()
end

-- The pause menu of the level being played: the board's, or the action
-- level's (ActionHud.lua) while its panel shows.
function GameMenu.PauseMenu()
    if ActionHud and ActionHud.active then return "ActionPause" end
    return "Pause"
end

-- Opens the pause menu (the board key's command; Escape in an action level).
function GameMenu.Open()
    if UiMenu.Shown() or not (Mission and Mission.Pause) then return end
    Mission:Pause(true)
    UiMenu.Show(GameMenu.PauseMenu())
end

function GameMenu.Resume()
    UiMenu.Hide()
    if Mission and Mission.Pause then Mission:Pause(false) end
end

-- Save game and Load game open the lists of saved games (LoadMenu.lua).
function GameMenu.Save()
    LoadMenu.OpenSave()
end

-- Lists the saved games, from the board or the title (Back returns there);
-- without one, nothing happens but a line in the log.
function GameMenu.Load()
    LoadMenu.Open(UiMenu.Shown())
end

-- A joiner of a network game cannot load a level while it is connected:
-- it leaves the host's game first (the host sees it go and waits for the
-- next one), then loads the title.
function GameMenu.QuitToTitle()
    UiMenu.Hide()
    if network and network.isClient then
        RuleConsole("disconnect")
    end
    RuleConsole("map " .. GameMenu.TITLE_LEVEL)
end

-- Whether leaving now loses a game being played: it is not over and it has
-- left the position it was set up with (a move, or a lost capture's new
-- position).
function GameMenu.InProgress()
    local m = Mission
    if not (m and m.pos) or (m.IsOver and m:IsOver()) then return false end
    if m.moves and #m.moves > 0 then return true end
    local base = m.boardFen or m.startFen
    return base ~= nil and m.pos:Fen() ~= base
end

-- Asks "Abandon this game?" before `leave` runs while a game is in
-- progress, else runs it at once. "No" (or Escape) goes back to the pause
-- menu when it asked from there, else to the board.
function GameMenu.AskAbandon(leave, fromPause)
    if not GameMenu.InProgress() then
        leave()
        return
    end
    if not fromPause then
        if UiMenu.Shown() or not (Mission and Mission.Pause) then return end
        Mission:Pause(true)
    end
    GameMenu.abandon = { leave = leave, fromPause = fromPause }
    UiMenu.Show("AbandonAsk")
end

local function KeepPlaying()
    local asked = GameMenu.abandon
    GameMenu.abandon = nil
    if asked and asked.fromPause then
        UiMenu.Show(GameMenu.PauseMenu())
    else
        GameMenu.Resume()
    end
end

local function Abandon()
    local asked = GameMenu.abandon
    GameMenu.abandon = nil
    if asked then asked.leave() end
end

-- The board's N: a new game with the same set-up.
function GameMenu.NewGame()
    GameMenu.AskAbandon(function()
        GameMenu.Resume()
        if Mission and Mission.NewGame then Mission:NewGame(game and game.nextFen) end
    end, false)
end

-- Quit to title of the pause menu.
function GameMenu.LeaveToTitle()
    GameMenu.AskAbandon(GameMenu.QuitToTitle, true)
end

local function Centred(width, count)
    local h = UiMenu.PanelHeight(count)
    return Quat((1280 - width) / 2, (960 - h) / 2, width, h)
end

UiMenu.Define("Pause", {
    title = "^Menu_Pause",
    rect = Centred(640, 10),
    items = {
        { name = "Resume", text = "^Menu_Resume", action = function() GameMenu.Resume() end },
        { name = "Save", text = "^Menu_SaveGame", action = function() GameMenu.Save() end },
        { name = "Load", text = "^Menu_LoadGame", action = function() GameMenu.Load() end },
        { name = "Options", text = "^Menu_Options", action = function() OptionsMenu.Open("Pause") end },
        { name = "Help", text = "^Menu_Help", action = function() HelpScreen.Open("Pause") end },
        { name = "Camera", text = "^Menu_ResetCamera", action = function() ChessKeys.ResetCamera() GameMenu.Resume() end },
        { name = "Resign", text = "^Menu_Resign", action = function() UiMenu.Show("ResignAsk") end },
        { name = "OfferDraw", text = "^Menu_OfferDraw", action = function() GameMenu.OfferDraw() end },
        { name = "Title", text = "^Menu_QuitToTitle", action = function() GameMenu.LeaveToTitle() end },
        { name = "Quit", text = "^Menu_Quit", action = function() TitleMenu.AskQuit("Pause") end },
    },
    back = function() GameMenu.Resume() end,
    tooltips = { Resume = "^Tip_Resume", Save = "^Tip_Save", Load = "^Tip_Load", Options = "^Tip_Options",
                 Help = "^Tip_Help", Camera = "^Tip_Camera", Resign = "^Tip_Resign", OfferDraw = "^Tip_OfferDraw",
                 Title = "^Tip_Title", Quit = "^Tip_Quit" },
})

-- An action level's pause menu: the board's items that are no chess.
UiMenu.Define("ActionPause", {
    title = "^Menu_Pause",
    rect = Centred(640, 7),
    items = {
        { name = "Resume", text = "^Menu_Resume", action = function() GameMenu.Resume() end },
        { name = "Save", text = "^Menu_SaveGame", action = function() GameMenu.Save() end },
        { name = "Load", text = "^Menu_LoadGame", action = function() GameMenu.Load() end },
        { name = "Options", text = "^Menu_Options", action = function() OptionsMenu.Open("ActionPause") end },
        { name = "Help", text = "^Menu_Help", action = function() HelpScreen.Open("ActionPause") end },
        { name = "Title", text = "^Menu_QuitToTitle", action = function() GameMenu.LeaveToTitle() end },
        { name = "Quit", text = "^Menu_Quit", action = function() TitleMenu.AskQuit("ActionPause") end },
    },
    back = function() GameMenu.Resume() end,
    tooltips = { Resume = "^Tip_Resume", Save = "^Tip_Save", Load = "^Tip_Load", Options = "^Tip_Options",
                 Help = "^Tip_Help", Title = "^Tip_Title", Quit = "^Tip_Quit" },
})

-- Resign (asked first) and Offer draw end or offer to end the game on the
-- board (scripts/chess/hud.lua), and go back to it.
function GameMenu.Resign()
    GameMenu.Resume()
    if ChessHud and Mission then ChessHud.Resign(Mission) end
end

function GameMenu.OfferDraw()
    GameMenu.Resume()
    if ChessHud and Mission then ChessHud.OfferDraw(Mission) end
end

UiMenu.Question("ResignAsk", {
    caption = "^Menu_ResignAsk",
    items = {
        { name = "No", action = function() UiMenu.Show("Pause") end },
        { name = "Yes", action = function() GameMenu.Resign() end },
    },
    back = function() UiMenu.Show("Pause") end,
})

UiMenu.Question("AbandonAsk", {
    caption = "^Menu_AbandonAsk",
    items = {
        { name = "No", action = KeepPlaying },
        { name = "Yes", action = Abandon },
    },
    back = KeepPlaying,
})

-- Asks what a pawn on the last rank becomes; the mission plays the answer.
function GameMenu.AskPromotion()
    return UiMenu.Show("Promotion")
end

local function Promote(kind)
    return function()
        UiMenu.Hide()
        if Mission and Mission.Promote then Mission:Promote(kind) end
    end
end

UiMenu.Define("Promotion", {
    title = "^Menu_Promotion",
    rect = Centred(720, 4),
    items = {
        { name = "Queen", text = "^Piece_Queen", action = Promote("q") },
        { name = "Rook", text = "^Piece_Rook", action = Promote("r") },
        { name = "Bishop", text = "^Piece_Bishop", action = Promote("b") },
        { name = "Knight", text = "^Piece_Knight", action = Promote("n") },
    },
    back = Promote(nil),
})
