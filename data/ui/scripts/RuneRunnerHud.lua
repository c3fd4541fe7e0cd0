-- The rune runner's overlay: a panel at the top left with the player's
-- health and runes (how many may lie at once and how far their flames
-- reach), the end screen (the result, New game and Title) and the pause
-- menu that Escape or the pad's Start opens. The level's mission calls
--   UI:ShowRuneRunnerHud()   when a game starts,
--   RuneRunnerHud.Update(piece)   every frame with the player's piece,
--   RuneRunnerHud.ShowResult(won)   when the game has ended;
-- the game calls UI:HideRuneRunnerHud() when it stops.
-- Sizes are pixels of the 1280 x 960 layout ("stretch").
UI = UI or {}
RuneRunnerHud = RuneRunnerHud or {}

RuneRunnerHud.LEVEL = "levels/work/runerunner"
RuneRunnerHud.TITLE_LEVEL = "levels/work/mainmenu"

local WIDTH, HEIGHT = 540, 84
local HEALTH_LAYER, RUNES_LAYER = 1, 2

local function Line(rect)
    return {
        layerType = 8,
        rect = rect,
        color = "^White",
        formatFlags = "TF_LEFT TF_VCENTER TF_SINGLELINE",
        font = { patternName = "Default", height = 20, scaledForResolution = true },
    }
end

UI.RuneRunnerHud = {
    def = {
        className = "Wnd",
        stretch = true,
        -- 2: no mouse hits and no keyboard focus.
        props = { name = "RuneRunnerHud", rect = Quat(30, 30, WIDTH, HEIGHT), style = 2 },
        layers = {
            { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, WIDTH, HEIGHT) },
            Line(Quat(16, 8, WIDTH - 32, 34)),
            Line(Quat(16, 42, WIDTH - 32, 34)),
        },
    },
}

local function Manager()
    return SystemGetGlobalObject and SystemGetGlobalObject("UiManager") or nil
end

local function Window()
    return UI.RuneRunnerHud and UI.RuneRunnerHud.w
end

local function Text(key)
    if UiMenu and UiMenu.Text then return UiMenu.Text(key) end
    return (string.gsub(tostring(key), "^%^", ""))
end

local function SetText(w, layer, text)
    if not CreateWStr then return end
    RuneRunnerHud.texts = RuneRunnerHud.texts or {}
    local t = RuneRunnerHud.texts[layer]
    if not t then
        t = CreateWStr()
        RuneRunnerHud.texts[layer] = t
    end
    t:FromMultiByte(text or "")
    w:SetText(t, layer, 0)
end

function UI:ShowRuneRunnerHud()
    local w, m = Window(), Manager()
    RuneRunnerHud.active = true
    RuneRunnerHud.result = nil
    RuneRunnerHud.shown = nil
    if not w or not m then
        ScriptPrint("UI: the rune runner's panel 'UI.RuneRunnerHud' can not be shown")
        return false
    end
    if not w:IsOnScreen() then m:ShowWindow(w:GetUiHandle()) end
    return true
end

function UI:HideRuneRunnerHud()
    RuneRunnerHud.active = nil
    RuneRunnerHud.shown = nil
    SetCvarValue("timer_uiPause", 0)
    local w, m = Window(), Manager()
    if w and m and w:IsOnScreen() then m:HideWindow(w:GetUiHandle()) end
    local shown = UiMenu and UiMenu.Shown and UiMenu.Shown()
    if shown == "RunnerOver" or shown == "RunnerPause" then UiMenu.Hide() end
end

-- The panel's two lines from the player's piece (nil: the piece is gone).
function RuneRunnerHud.Update(piece)
    local w = Window()
    if not (w and RuneRunnerHud.active) then return end
    local health, runes, reach = 0, 0, 0
    if piece then
        health = math.max(0, math.ceil(piece:GetHealth() or 0))
        runes = piece:GetRuneQuantity() or 0
        reach = piece:GetRuneRadius() or 0
    end
    local shown = string.format("%d %d %d", health, runes, reach)
    if shown == RuneRunnerHud.shown then return end
    RuneRunnerHud.shown = shown
    RuneRunnerHud.health, RuneRunnerHud.runes, RuneRunnerHud.reach = health, runes, reach
    SetText(w, HEALTH_LAYER, Text("^Rr_Health") .. ": " .. health)
    SetText(w, RUNES_LAYER, Text("^Rr_Runes") .. ": " .. runes .. "   " .. Text("^Rr_Reach") .. ": " .. reach)
end

-- The end screen.
local END_RESULT_LAYER = 1

local function ShowResultText()
    local t = UI.Menu_RunnerOver
    if not (t and t.w and CreateWStr) then return end
    local text = CreateWStr()
    text:FromMultiByte(Text(RuneRunnerHud.result and "^Rr_Won" or "^Rr_Lost"))
    t.w:SetText(text, END_RESULT_LAYER, 0)
end

function RuneRunnerHud.ShowResult(won)
    RuneRunnerHud.result = won and true or false
    SetCvarValue("timer_uiPause", 0)
    if UiMenu and UiMenu.Show then UiMenu.Show("RunnerOver") end
end

function RuneRunnerHud.NewGame()
    SetCvarValue("timer_uiPause", 0)
    UiMenu.Hide()
    RuleConsole("map " .. RuneRunnerHud.LEVEL)
end

function RuneRunnerHud.ToTitle()
    SetCvarValue("timer_uiPause", 0)
    UiMenu.Hide()
    RuleConsole("map " .. RuneRunnerHud.TITLE_LEVEL)
end

-- Escape and the pad's Start under the rune runner's camera: the pause
-- menu while a game runs, the end screen again after it; nothing elsewhere
-- (the battles share the control mode).
function RuneRunnerHud.Escape()
    if not RuneRunnerHud.active or UiMenu.Shown() then return end
    if RuneRunnerHud.result ~= nil then
        UiMenu.Show("RunnerOver")
        return
    end
    SetCvarValue("timer_uiPause", 1)
    UiMenu.Show("RunnerPause")
end

function RuneRunnerHud.Resume()
    UiMenu.Hide()
    SetCvarValue("timer_uiPause", 0)
end

local function Centred(width, count)
    local h = UiMenu.PanelHeight(count)
    return Quat((1280 - width) / 2, (960 - h) / 2, width, h)
end

UiMenu.Define("RunnerOver", {
    title = "^Rr_GameOver",
    rect = Quat(320, 280, 640, 330),
    items = {
        { name = "NewGame", text = "^Menu_NewGame", action = function() RuneRunnerHud.NewGame() end },
        { name = "Title", text = "^Hud_ToTitle", action = function() RuneRunnerHud.ToTitle() end },
    },
    -- Escape leaves it to look at the board; Escape there shows it again.
    back = function() UiMenu.Hide() end,
    body = { lines = { "" }, rect = Quat(40, 90, 560, 50) },
    onShow = ShowResultText,
})

UiMenu.Define("RunnerPause", {
    title = "^Menu_Pause",
    rect = Centred(600, 4),
    items = {
        { name = "Resume", text = "^Menu_Resume", action = function() RuneRunnerHud.Resume() end },
        { name = "NewGame", text = "^Menu_NewGame", action = function() RuneRunnerHud.NewGame() end },
        { name = "Title", text = "^Menu_QuitToTitle", action = function() RuneRunnerHud.ToTitle() end },
        { name = "Quit", text = "^Menu_Quit", action = function() TitleMenu.AskQuit("RunnerPause") end },
    },
    back = function() RuneRunnerHud.Resume() end,
})
