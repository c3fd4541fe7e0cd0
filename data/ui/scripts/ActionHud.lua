-- The action game's overlay: a panel at the top left with the player's
-- health, energy, ammunition and grenades and the health of the monster
-- last asked for; a line of text under the top edge for the level's
-- messages (LogicHudMessage) and the player's news (rage, genes, abilities,
-- harvesting, what may be used); and a banner in the middle for the death
-- screen and the level's end. The crosshair is the player character's own
-- (drawn under the character camera). An action level's mission calls
--   UI:ShowActionHud()       when its play starts (or goes on from a save),
--   ActionHud.Update(dt)     every frame,
--   ActionHud.ShowBanner(key, seconds, after)   for the death screen and
--                            the end; `after` runs once the time is up;
-- leaving the level hides it (UI:HideHud). Escape and the pad's Start under
-- the character camera open the level's pause menu (GameMenu.lua), F1 and
-- the pad's Back the controls (HelpScreen.lua). Sizes are pixels of the
-- 1280 x 960 layout ("stretch").
UI = UI or {}
ActionHud = ActionHud or {}

ActionHud.PLAYER = "Player"          -- the player character's entity name
ActionHud.AUTOSAVE = "autosave"      -- the save folder of the level's autosaves
ActionHud.MESSAGE_TIME = 2.5         -- seconds a news line shows

local WIDTH, LINE, TOP = 660, 34, 10
local HEALTH_LAYER, ENERGY_LAYER, AMMO_LAYER, ENEMY_LAYER = 1, 2, 3, 4  -- after the frame
local PANEL_HEIGHT = TOP * 2 + LINE * 4

local function Line(rect, height, flags)
    return {
        layerType = 8,
        rect = rect,
        color = "^White",
        formatFlags = flags or "TF_LEFT TF_VCENTER TF_SINGLELINE",
        font = { patternName = "Default", height = height or 20, scaledForResolution = true },
    }
end

local function PanelLine(i)
    return Line(Quat(16, TOP + (i - 1) * LINE, WIDTH - 32, LINE))
end

UI.ActionHud = {
    def = {
        className = "Wnd",
        stretch = true,
        -- 2: no mouse hits and no keyboard focus.
        props = { name = "ActionHud", rect = Quat(30, 30, WIDTH, PANEL_HEIGHT), style = 2 },
        layers = {
            { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, WIDTH, PANEL_HEIGHT) },
            PanelLine(1), PanelLine(2), PanelLine(3), PanelLine(4),
        },
    },
}

-- A framed panel with one centred line of text (the race's HUD makes its
-- message lines with it too).
function ActionHud.TextPanel(name, x, y, width, height, textHeight)
    return {
        def = {
            className = "Wnd",
            stretch = true,
            props = { name = name, rect = Quat(x, y, width, height), style = 2 },
            layers = {
                { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, width, height) },
                Line(Quat(20, 0, width - 40, height), textHeight, "TF_CENTER TF_VCENTER TF_SINGLELINE"),
            },
        },
    }
end
ActionHud.Line = Line

-- The news line below the status panel (which ends at 30 + PANEL_HEIGHT),
-- clear of its last line.
UI.ActionHudText = ActionHud.TextPanel("ActionHudText", 190, 40 + PANEL_HEIGHT, 900, 64, 24)
UI.ActionBanner = ActionHud.TextPanel("ActionBanner", 290, 390, 700, 150, 44)

local function Manager()
    return SystemGetGlobalObject and SystemGetGlobalObject("UiManager") or nil
end

local function Log(text)
    ScriptPrint("Hud: " .. text)
end

-- A text of the string tables ("^Key"), or the text as it stands.
function ActionHud.Text(key)
    key = tostring(key or "")
    if string.sub(key, 1, 1) ~= "^" then return key end
    if UiMenu and UiMenu.Text then return UiMenu.Text(key) end
    return string.sub(key, 2)
end
local Text = ActionHud.Text

local texts = {}
local function SetText(path, layer, text)
    local t = UI[path]
    if not (t and t.w and CreateWStr) then return end
    local key = path .. layer
    local s = texts[key]
    if not s then
        s = CreateWStr()
        texts[key] = s
    end
    s:FromMultiByte(text or "")
    t.w:SetText(s, layer, 0)
end

local function Show(path, on)
    local t, m = UI[path], Manager()
    if not (t and t.w and m) then return false end
    if on and not t.w:IsOnScreen() then m:ShowWindow(t.w:GetUiHandle()) end
    if not on and t.w:IsOnScreen() then m:HideWindow(t.w:GetUiHandle()) end
    return true
end
-- A window's text layer and its showing, for the other HUDs too.
ActionHud.SetText = SetText
ActionHud.Show = Show

local function Container()
    return SystemGetGlobalObject and SystemGetGlobalObject("EntityContainer") or nil
end

-- The player character (nil when there is none).
function ActionHud.Player()
    local c = Container()
    local p = c and c:FindEntityByName(ActionHud.PLAYER)
    if p and p.GetEnergy then return p end
    return nil
end

-- The level's texts and the banner start anew.
function ActionHud.Reset()
    ActionHud.message, ActionHud.messageLeft = nil, nil
    ActionHud.banner = nil
    ActionHud.enemy = nil
    ActionHud.cameraIn = nil
    ActionHud.shown = nil
    Show("ActionHudText", false)
    Show("ActionBanner", false)
end

function UI:ShowActionHud()
    ActionHud.Reset()
    ActionHud.active = true
    if not Show("ActionHud", true) then
        ScriptPrint("UI: the action panel 'UI.ActionHud' can not be shown")
        return false
    end
    ActionHud.Update(0)
    return true
end

-- The character camera follows the player and turns with the mouse and the
-- right stick while no fixed framing is set: the framing of the battles
-- (cam_charFixedPos) is kept aside while an action level plays. The camera
-- takes its first look from the framing when its mode is entered, so the
-- mode is entered a few frames on (the free camera meanwhile) with a
-- framing from behind the player (the way it faces) and above, and the
-- framing is cleared the frame after.
ActionHud.CAMERA_FRAMES = 2
ActionHud.ENTRY_BACK, ActionHud.ENTRY_UP = 20, 15
function ActionHud.EntryFraming()
    local p = ActionHud.Player()
    local d = p and p.GetDir and p:GetDir()
    if not d or d.x * d.x + d.z * d.z < 1e-6 then d = Vec3(0, 0, -1) end
    local len = math.sqrt(d.x * d.x + d.z * d.z)
    return string.format("%.3f %d %.3f", -d.x / len * ActionHud.ENTRY_BACK, ActionHud.ENTRY_UP,
        -d.z / len * ActionHud.ENTRY_BACK)
end
function ActionHud.FollowCamera()
    if ActionHud.keptFraming == nil then
        ActionHud.keptFraming = GetCvarValue and GetCvarValue("cam_charFixedPos") or false
    end
    SetCvarValue("cam_charFixedPos", ActionHud.EntryFraming())
    SetCvarValue("cam_mode", 0)
    ActionHud.cameraIn = ActionHud.CAMERA_FRAMES
end

local function StepCamera()
    if not ActionHud.cameraIn then return end
    ActionHud.cameraIn = ActionHud.cameraIn - 1
    if ActionHud.cameraIn == 0 and not ActionHud.Player() then ActionHud.cameraIn = 1 end
    if ActionHud.cameraIn == 0 then
        SetCvarValue("cam_mode", 6)
    elseif ActionHud.cameraIn < 0 then
        ActionHud.cameraIn = nil
        SetCvarValue("cam_charFixedPos", "0 0 0")
    end
end

local function RestoreFraming()
    if ActionHud.keptFraming then SetCvarValue("cam_charFixedPos", ActionHud.keptFraming) end
    ActionHud.keptFraming = nil
end

function UI:HideActionHud()
    local was = ActionHud.active
    ActionHud.active = nil
    ActionHud.autosaveWanted = nil
    ActionHud.Reset()
    Show("ActionHud", false)
    RestoreFraming()
    if was then
        SetCvarValue("timer_uiPause", 0)
        local shown = UiMenu and UiMenu.Shown and UiMenu.Shown()
        if shown == "ActionPause" or shown == "ActionHelp" then UiMenu.Hide() end
    end
end

-- The game's HUD calls: a level left hides the panel; the rules' start
-- shows it where an action player plays.
function UI:HideHud()
    UI:HideActionHud()
end

function UI:ShowHud()
    if ActionHud.Player() then UI:ShowActionHud() end
end

-- A line of text under the top edge for `seconds` (the news time when nil).
function ActionHud.ShowText(text, seconds)
    if not ActionHud.active then return end
    local shown = Text(text)
    if shown == "" then return end
    ActionHud.message = shown
    ActionHud.messageLeft = tonumber(seconds) or ActionHud.MESSAGE_TIME
    SetText("ActionHudText", 1, shown)
    Show("ActionHudText", true)
    Log("shows '" .. shown .. "'")
end

-- The banner in the middle (the death screen, the level's end); `after`
-- runs once, `seconds` later.
function ActionHud.ShowBanner(key, seconds, after)
    ActionHud.banner = { left = tonumber(seconds) or 3, after = after }
    SetText("ActionBanner", 1, Text(key))
    Show("ActionBanner", true)
    Log("banner '" .. Text(key) .. "'")
end

function ActionHud.BannerShown()
    return ActionHud.banner ~= nil
end

local function Percent(value, max)
    value, max = tonumber(value) or 0, tonumber(max) or 0
    if max <= 0 then return 0 end
    return math.max(0, math.min(100, math.ceil(value * 100 / max)))
end

-- The panel's lines from the player (and the monster last asked for).
local function PanelLines(p)
    local health, energy, ammo = 0, 0, "-"
    if p then
        health = Percent(p:GetHealth(), p:GetMaxHealth())
        energy = Percent(p:GetEnergy(), p:GetMaxEnergy())
        local clip, reserve = nil, nil
        if p.GetAmmo then clip, reserve = p:GetAmmo() end
        if clip then ammo = clip .. " / " .. (reserve or 0) end
        ammo = ammo .. "   " .. Text("^Act_Grenades") .. ": " .. (p:GetGrenadeCount() or 0)
    end
    local enemy = ""
    local c = Container()
    local e = ActionHud.enemy and c and c:FindEntity(ActionHud.enemy)
    if e and e.GetDeadStatus and not e:GetDeadStatus() then
        enemy = Text("^Act_Enemy") .. ": " .. Percent(e:GetHealth(), e:GetMaxHealth()) .. " %"
    elseif ActionHud.enemy then
        ActionHud.enemy = nil
    end
    if enemy == "" and p and p.GetUseableEntity and (p:GetUseableEntity() or -1) ~= -1 then
        enemy = Text("^Act_Use")
    end
    return health, energy, ammo, enemy
end

-- Every frame of an action level: the panel, the news line's time, the
-- banner's time, and a save the autosave or the pause menu wrote.
function ActionHud.Update(dt)
    dt = tonumber(dt) or 0
    if not ActionHud.active then return end
    StepCamera()
    ActionHud.StepAutoSave()
    local health, energy, ammo, enemy = PanelLines(ActionHud.Player())
    local shown = health .. "|" .. energy .. "|" .. ammo .. "|" .. enemy
    if shown ~= ActionHud.shown then
        ActionHud.shown = shown
        ActionHud.health, ActionHud.energy, ActionHud.ammo, ActionHud.enemyLine = health, energy, ammo, enemy
        SetText("ActionHud", HEALTH_LAYER, Text("^Act_Health") .. ": " .. health .. " %")
        SetText("ActionHud", ENERGY_LAYER, Text("^Act_Energy") .. ": " .. energy .. " %")
        SetText("ActionHud", AMMO_LAYER, Text("^Act_Ammo") .. ": " .. ammo)
        SetText("ActionHud", ENEMY_LAYER, enemy)
    end
    if ActionHud.messageLeft then
        ActionHud.messageLeft = ActionHud.messageLeft - dt
        if ActionHud.messageLeft <= 0 then
            ActionHud.message, ActionHud.messageLeft = nil, nil
            Show("ActionHudText", false)
        end
    end
    local saved = LoadMenu and LoadMenu.CheckSaved and LoadMenu.CheckSaved(dt)
    if saved then ActionHud.ShowText(saved) end
    local banner = ActionHud.banner
    if banner then
        banner.left = banner.left - dt
        if banner.left <= 0 and not banner.done then
            banner.done = true
            if banner.after then banner.after() end
        end
    end
end

-- Escape and the pad's Start under the character camera: the rune runner's
-- menus while it runs, the pause menu in an action level (not over the
-- banner), nothing in the chess battles that share the control mode.
function ActionHud.Escape()
    if RuneRunnerHud and RuneRunnerHud.active then return RuneRunnerHud.Escape() end
    if not ActionHud.active or ActionHud.banner then return end
    GameMenu.Open()
end

-- F1 and the pad's Back: the controls, in an action level.
function ActionHud.Help()
    if not ActionHud.active or ActionHud.banner then return end
    HelpScreen.Open()
end

-- The level's autosave (LogicAutoSave runs AutoSave()): asked for at any
-- time of an action level (its start too), written by the next frame of
-- play with the player alive into its own save folder; "Game saved" shows
-- once it is there.
function ActionHud.AutoSave()
    ActionHud.autosaveWanted = true
    return true
end

function ActionHud.StepAutoSave()
    if not ActionHud.autosaveWanted or ActionHud.banner then return end
    local p = ActionHud.Player()
    if not p or p:GetDeadStatus() then return end
    ActionHud.autosaveWanted = nil
    LoadMenu.saveCount = (LoadMenu.saveCount or 0) + 1
    LoadMenu.pendingSave = { name = ActionHud.AUTOSAVE, waited = 0,
                             token = string.format("%d-%d", LoadMenu.saveCount, math.random(1, 999999999)) }
    Log("autosave")
    RuleConsole("testSave " .. ActionHud.AUTOSAVE)
end

function AutoSave()
    return ActionHud.AutoSave()
end

-- Whether the level's autosave may be loaded.
function ActionHud.HasAutoSave()
    return GetSavedGameInfo ~= nil and GetSavedGameInfo(ActionHud.AUTOSAVE) == "ok"
end

-- --- The game's messages -------------------------------------------------

local GAME = UI.EV_GAME_ENGINE_EVENT_START or 40
local MESSAGES = {
    { id = 50014, name = "F_OnEventRageMode" },
    { id = 50016, name = "F_OnEventPlayerDied" },
    { id = 50017, name = "F_OnEventGenesFound" },
    { id = 50019, name = "F_OnEventUseTarget" },
    { id = 50024, name = "F_OnEventHudMessage" },
    { id = 50026, name = "F_OnEventAbility" },
    { id = 50027, name = "F_OnEventHealthBar" },
    { id = 50028, name = "F_OnEventCocoonHarvest" },
}
ActionHud.MESSAGES = MESSAGES

function UI:RegisterUserScriptCallbackInfo()
    local m = Manager()
    if not m then return end
    m:BeginCallbackInfoRegistration()
    for _, msg in ipairs(MESSAGES) do m:RegisterCallbackInfoForEvent(GAME + msg.id - 50000, msg.name) end
    m:EndCallbackInfoRegistration()
end

function UI:SubscribeOnEngineEvents()
    local m = Manager()
    if not m then return end
    for _, msg in ipairs(MESSAGES) do m:SubscribeOnEngineEvent(msg.id) end
end

local hud = UI.ActionHud

function hud:F_SubscribeOnEvents()
    local m = Manager()
    if not (m and self.w) then return end
    for _, msg in ipairs(MESSAGES) do m:SubscribeUiObjOnEvent(self.w:GetUiHandle(), GAME + msg.id - 50000) end
end

-- 50014 {1 on, 0 off}
function hud:F_OnEventRageMode(sender, on)
    ActionHud.ShowText(on == 1 and "^Act_RageOn" or "^Act_RageOff")
    return false
end

-- 50016: the player died: the level's mission shows the death screen.
function hud:F_OnEventPlayerDied(sender)
    Log("the player died")
    if ActionHud.active and Mission and Mission.OnPlayerDied then Mission:OnPlayerDied() end
    return false
end

-- 50017 {genes found}
function hud:F_OnEventGenesFound(sender, count)
    ActionHud.ShowText(string.format(Text("^Act_Genes"), tonumber(count) or 0))
    return false
end

-- 50019: what may be used changed; the panel reads it again.
function hud:F_OnEventUseTarget(sender)
    ActionHud.shown = nil
    return false
end

-- 50024 {the LogicHudMessage's handle}: its text for its time.
function hud:F_OnEventHudMessage(sender, handle)
    local c = Container()
    local e = c and c:FindEntity(handle)
    if not (e and e.GetMessage) then return false end
    ActionHud.ShowText(e:GetMessage(), e:GetTimeToShow())
    return false
end

-- 50026 {ability, 1 allowed / 0 forbidden}
function hud:F_OnEventAbility(sender, ability, allowed)
    if allowed == 1 then ActionHud.ShowText("^Act_Ability") end
    return false
end

-- 50027 {the monster's handle}: its health on the panel.
function hud:F_OnEventHealthBar(sender, handle)
    ActionHud.enemy = handle
    ActionHud.shown = nil
    return false
end

-- 50028 {cocoon, puzzle}: a harvest began.
function hud:F_OnEventCocoonHarvest(sender)
    ActionHud.ShowText("^Act_Harvest")
    return false
end

-- --- Calls of the game's code --------------------------------------------

-- The genes placed in an ability's row of the harvest puzzle: the bundled
-- game has no puzzle screen, so every ability stands at its first level.
function UI.PuzzleGetNumActiveGenes(ability, row)
    return 0
end

-- A warning in the interface's message box: its handle, -1 when none shows.
function UI.ShowErrorMessage(title, textId, buttons)
    local m = Manager()
    if not (m and CreateWStr) then return -1 end
    local caption, message = CreateWStr(), CreateWStr()
    caption:FromMultiByte(Text("^" .. tostring(title)))
    message:FromMultiByte(Text("^" .. tostring(textId)))
    return m:MessageBox(caption, message, buttons == 2 and 0x2 or 0x1) or -1
end

function UI.RemoveUiObj(handle)
    local m = Manager()
    if m and handle and handle ~= -1 then m:RemoveUiObj(handle) end
end

-- The announcements of the rules by their string keys.
function UI:ShowInfoTextById(textId)
    ActionHud.ShowText("^" .. tostring(textId))
end

function UI:ShowWowMsgById(textId)
    ActionHud.ShowText("^" .. tostring(textId))
end
