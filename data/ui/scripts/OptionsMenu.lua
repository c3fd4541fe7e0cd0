-- The Options menu, from the title and from the pause menu: display (window
-- size, full screen, vertical sync, brightness), sound (the volume of each
-- category, with a sample at the new volume), controls (the board's keys and
-- pad buttons, and on pages of their own the action game's and the race's:
-- choose an action, then press a key or a pad button), the
-- language and the player's profile (ProfileMenu.lua). Every change applies at once and is kept in the user
-- configuration: the console variables it sets are archived, and the keys
-- chosen here are bound at once and kept as the alias "opt_keys": its bind
-- commands take the bundled keys (autoexec.cfg binds them at every start,
-- then runs the alias) off the actions changed here and bind the chosen ones.
UI = UI or {}
OptionsMenu = OptionsMenu or {}

-- The board's control mode, and the actions that may be rebound here with
-- the keys and pad buttons autoexec.cfg gives them.
OptionsMenu.BOARD_MODE = 64
OptionsMenu.ACTIONS = {
    { id = "left", text = "^Controls_Left", command = "+chess_moveleft 0",
      keys = { "leftarrow" }, pads = {} },
    { id = "right", text = "^Controls_Right", command = "+chess_moveright 0",
      keys = { "rightarrow" }, pads = {} },
    { id = "up", text = "^Controls_Up", command = "+chess_moveup 0",
      keys = { "uparrow" }, pads = {} },
    { id = "down", text = "^Controls_Down", command = "+chess_movedown 0",
      keys = { "downarrow" }, pads = {} },
    { id = "choose", text = "^Controls_Choose", command = "chess_action 0",
      keys = { "enter" }, pads = { "xinput_a" } },
    { id = "cancel", text = "^Controls_Cancel", command = "chess_cancel 0",
      keys = { "backspace" }, pads = { "xinput_b" } },
    { id = "top", text = "^Controls_TopView", command = "+camShowTop2d 0",
      keys = { "t" }, pads = {} },
    { id = "weaker", text = "^Controls_Weaker", command = "chess_prev 0",
      keys = { "[" }, pads = {} },
    { id = "stronger", text = "^Controls_Stronger", command = "chess_next 0",
      keys = { "]" }, pads = {} },
}

-- The action game's actions (the character camera's control mode, which the
-- battles on the board share).
OptionsMenu.ACTION_MODE = 16
OptionsMenu.ACTION_ACTIONS = {
    { id = "act_forward", text = "^Controls_Act_Forward", command = "+char_move_fwd",
      keys = { "uparrow", "w" }, pads = {} },
    { id = "act_back", text = "^Controls_Act_Back", command = "+char_move_back",
      keys = { "downarrow", "s" }, pads = {} },
    { id = "act_left", text = "^Controls_Act_Left", command = "+char_move_left",
      keys = { "a", "leftarrow" }, pads = {} },
    { id = "act_right", text = "^Controls_Act_Right", command = "+char_move_right",
      keys = { "d", "rightarrow" }, pads = {} },
    { id = "act_fire", text = "^Controls_Act_Fire", command = "char_attack",
      keys = { "mouse1", "space" }, pads = { "xinput_a" } },
    { id = "act_alt", text = "^Controls_Act_Alt", command = "char_attack2",
      keys = { "mouse2", "r" }, pads = { "xinput_x" } },
    { id = "act_jump", text = "^Controls_Act_Jump", command = "char_leap",
      keys = { "e" }, pads = { "xinput_y" } },
    { id = "act_block", text = "^Controls_Act_Block", command = "+char_block",
      keys = { "shift" }, pads = { "xinput_b" } },
    -- The player's other commands, on a page of their own.
    { id = "act_crouch", text = "^Controls_Act_Crouch", command = "+char_crouch",
      keys = { "c" }, pads = { "xinput_lthumb" }, page = 2 },
    { id = "act_grenade", text = "^Controls_Act_Grenade", command = "char_grenade",
      keys = { "g" }, pads = { "xinput_rshift" }, page = 2 },
    { id = "act_roll", text = "^Controls_Act_Roll", command = "char_roll",
      keys = { "v" }, pads = { "xinput_lshift" }, page = 2 },
    { id = "act_use", text = "^Controls_Act_Use", command = "char_use",
      keys = { "f" }, pads = { "xinput_rthumb" }, page = 2 },
    { id = "act_next", text = "^Controls_Act_NextWeapon", command = "char_nextWeapon",
      keys = { "q" }, pads = { "xinput_right" }, page = 2 },
    { id = "act_prev", text = "^Controls_Act_PrevWeapon", command = "char_prevWeapon",
      keys = { "z" }, pads = { "xinput_left" }, page = 2 },
}
for _, action in ipairs(OptionsMenu.ACTION_ACTIONS) do action.mode = OptionsMenu.ACTION_MODE end

-- The race's actions (the game's control mode, while a car is driven).
OptionsMenu.RACE_MODE = 1
OptionsMenu.RACE_ACTIONS = {
    { id = "veh_forward", text = "^Controls_Veh_Forward", command = "+veh_forward",
      keys = { "uparrow", "w" }, pads = {} },
    { id = "veh_back", text = "^Controls_Veh_Back", command = "+veh_back",
      keys = { "downarrow", "s" }, pads = {} },
    { id = "veh_left", text = "^Controls_Veh_Left", command = "+veh_left",
      keys = { "a", "leftarrow" }, pads = {} },
    { id = "veh_right", text = "^Controls_Veh_Right", command = "+veh_right",
      keys = { "d", "rightarrow" }, pads = {} },
    { id = "veh_handbrake", text = "^Controls_Veh_Handbrake", command = "+veh_handbrake",
      keys = { "space" }, pads = {} },
    { id = "veh_boost", text = "^Controls_Veh_Boost", command = "+veh_boost",
      keys = { "shift" }, pads = {} },
    { id = "veh_horn", text = "^Controls_Veh_Horn", command = "+veh_horn",
      keys = { "h" }, pads = {} },
    { id = "veh_lookBack", text = "^Controls_Veh_LookBack", command = "+veh_lookBack",
      keys = { "c" }, pads = {} },
    { id = "veh_view", text = "^Controls_Veh_View", command = "scriptRun 'RaceHud.ToggleView()'",
      keys = { "v" }, pads = {} },
    { id = "veh_headlight", text = "^Controls_Veh_Headlight", command = "veh_headlight",
      keys = { "l" }, pads = {} },
    { id = "veh_repair", text = "^Controls_Veh_Repair", command = "veh_repair",
      keys = { "r" }, pads = {} },
    { id = "veh_respawn", text = "^Controls_Veh_Respawn", command = "veh_respawn",
      keys = { "enter" }, pads = {} },
}
for _, action in ipairs(OptionsMenu.RACE_ACTIONS) do action.mode = OptionsMenu.RACE_MODE end

-- The control mode an action is bound in.
local function ModeOf(action)
    return action.mode or OptionsMenu.BOARD_MODE
end

-- The languages offered, by their locale names.
OptionsMenu.LANGUAGES = {
    { name = "ENGLISH", text = "^Language_English" },
    { name = "GERMAN", text = "^Language_German" },
}

-- Window sizes offered besides the display's own modes (a window may be
-- smaller than any mode the display reports).
local WINDOW_SIZES = { { 640, 480 }, { 800, 600 }, { 1024, 768 }, { 1280, 720 }, { 1280, 960 }, { 1600, 900 },
                       { 1920, 1080 } }
local PAD_FIRST, PAD_LAST = 231, 250  -- the pad's button codes
local KEY_ESCAPE = 27

local function Manager()
    return SystemGetGlobalObject("UiManager")
end

local function Cvar(name, fallback)
    local v = GetCvarValue and GetCvarValue(name)
    if v == nil then return fallback end
    return v
end

local function Centred(width, count)
    local h = UiMenu.PanelHeight(count)
    return Quat((1280 - width) / 2, math.max(10, (960 - h) / 2), width, h)
end

-- The menu Back returns to: the title, or the pause menu on the board.
function OptionsMenu.Open(from)
    OptionsMenu.from = from or "Title"
    OptionsMenu.Refresh()
    UiMenu.Show("Options")
end

local function Back()
    UiMenu.Show(OptionsMenu.from or "Title")
end

local function ToOptions()
    UiMenu.Show("Options")
end

-- --- Display -------------------------------------------------------------

-- The window sizes: the display's modes and the usual window sizes that fit
-- the desktop, smallest first, with the size in use among them.
function OptionsMenu.WindowSizes()
    local seen, list = {}, {}
    local function add(w, h)
        local key = w .. "x" .. h
        if w > 0 and h > 0 and not seen[key] then
            seen[key] = true
            list[#list + 1] = { w, h }
        end
    end
    local modes = GetDisplayModes and GetDisplayModes() or {}
    for _, m in pairs(modes) do
        if type(m) == "table" then add(m.width or 0, m.height or 0) end
    end
    local dw, dh = Cvar("cl_desktopWidth", 0), Cvar("cl_desktopHeight", 0)
    for _, s in ipairs(WINDOW_SIZES) do
        if dw <= 0 or (s[1] <= dw and s[2] <= dh) then add(s[1], s[2]) end
    end
    add(Cvar("r_width", 1024), Cvar("r_height", 768))
    table.sort(list, function(a, b)
        if a[1] ~= b[1] then return a[1] < b[1] end
        return a[2] < b[2]
    end)
    return list
end

local function SizeValues()
    local values = {}
    for i, s in ipairs(OptionsMenu.WindowSizes()) do
        values[i] = {
            value = s[1] .. "x" .. s[2],
            text = function() return string.format(UiMenu.Text("^Options_Size"), s[1], s[2]) end,
        }
    end
    return values
end

local function OnOff()
    return { { text = "^Options_Off", value = 0 }, { text = "^Options_On", value = 1 } }
end

-- 0 % to 100 % in steps of 10; the value is the fraction.
local function Percents()
    local values = {}
    for i = 0, 10 do
        values[#values + 1] = {
            value = i / 10,
            text = function() return string.format(UiMenu.Text("^Options_Percent"), i * 10) end,
        }
    end
    return values
end

-- Applies a window size ("WxH") at once through the resolution command.
function OptionsMenu.SetWindowSize(size)
    local w, h = string.match(tostring(size), "^(%d+)x(%d+)$")
    if not w then return end
    RuleConsole("resolution " .. w .. " " .. h .. " " .. Cvar("r_fullscreen", 0))
end

function OptionsMenu.SetFullscreen(on)
    RuleConsole("resolution " .. Cvar("r_width", 1024) .. " " .. Cvar("r_height", 768) .. " " .. on)
end

local function SetVariable(name)
    return function(value)
        RuleConsole("set " .. name .. " " .. tostring(value))
    end
end

-- --- Sound ---------------------------------------------------------------

-- A sample of each category, played at the volume just set.
local SAMPLES = {
    s_masterVolume = "vd/ui/click",
    s_fxVolume = "vd/ui/click",
    s_musicVolume = "vd/ui/hover",
    s_voiceoverVolume = "vd/ui/back",
}

local function SetVolume(name)
    return function(value)
        RuleConsole("set " .. name .. " " .. tostring(value))
        local m = Manager()
        if m then m:PlayGlobalSound(SAMPLES[name] or "vd/ui/click", false, true) end
    end
end

-- --- Controls ------------------------------------------------------------

local function IsPad(name)
    local code = StringToKey and StringToKey(name) or 0
    return code >= PAD_FIRST and code <= PAD_LAST
end

-- The keys bound to an action in its control mode: keyboard names and pad
-- names.
function OptionsMenu.KeysOf(action)
    local keys, pads = {}, {}
    local found = GetKeysByCommand and GetKeysByCommand(action.command, ModeOf(action)) or {}
    for _, combo in pairs(found) do
        if type(combo) == "table" then
            local parts = {}
            for _, k in pairs(combo) do parts[#parts + 1] = k end
            local name = table.concat(parts, "+")
            if #parts == 1 and IsPad(parts[1]) then pads[#pads + 1] = name else keys[#keys + 1] = name end
        end
    end
    table.sort(keys)
    table.sort(pads)
    return keys, pads
end

-- A key's name in the language shown: "KeyName_<bind name>" of the string
-- tables, else the bind name with a capital.
local function KeyName(name)
    local text = UiMenu.Text("^KeyName_" .. name)
    if text ~= "" and not string.find(text, "_MISSING$") and text ~= "KeyName_" .. name then return text end
    return string.upper(string.sub(name, 1, 1)) .. string.sub(name, 2)
end

-- The text of an action's keys: "T", "Enter / Pad A".
function OptionsMenu.KeysText(action)
    if OptionsMenu.capturing == action then return UiMenu.Text("^Options_PressKey") end
    local keys, pads = OptionsMenu.KeysOf(action)
    local shown = {}
    for _, k in ipairs(keys) do shown[#shown + 1] = KeyName(k) end
    for _, p in ipairs(pads) do
        shown[#shown + 1] = string.format(UiMenu.Text("^Options_Pad"), string.upper((string.gsub(p, "^xinput_", ""))))
    end
    if #shown == 0 then return UiMenu.Text("^Options_NoKey") end
    return table.concat(shown, " / ")
end

-- The keys chosen here, by action id: { key = name, pad = name }.
OptionsMenu.chosen = OptionsMenu.chosen or {}

-- A choice of an earlier run (the alias put it back at start): the one key
-- or pad button an action has in place of its bundled ones.
function OptionsMenu.EarlierChoice(action)
    local keys, pads = OptionsMenu.KeysOf(action)
    local function other(now, bundled)
        if #now ~= 1 or #bundled == 0 then return nil end
        for _, b in ipairs(bundled) do
            if b == now[1] then return nil end
        end
        return now[1]
    end
    local c = { key = other(keys, action.keys or {}), pad = other(pads, action.pads or {}) }
    if c.key or c.pad then return c end
    return nil
end

-- Keeps the choices in the user configuration: an alias of bind commands
-- (in single quotes: the configuration keeps no double quotes in an alias),
-- all the unbinding first, so that a key chosen for one action survives the
-- bundled keys taken off another.
function OptionsMenu.KeepKeys()
    local off, on = {}, {}
    for _, list in ipairs({ OptionsMenu.ACTIONS, OptionsMenu.ACTION_ACTIONS, OptionsMenu.RACE_ACTIONS }) do
        for _, action in ipairs(list) do
            local c = OptionsMenu.chosen[action.id] or OptionsMenu.EarlierChoice(action)
            local mode = ModeOf(action)
            for kind, bundled in pairs({ key = action.keys or {}, pad = action.pads or {} }) do
                local name = c and c[kind]
                if name then
                    for _, old in ipairs(bundled) do
                        if old ~= name then off[#off + 1] = "bind " .. old .. " '' " .. mode end
                    end
                    on[#on + 1] = "bind " .. name .. " '" .. action.command .. "' " .. mode
                end
            end
        end
    end
    if #on == 0 then
        RuleConsole("unalias opt_keys")
        return
    end
    for _, line in ipairs(on) do off[#off + 1] = line end
    RuleConsole("alias opt_keys \"" .. table.concat(off, "; ") .. "\"")
end

-- Binds `name` (a key name) to an action in its control mode in place of
-- the action's keys of the same kind (keyboard or pad). False when the key
-- belongs to other control modes too (Escape, F12): those stay.
function OptionsMenu.Bind(action, name)
    if not name or name == "" then return false end
    local pad = IsPad(name)
    local mode = ModeOf(action)
    for _, bound in pairs(GetCommandsByKeys and GetCommandsByKeys(name, mode) or {}) do
        if type(bound) == "table" and bound.controlMode ~= mode then return false end
    end
    local keys, pads = OptionsMenu.KeysOf(action)
    for _, old in ipairs(pad and pads or keys) do
        RuleConsole("bind " .. old .. " \"\" " .. mode)
    end
    RuleConsole("bind " .. name .. " \"" .. action.command .. "\" " .. mode)
    return true
end

-- The key pressed while an action waits for one: binds it (Escape keeps the
-- keys as they were).
function OptionsMenu.Captured(key)
    local action = OptionsMenu.capturing
    OptionsMenu.capturing = nil
    local m = Manager()
    if key ~= KEY_ESCAPE then
        local name = KeyToString(key)
        if name and name ~= "" and OptionsMenu.Bind(action, name) then
            local entry = OptionsMenu.chosen[action.id] or OptionsMenu.EarlierChoice(action) or {}
            if IsPad(name) then entry.pad = name else entry.key = name end
            OptionsMenu.chosen[action.id] = entry
            OptionsMenu.KeepKeys()
            if m then m:PlayGlobalSound("vd/ui/click", false, true) end
        else
            ScriptPrint("Options: the key '" .. tostring(name) .. "' is kept for its own use")
            if m then m:PlayGlobalSound("vd/ui/back", false, true) end
        end
    end
    OptionsMenu.ShowKeys()
    return true
end

function OptionsMenu.ShowKeys()
    for _, name in ipairs({ "OptionsControls", "OptionsActionControls", "OptionsActionControls2", "OptionsRaceControls" }) do
        local menu = UiMenu.menus[name]
        for _, item in ipairs(menu and menu.items or {}) do
            if item.values then UiMenu.ShowValue(item) end
        end
    end
end

-- Choosing an action waits for its key.
local function Capture(action)
    return function()
        OptionsMenu.capturing = action
        OptionsMenu.ShowKeys()
    end
end

-- --- Language ------------------------------------------------------------

-- Switches the interface's language at once (kept as cl_lastLanguage).
function OptionsMenu.SetLanguage(name)
    if not name or (GetLanguage and GetLanguage() == name) then return end
    local shown = UiMenu.Shown()
    local focus = UiMenu.current and UiMenu.current.focus
    SetLanguage(name)
    OptionsMenu.Redraw(shown, focus)
end

-- After the language's resources were loaded again: the texts of the menus
-- and of the menu on screen are read anew.
function OptionsMenu.Redraw(shown, focus)
    OptionsMenu.Refresh()
    for _, menu in pairs(UiMenu.menus) do
        local t = UI[menu.path]
        if t and t.w then
            for _, item in ipairs(menu.items) do
                if item.values then UiMenu.ShowValue(item) end
            end
        end
    end
    -- The language's switch takes the interface's windows off the screen:
    -- the menu that was up comes back, its focus where it was.
    local menu = shown and UiMenu.menus[shown]
    if menu then
        focus = focus or menu.focus
        UiMenu.Show(shown)
        if focus then UiMenu.Focus(menu, focus) end
    end
end

-- --- The menus -------------------------------------------------------------

local function LanguageValues()
    local values = {}
    for i, l in ipairs(OptionsMenu.LANGUAGES) do values[i] = { text = l.text, value = l.name } end
    return values
end

UiMenu.Define("Options", {
    title = "^Menu_Options",
    rect = Centred(720, 6),
    items = {
        { name = "Display", text = "^Options_Display", action = function() UiMenu.Show("OptionsDisplay") end },
        { name = "Sound", text = "^Options_Sound", action = function() UiMenu.Show("OptionsSound") end },
        { name = "Controls", text = "^Options_Controls", action = function() UiMenu.Show("OptionsControls") end },
        { name = "Language", text = "^Options_Language", values = LanguageValues(), widget = "combo",
          onChange = function(v) OptionsMenu.SetLanguage(v) end },
        { name = "Player", text = "^Options_Player", action = function() ProfileMenu.Open() end },
        { name = "Back", text = "^Menu_Back", action = Back },
    },
    back = Back,
})

UiMenu.Define("OptionsDisplay", {
    title = "^Options_Display",
    rect = Centred(860, 5),
    items = {
        { name = "WindowSize", text = "^Options_WindowSize", values = SizeValues(), widget = "combo",
          onChange = function(v) OptionsMenu.SetWindowSize(v) end },
        { name = "Fullscreen", text = "^Options_Fullscreen", values = OnOff(), widget = "check",
          onChange = function(v) OptionsMenu.SetFullscreen(v) end },
        { name = "Vsync", text = "^Options_Vsync", values = OnOff(), widget = "check", onChange = SetVariable("r_vsync") },
        { name = "Brightness", text = "^Options_Brightness", values = Percents(), widget = "slider",
          onChange = SetVariable("r_brightness") },
        { name = "Back", text = "^Menu_Back", action = ToOptions },
    },
    back = ToOptions,
})

UiMenu.Define("OptionsSound", {
    title = "^Options_Sound",
    rect = Centred(760, 5),
    items = {
        { name = "Master", text = "^Options_MasterVolume", values = Percents(), widget = "slider", onChange = SetVolume("s_masterVolume") },
        { name = "Effects", text = "^Options_EffectsVolume", values = Percents(), widget = "slider", onChange = SetVolume("s_fxVolume") },
        { name = "Music", text = "^Options_MusicVolume", values = Percents(), widget = "slider", onChange = SetVolume("s_musicVolume") },
        { name = "Voices", text = "^Options_VoiceVolume", values = Percents(), widget = "slider",
          onChange = SetVolume("s_voiceoverVolume") },
        { name = "Back", text = "^Menu_Back", action = ToOptions },
    },
    back = ToOptions,
})

-- A page of actions, each waiting for its key when chosen; `extra` items
-- stand before Back.
local function ControlItems(actions, extra)
    local items = {}
    for _, action in ipairs(actions) do
        items[#items + 1] = {
            name = "Key_" .. action.id, text = action.text,
            values = { { text = function() return OptionsMenu.KeysText(action) end, value = action.id } },
            onChange = Capture(action),
        }
    end
    for _, item in ipairs(extra or {}) do items[#items + 1] = item end
    return items
end

local function ToControls()
    UiMenu.Show("OptionsControls")
end

-- The board's page ends with the way to the action game's page, a lower
-- button so that the page fits the layout's height.
local LINK_HEIGHT = 48
local controlItems = ControlItems(OptionsMenu.ACTIONS, {
    { name = "Action", text = "^Options_ActionControls", height = LINK_HEIGHT,
      action = function() UiMenu.Show("OptionsActionControls") end },
    { name = "Back", text = "^Menu_Back", action = ToOptions },
})
local controlsHeight = UiMenu.PanelHeight(#controlItems) - (UiMenu.PanelHeight(1) - UiMenu.PanelHeight(0)) + 14 + LINK_HEIGHT
local controls = UiMenu.Define("OptionsControls", {
    title = "^Options_Controls",
    rect = Quat(140, math.max(0, (960 - controlsHeight) / 2), 1000, controlsHeight),
    items = controlItems,
    back = ToOptions,
})

-- The action keys' pages: walking and the attacks, then the player's other
-- commands (a page each fits the layout's height).
local function ActionsOfPage(page)
    local list = {}
    for _, action in ipairs(OptionsMenu.ACTION_ACTIONS) do
        if (action.page or 1) == page then list[#list + 1] = action end
    end
    return list
end
local function ToActionControls()
    UiMenu.Show("OptionsActionControls")
end
local actionItems = ControlItems(ActionsOfPage(1), {
    { name = "More", text = "^Options_ActionControlsMore", height = LINK_HEIGHT,
      action = function() UiMenu.Show("OptionsActionControls2") end },
    { name = "Back", text = "^Menu_Back", action = ToControls },
})
local actionControls = UiMenu.Define("OptionsActionControls", {
    title = "^Options_ActionControls",
    rect = Quat(140, 40, 1000, UiMenu.PanelHeight(#actionItems)),
    items = actionItems,
    back = ToControls,
})
local actionItems2 = ControlItems(ActionsOfPage(2), {
    { name = "Race", text = "^Options_RaceControls", height = LINK_HEIGHT,
      action = function() UiMenu.Show("OptionsRaceControls") end },
    { name = "Back", text = "^Menu_Back", action = ToActionControls },
})
local actionControls2 = UiMenu.Define("OptionsActionControls2", {
    title = "^Options_ActionControlsMore",
    rect = Quat(140, 40, 1000, UiMenu.PanelHeight(#actionItems2)),
    items = actionItems2,
    back = ToActionControls,
})

-- The race's page, from the action game's second page (the board's page is full).
local function ToActionControls2()
    UiMenu.Show("OptionsActionControls2")
end
local raceItems = ControlItems(OptionsMenu.RACE_ACTIONS, {
    { name = "Back", text = "^Menu_Back", action = ToActionControls2 },
})
-- Lower buttons, so that the page fits the layout's height.
for _, item in ipairs(raceItems) do item.height = 50 end
local raceControls = UiMenu.Define("OptionsRaceControls", {
    title = "^Options_RaceControls",
    rect = Quat(140, 10, 1000, 940),
    items = raceItems,
    back = ToActionControls2,
})

-- While an action waits for its key, the next key or pad button is its key.
for _, menu in ipairs({ controls, actionControls, actionControls2, raceControls }) do
    local function TakeKey(key)
        if OptionsMenu.capturing and UiMenu.current == menu then return OptionsMenu.Captured(key) end
        return UiMenu.Key(menu, key)
    end
    local t = UI[menu.path]
    function t:F_OnKeyboardKeyDown(key, handle) return TakeKey(key) end
    function t:F_OnJoystickKeyDown(key, handle) return TakeKey(key) end
    for _, item in ipairs(menu.items) do
        local it = UI[item.path]
        function it:F_OnKeyboardKeyDown(key, handle) return TakeKey(key) end
        function it:F_OnJoystickKeyDown(key, handle) return TakeKey(key) end
    end
end

-- The choices stand on the settings in use whenever the menu opens.
local function Nearest(values, x)
    local best, bestIndex = nil, 1
    for i, v in ipairs(values) do
        local d = math.abs(v.value - x)
        if not best or d < best then best, bestIndex = d, i end
    end
    return values[bestIndex].value
end

function OptionsMenu.Refresh()
    local display = UiMenu.menus.OptionsDisplay
    display.items[1].values = SizeValues()
    UiMenu.SetValue("OptionsDisplay", "WindowSize", Cvar("r_width", 1024) .. "x" .. Cvar("r_height", 768))
    UiMenu.SetValue("OptionsDisplay", "Fullscreen", Cvar("r_fullscreen", 0) ~= 0 and 1 or 0)
    UiMenu.SetValue("OptionsDisplay", "Vsync", Cvar("r_vsync", 0) ~= 0 and 1 or 0)
    local percents = Percents()
    UiMenu.SetValue("OptionsDisplay", "Brightness", Nearest(percents, Cvar("r_brightness", 0.5)))
    for item, name in pairs({ Master = "s_masterVolume", Effects = "s_fxVolume", Music = "s_musicVolume",
                              Voices = "s_voiceoverVolume" }) do
        UiMenu.SetValue("OptionsSound", item, Nearest(percents, Cvar(name, 0.75)))
    end
    UiMenu.SetValue("Options", "Language", GetLanguage and GetLanguage() or "ENGLISH")
end
