-- The race's overlay: a panel at the top left with the lap, the race time
-- and the player's speed and boost fuel; the start lights in the middle of
-- the top edge; a line for the race's big messages (a new lap, a finish)
-- and one for its short news (the repair's countdown); the final screen
-- with the results by place ("Race again", "Title") and the pause menu
-- that Escape or the pad's Start opens. The race rules call
--   UI:SetPlayerVehicle(vehicle)   when the race starts (nil: no own car),
--   UI:ShowHud()                    at its start and at the first light,
--   UI:SvetophoreStart(), UI:SvetophoreNext(), UI:SvetophoreHide()
--                                   the countdown's lights,
--   UI:ShowLapsCounter(view), UI:SetLapsCounterMaxVal(n, view),
--   UI:SetLapsCounterCurVal(n, view)   the laps,
--   UI:TimerSet(seconds, view), UI:TimerReset(view)   the race time,
--   UI:ShowWowMsgById(id, view), UI:ShowInfoTextById(id)   texts by id,
--   UI:SetRaceResults(rows), UI:ShowFinalScreen()   the end,
--   UI:UpdateRaceHud(dt)            every frame of a race level.
-- Outside a race the calls go on to the HUD that had them before (the
-- action game's). Only view 0 is drawn: there is no split-screen HUD.
-- Sizes are pixels of the 1280 x 960 layout ("stretch").
UI = UI or {}
RaceHud = RaceHud or {}

RaceHud.TITLE_LEVEL = "levels/work/mainmenu"
RaceHud.MESSAGE_TIME = 3.0   -- seconds a big message shows
RaceHud.INFO_TIME = 1.5      -- seconds a news line shows
RaceHud.LIGHTS_AFTER_GO = 1.0  -- seconds the green lights stay after go

-- The lights of each countdown stage: how many lamps are lit, and their
-- colour (one, two, three, go).
RaceHud.LIGHT_STAGES = { { 1, "red" }, { 2, "red" }, { 3, "amber" }, { 3, "green" } }
local LAMP_COLOURS = { red = 0xFFE02020, amber = 0xFFFFB000, green = 0xFF20D040, off = 0xFF303030 }

local WIDTH, LINE, TOP = 420, 34, 10
local LAPS_LAYER, TIME_LAYER, SPEED_LAYER, BOOST_LAYER = 1, 2, 3, 4  -- after the frame (0)
local PANEL_HEIGHT = TOP * 2 + LINE * 4

-- The action HUD's pieces (ActionHud.lua loads first).
local Line, SetText, Show, Text = ActionHud.Line, ActionHud.SetText, ActionHud.Show, ActionHud.Text

UI.RaceHud = {
    def = {
        className = "Wnd",
        stretch = true,
        -- 2: no mouse hits and no keyboard focus.
        props = { name = "RaceHud", rect = Quat(30, 30, WIDTH, PANEL_HEIGHT), style = 2 },
        layers = {
            { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, WIDTH, PANEL_HEIGHT) },
            Line(Quat(16, TOP, WIDTH - 32, LINE)),
            Line(Quat(16, TOP + LINE, WIDTH - 32, LINE)),
            Line(Quat(16, TOP + LINE * 2, WIDTH - 32, LINE)),
            Line(Quat(16, TOP + LINE * 3, WIDTH - 32, LINE)),
        },
    },
}

-- Three lamps: each a text layer whose colour is the lamp's.
local LAMP = 90
UI.RaceLights = {
    def = {
        className = "Wnd",
        stretch = true,
        props = { name = "RaceLights", rect = Quat(640 - LAMP * 3 / 2 - 20, 40, LAMP * 3 + 40, LAMP + 20), style = 2 },
        layers = {
            { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, LAMP * 3 + 40, LAMP + 20) },
            Line(Quat(20, 10, LAMP, LAMP), 80, "TF_CENTER TF_VCENTER TF_SINGLELINE"),
            Line(Quat(20 + LAMP, 10, LAMP, LAMP), 80, "TF_CENTER TF_VCENTER TF_SINGLELINE"),
            Line(Quat(20 + LAMP * 2, 10, LAMP, LAMP), 80, "TF_CENTER TF_VCENTER TF_SINGLELINE"),
        },
    },
}

UI.RaceMessage = ActionHud.TextPanel("RaceMessage", 240, 300, 800, 80, 36)
UI.RaceInfo = ActionHud.TextPanel("RaceInfo", 340, 820, 600, 56, 24)

local function Manager()
    return SystemGetGlobalObject and SystemGetGlobalObject("UiManager") or nil
end

local function Log(text)
    ScriptPrint("RaceHud: " .. text)
end

-- A text of the string tables, or nil when the tables lack the key.
local function Lookup(key)
    local m = Manager()
    local s = m and m:GetStringByName(key)
    local text = s and s:ToMultiByte()
    if not text or text == "" or text == key or string.find(text, "_MISSING$") then return nil end
    return text
end

-- The text of a race message's id: the id's own text, else for an id with
-- a number ("Rival_Finish_4", "Repair_in_3_sec") the text of the id with N
-- for the number ("Repair_in_N_sec") with the number in it, else the id as
-- it stands (logged once).
RaceHud.missing = RaceHud.missing or {}
function RaceHud.TextOf(id)
    id = tostring(id or "")
    local text = Lookup(id)
    if text then return text end
    local n = string.match(id, "%d+")
    local pattern = n and Lookup((string.gsub(id, "%d+", "N", 1)))
    if pattern then return (string.gsub(pattern, "%%d", n)) end
    if not RaceHud.missing[id] then
        RaceHud.missing[id] = true
        Log("no text for '" .. id .. "'")
    end
    return id
end

local function OnScreen(path)
    local t = UI[path]
    return t and t.w and t.w:IsOnScreen() or false
end

-- "1:05.30"; "--:--" for no time.
function RaceHud.FormatTime(seconds)
    seconds = tonumber(seconds)
    if not seconds or seconds < 0 or seconds ~= seconds then return "--:--" end
    local hundredths = math.floor(seconds * 100 + 0.5)
    local minutes = math.floor(hundredths / 6000)
    return string.format("%d:%05.2f", minutes, (hundredths - minutes * 6000) / 100)
end

-- --- The race's state ----------------------------------------------------

-- Everything shown starts anew (a race level loaded, left or restarted).
function RaceHud.Reset()
    RaceHud.active = nil
    RaceHud.vehicle = nil
    RaceHud.lap, RaceHud.laps = nil, nil
    RaceHud.time = nil
    RaceHud.speed, RaceHud.boost = 0, 0
    RaceHud.lights, RaceHud.lightStage, RaceHud.lightsLeft = "off", 0, nil
    RaceHud.message, RaceHud.messageLeft = nil, nil
    RaceHud.info, RaceHud.infoLeft = nil, nil
    RaceHud.results = nil
    RaceHud.over = nil
    RaceHud.shown = nil
    RaceHud.starting = nil
    SetCvarValue("timer_uiPause", 0)
    for _, path in ipairs({ "RaceHud", "RaceLights", "RaceMessage", "RaceInfo" }) do Show(path, false) end
    local shown = UiMenu and UiMenu.Shown and UiMenu.Shown()
    if shown == "RaceOver" or shown == "RacePause" then UiMenu.Hide() end
end

-- The race level being played ("levels/work/race"), for Race again.
function RaceHud.Level()
    local name = GetLevelName and GetLevelName() or nil
    if not name or name == "" then return nil end
    return "levels/work/" .. name
end

-- The player's car: its speed (km/h, forward) and boost fuel (0..100).
function UI:SetPlayerVehicle(vehicle)
    local level = RaceHud.Level()
    RaceHud.Reset()
    RaceHud.active = true
    RaceHud.level = level
    if vehicle and vehicle.GetSpeed and vehicle.GetBoostFuel then RaceHud.vehicle = vehicle end
    Log("racing" .. (RaceHud.vehicle and "" or " without a car of its own"))
end

local function ReadVehicle()
    local v = RaceHud.vehicle
    if not v then return 0, 0 end
    local ok, speed, boost = pcall(function() return v:GetSpeed(), v:GetBoostFuel() end)
    if not ok then
        -- The car is gone (the level is being left).
        RaceHud.vehicle = nil
        return 0, 0
    end
    return math.floor(math.abs(tonumber(speed) or 0) + 0.5), math.floor((tonumber(boost) or 0) + 0.5)
end

-- The panel's four lines from what the rules told and the car.
local function UpdatePanel()
    if not OnScreen("RaceHud") then return end
    RaceHud.speed, RaceHud.boost = ReadVehicle()
    local lap = RaceHud.laps and string.format("%d / %d", RaceHud.lap or 1, RaceHud.laps) or "-"
    local shown = lap .. "|" .. RaceHud.FormatTime(RaceHud.time) .. "|" .. RaceHud.speed .. "|" .. RaceHud.boost
    if shown == RaceHud.shown then return end
    RaceHud.shown = shown
    SetText("RaceHud", LAPS_LAYER, Text("^Race_Lap") .. ": " .. lap)
    SetText("RaceHud", TIME_LAYER, Text("^Race_Time") .. ": " .. RaceHud.FormatTime(RaceHud.time))
    SetText("RaceHud", SPEED_LAYER, string.format(Text("^Race_Speed"), RaceHud.speed))
    SetText("RaceHud", BOOST_LAYER, string.format(Text("^Race_Boost"), RaceHud.boost))
end

function RaceHud.Update(dt)
    dt = tonumber(dt) or 0
    if not RaceHud.active then return end
    -- What shows for a time: its field, the window, the field's value after.
    for _, t in ipairs({ { "lights", "RaceLights", "off" }, { "message", "RaceMessage" }, { "info", "RaceInfo" } }) do
        local left = t[1] .. "Left"
        if RaceHud[left] then
            RaceHud[left] = RaceHud[left] - dt
            if RaceHud[left] <= 0 then
                RaceHud[left] = nil
                RaceHud[t[1]] = t[3]
                Show(t[2], false)
            end
        end
    end
    UpdatePanel()
end

function UI:UpdateRaceHud(dt)
    RaceHud.Update(dt)
end

-- --- The calls of the race code, handed on outside a race ----------------

local earlier = RaceHud.earlier or {}
RaceHud.earlier = earlier
for _, name in ipairs({ "ShowHud", "HideHud", "ShowWowMsgById", "ShowInfoTextById", "LoadDataForLevel" }) do
    if earlier[name] == nil then earlier[name] = UI[name] or false end
end

local function Earlier(name, ...)
    local f = earlier[name]
    if f then return f(UI, ...) end
end

function UI:ShowHud()
    if not RaceHud.active then return Earlier("ShowHud") end
    if RaceHud.over then return end
    Show("RaceHud", true)
    RaceHud.shown = nil
    UpdatePanel()
end

function UI:HideHud()
    if RaceHud.active then RaceHud.Reset() end
    return Earlier("HideHud")
end

function UI:LoadDataForLevel(levelName)
    RaceHud.Reset()
    return Earlier("LoadDataForLevel", levelName)
end

-- A message for view 0 (view 1 has no HUD of its own).
local function ForView0(view)
    view = tonumber(view) or 0
    return view == 0
end

-- A text by id in one of the two lines, for its time.
local function ShowLine(field, path, textId, seconds, what)
    RaceHud[field] = RaceHud.TextOf(textId)
    RaceHud[field .. "Id"] = tostring(textId)
    RaceHud[field .. "Left"] = seconds
    SetText(path, 1, RaceHud[field])
    Show(path, true)
    Log(what .. " '" .. RaceHud[field] .. "'")
end

function UI:ShowWowMsgById(textId, view)
    if not RaceHud.active then return Earlier("ShowWowMsgById", textId, view) end
    if ForView0(view) then ShowLine("message", "RaceMessage", textId, RaceHud.MESSAGE_TIME, "message") end
end

function UI:ShowInfoTextById(textId)
    -- Called as a function as well as a method.
    if textId == nil and self ~= UI then textId = self end
    if not RaceHud.active then return Earlier("ShowInfoTextById", textId) end
    ShowLine("info", "RaceInfo", textId, RaceHud.INFO_TIME, "news")
end

-- --- The start lights ----------------------------------------------------

local function ShowLights(stage)
    local s = RaceHud.LIGHT_STAGES[stage]
    if not s then return end
    RaceHud.lightStage = stage
    local lit, colour = s[1], s[2]
    local t = UI.RaceLights
    local names = {}
    for lamp = 1, 3 do
        local on = lamp <= lit
        names[lamp] = on and colour or "off"
        SetText("RaceLights", lamp, "O")
        if t and t.w then t.w:SetColor(LAMP_COLOURS[names[lamp]], lamp, 0) end
    end
    RaceHud.lights = table.concat(names, " ")
    Show("RaceLights", true)
    Log("lights " .. RaceHud.lights)
end

function UI:SvetophoreStart()
    if not RaceHud.active then return end
    RaceHud.lightsLeft = nil
    ShowLights(1)
end

function UI:SvetophoreNext()
    if not RaceHud.active then return end
    ShowLights(math.min((RaceHud.lightStage or 0) + 1, #RaceHud.LIGHT_STAGES))
end

-- The green lights stay a moment after go.
function UI:SvetophoreHide()
    if not RaceHud.active then return end
    RaceHud.lightsLeft = RaceHud.LIGHTS_AFTER_GO
end

-- --- Laps and time ---------------------------------------------------------

function UI:ShowLapsCounter(view)
    if not (RaceHud.active and ForView0(view)) then return end
    RaceHud.laps = RaceHud.laps or 1
    RaceHud.shown = nil
end

function UI:SetLapsCounterMaxVal(n, view)
    if not (RaceHud.active and ForView0(view)) then return end
    RaceHud.laps = math.max(1, math.floor(tonumber(n) or 1))
    RaceHud.shown = nil
end

function UI:SetLapsCounterCurVal(n, view)
    if not (RaceHud.active and ForView0(view)) then return end
    RaceHud.lap = math.max(1, math.floor(tonumber(n) or 1))
    RaceHud.shown = nil
end

function UI:TimerSet(seconds, view)
    if not (RaceHud.active and ForView0(view)) then return end
    RaceHud.time = tonumber(seconds)
end

function UI:TimerReset(view)
    if not (RaceHud.active and ForView0(view)) then return end
    RaceHud.time = nil
end

-- --- The end ---------------------------------------------------------------

-- Rows by place: { name, place, time } (time -1: did not finish).
function UI:SetRaceResults(rows)
    local list = {}
    for i, row in ipairs(type(rows) == "table" and rows or {}) do
        if type(row) == "table" then
            list[#list + 1] = { name = tostring(row.name or "?"), place = tonumber(row.place) or i,
                                time = tonumber(row.time) or -1 }
        end
    end
    table.sort(list, function(a, b) return a.place < b.place end)
    RaceHud.results = list
    Log("results of " .. #list .. " racers")
end

-- The results' lines: "1.  Name   1:05.30", "did not finish" for no time.
function RaceHud.ResultLines()
    local lines = {}
    for i, row in ipairs(RaceHud.results or {}) do
        local time = row.time >= 0 and RaceHud.FormatTime(row.time) or Text("^Race_NotFinished")
        lines[i] = string.format("%d.  %s   %s", row.place, row.name, time)
    end
    return lines
end

local RESULT_ROWS = 4

local function ShowResults()
    local t = UI.Menu_RaceOver
    if not (t and t.w and CreateWStr) then return end
    local lines = RaceHud.ResultLines()
    -- The frame is layer 0, the title 1; the rows follow.
    for i = 1, RESULT_ROWS do
        local s = CreateWStr()
        s:FromMultiByte(lines[i] or "")
        t.w:SetText(s, 1 + i, 0)
    end
end

function UI:ShowFinalScreen()
    if not RaceHud.active then return end
    RaceHud.over = true
    for _, path in ipairs({ "RaceHud", "RaceLights", "RaceMessage", "RaceInfo" }) do Show(path, false) end
    SetCvarValue("timer_uiPause", 0)
    UiMenu.Show("RaceOver")
    Log("final screen")
end

local function Leave(level)
    if RaceHud.starting then return end
    RaceHud.starting = true
    SetCvarValue("timer_uiPause", 0)
    UiMenu.Hide()
    ScriptPrint("RaceHud: starting " .. tostring(level))
    RuleConsole("map " .. level)
end

function RaceHud.RaceAgain()
    Leave(RaceHud.level or RaceHud.Level() or RaceHud.TITLE_LEVEL)
end

function RaceHud.ToTitle()
    Leave(RaceHud.TITLE_LEVEL)
end

-- Escape and the pad's Start while driving: the pause menu during a race,
-- the final screen again after it; outside a race the game quits, as the
-- key does there.
function RaceHud.Escape()
    if not RaceHud.active then
        RuleConsole("quit")
        return
    end
    if UiMenu.Shown() then return end
    if RaceHud.over then
        UiMenu.Show("RaceOver")
        return
    end
    SetCvarValue("timer_uiPause", 1)
    UiMenu.Show("RacePause")
end

function RaceHud.Resume()
    UiMenu.Hide()
    SetCvarValue("timer_uiPause", 0)
end

-- The cabin view and the chase camera, in turn.
function RaceHud.ToggleView()
    if not RaceHud.active then return end
    local mode = GetCvarValue and GetCvarValue("cam_mode") or 2
    SetCvarValue("cam_mode", mode == 7 and 2 or 7)
end

local function Centred(width, count)
    local h = UiMenu.PanelHeight(count)
    return Quat((1280 - width) / 2, (960 - h) / 2, width, h)
end

UiMenu.Define("RaceOver", {
    title = "^Race_Results",
    rect = Quat(290, 200, 700, 500),
    items = {
        { name = "Again", text = "^Race_Again", action = function() RaceHud.RaceAgain() end },
        { name = "Title", text = "^Hud_ToTitle", action = function() RaceHud.ToTitle() end },
    },
    back = function() UiMenu.Hide() end,
    body = { lines = { "", "", "", "" }, rect = Quat(60, 90, 580, 200), height = 26 },
    onShow = ShowResults,
})

UiMenu.Define("RacePause", {
    title = "^Menu_Pause",
    rect = Centred(600, 5),
    items = {
        { name = "Resume", text = "^Menu_Resume", action = function() RaceHud.Resume() end },
        { name = "Again", text = "^Race_Again", action = function() RaceHud.RaceAgain() end },
        { name = "Options", text = "^Menu_Options", action = function() OptionsMenu.Open("RacePause") end },
        { name = "Title", text = "^Menu_QuitToTitle", action = function() RaceHud.ToTitle() end },
        { name = "Quit", text = "^Menu_Quit", action = function() TitleMenu.AskQuit("RacePause") end },
    },
    back = function() RaceHud.Resume() end,
})
