-- The quick-time fight's overlay: which button to press and when, the grade
-- of the press, and each fighter's health and rage orbs. The fight calls
--   UI:QteStartWaitInput(player, button, beat)  a prompt: button 0..3 (A, B,
--       X, Y), the beat in seconds after which it is to be pressed;
--   UI:QteFinishInput(player, grade)  the prompt ended: 0 wrong or too early,
--       1 too late, 2 ok, 3 good, 4 perfect (the fight plays its sound);
--   UI:HideQteHud()  the fight is over;
-- and the mission calls UI:ShowQteHud() when a fight begins, so that the
-- orbs stand from its first greeting.
--
-- The prompt shows the pad's face button while the pad is the device in
-- use, else the keyboard's arrow key with its letter (the mouse does not
-- answer prompts, so a player on the mouse sees the keys). A bar fills up to
-- the beat and turns green in the span in which a press counts. With two
-- players at this machine (QteHud.headToHead, set by the mission for the
-- fight) each has a prompt of their own, player 0 on the left and player 1
-- on the right, showing the keys of their own set (by
-- sv_splitScreenControllerMode, as the fight maps them).
--
-- One window, UI.QteHud, over the whole screen (1280 x 960 layout,
-- "stretch"), taking no input; its layers, by index, are listed in QteHud.L.
UI = UI or {}
QteHud = QteHud or {}

local L = {
    PANEL = 0, ICON = 1, LETTER = 2, CAPTION = 3, BAR_BACK = 4, BAR = 5, BEAT = 6, GRADE = 7,
    -- Per player (0 the local one, on the left; 1 on the right): health
    -- socket and fill, rage socket and fill.
    ORBS = { [0] = { 8, 9, 10, 11 }, [1] = { 12, 13, 14, 15 } },
}
-- The prompt layers of each player: player 0's are the ones above, the
-- second local player's follow the orbs in the same order.
local PROMPT_NAMES = { "PANEL", "ICON", "LETTER", "CAPTION", "BAR_BACK", "BAR", "BEAT", "GRADE" }
L.PLAYER = { [0] = {}, [1] = {} }
for i, name in ipairs(PROMPT_NAMES) do
    L.PLAYER[0][name] = L[name]
    L.PLAYER[1][name] = 15 + i
end
QteHud.L = L

-- Layout, in 1280 x 960 pixels.
-- The prompt stands below the fighters, the grade between them and it.
local PANEL = Quat(530, 650, 220, 230)
local ICON = Quat(578, 666, 124, 124)
local CAPTION = Quat(530, 790, 220, 36)
local BAR = Quat(555, 838, 170, 18)
local GRADE = Quat(390, 572, 500, 70)
-- With two players each prompt stands this far left (player 0) or right
-- (player 1) of the middle.
local SPLIT = 260
local ORB_RECTS = {
    [0] = { Quat(40, 800, 120, 120), Quat(170, 840, 80, 80) },
    [1] = { Quat(1120, 800, 120, 120), Quat(1030, 840, 80, 80) },
}
local TO_VIRTUAL = 1024 / 1280  -- the layout's scale on the 1024 x 768 screen
local GRACE = 0.15              -- seconds round the beat in which a press counts
local GRADE_TIME = 1.0          -- seconds a grade stays

local BUTTON_LETTER = { [0] = "A", [1] = "B", [2] = "X", [3] = "Y" }
local PAD_TEXTURE = { [0] = "qte_pad_a", [1] = "qte_pad_b", [2] = "qte_pad_x", [3] = "qte_pad_y" }
local KEY_TEXTURE = { [0] = "qte_key_down", [1] = "qte_key_right", [2] = "qte_key_left", [3] = "qte_key_up" }
-- The letter keys beside the arrows, and the number pad's keys, by button.
local KEY_LETTER = { [0] = "S", [1] = "D", [2] = "A", [3] = "W" }
local NUM_LETTER = { [0] = "2", [1] = "6", [2] = "4", [3] = "8" }
-- The arrow keys' names for texts, by button.
local ARROW_NAME = { [0] = "^Qte_KeyDown", [1] = "^Qte_KeyRight", [2] = "^Qte_KeyLeft", [3] = "^Qte_KeyUp" }
local GRADE_TEXT = { [0] = "^Qte_Miss", [1] = "^Qte_Late", [2] = "^Qte_Ok", [3] = "^Qte_Good", [4] = "^Qte_Perfect" }
local GRADE_COLOUR = { [0] = 0xFFFF4040, [1] = 0xFFFF8040, [2] = 0xFFF0F0F0, [3] = 0xFF60FF60, [4] = 0xFFFFC020 }
local BAR_EARLY, BAR_NOW = 0xFFFFC020, 0xFF40E060

-- The pad's QTE keys and the keyboard's, by name (see the fight's key maps).
local PAD_KEYS = { "xinput_a", "xinput_b", "xinput_x", "xinput_y", "xinput_up", "xinput_down", "xinput_left",
                   "xinput_right" }
local BOARD_KEYS = { "leftarrow", "uparrow", "rightarrow", "downarrow", "a", "w", "d", "s" }

local function TextureLayer(name, rect, colour)
    return { layerType = 1, texture = name, rect = rect, color = colour or "^White" }
end

local function TextLayer(rect, height)
    return {
        layerType = 8,
        rect = rect,
        color = "^White",
        formatFlags = "TF_HCENTER TF_VCENTER TF_SINGLELINE",
        font = { patternName = "Default", height = height, scaledForResolution = true },
    }
end

local function BeatRect(bar) return Quat(bar.x + bar.z - 3, bar.y - 6, 3, bar.w + 12) end

local function Layers()
    local layers = {}
    for p = 0, 1 do
        local P = L.PLAYER[p]
        layers[P.PANEL + 1] = { layerType = 4, frame = "StatusPanel", rect = PANEL }
        layers[P.ICON + 1] = TextureLayer("qte_key_down", ICON)
        layers[P.LETTER + 1] = TextLayer(ICON, 60)
        layers[P.CAPTION + 1] = TextLayer(CAPTION, 26)
        layers[P.BAR_BACK + 1] = TextureLayer("white", BAR, "FF1A2030")
        layers[P.BAR + 1] = TextureLayer("white", BAR, "FFFFC020")
        layers[P.BEAT + 1] = TextureLayer("white", BeatRect(BAR))
        layers[P.GRADE + 1] = TextLayer(GRADE, 48)
    end
    for p = 0, 1 do
        local o, r = L.ORBS[p], ORB_RECTS[p]
        layers[o[1] + 1] = TextureLayer("qte_orb_empty", r[1])
        layers[o[2] + 1] = TextureLayer("qte_orb_health", r[1])
        layers[o[3] + 1] = TextureLayer("qte_orb_empty", r[2])
        layers[o[4] + 1] = TextureLayer("qte_orb_rage", r[2])
    end
    return layers
end

UI.QteHud = {
    def = {
        className = "Wnd",
        stretch = true,
        -- 16: the new-frame event (the bar and the orbs follow the fight);
        -- 2: no mouse hits and no keyboard focus.
        props = { name = "QteHud", rect = Quat(0, 0, 1280, 960), style = 18 },
        layers = Layers(),
    },
}

local function Manager()
    return SystemGetGlobalObject and SystemGetGlobalObject("UiManager") or nil
end

local function Window()
    return UI.QteHud and UI.QteHud.w
end

-- A text of the string tables ("^Key") as plain text; the key when missing.
local function Text(key)
    local m = Manager()
    local name = string.gsub(tostring(key), "^%^", "")
    local text = m and m:GetStringByName(name)
    return text and text:ToMultiByte() or name
end

local function SetText(layer, text)
    local w = Window()
    if not w or not CreateWStr then return end
    QteHud.texts = QteHud.texts or {}
    local t = QteHud.texts[layer]
    if not t then
        t = CreateWStr()
        QteHud.texts[layer] = t
    end
    t:FromMultiByte(text or "")
    w:SetText(t, layer, 0)
end

local function Visible(layer, on)
    local w = Window()
    if w then w:SetLayerVisible(on and true or false, layer, 0) end
end

local function Colour(layer, colour)
    local w = Window()
    if w then w:SetColor(colour, layer, 0) end
end

-- A layout rectangle at window layer `layer`.
local function Place(layer, x, y, width, height)
    local w = Window()
    if w then w:SetLayerRect(x * TO_VIRTUAL, y * TO_VIRTUAL, width * TO_VIRTUAL, height * TO_VIRTUAL, layer, 0) end
end

-- The key codes of a list of key names.
local function Codes(names)
    local byName, codes = {}, {}
    if Input_KeyToString then
        for code = 0, 330 do
            local name = Input_KeyToString(code)
            if name then byName[name] = code end
        end
    end
    for _, name in ipairs(names) do
        if byName[name] then codes[#codes + 1] = byName[name] end
    end
    return codes
end

local function AnyDown(codes)
    if not Input_IsKeyPressed then return false end
    for _, code in ipairs(codes) do
        if Input_IsKeyPressed(code) then return true end
    end
    return false
end

-- The device the prompts show: "pad" or "keys". The controller mode decides
-- who drives what (1: the pad only; 0 and 3: the keys only for the first
-- player); in mode 2 both answer and the last press that counted decides,
-- the pad when one is connected and nothing was pressed yet. The second
-- local player's set is fixed by the mode: a pad in modes 0 and 2 (the
-- second pad in 2), the keys in 1 and 3.
function QteHud.Device(player)
    local mode = GetCvarValue and tonumber(GetCvarValue("sv_splitScreenControllerMode")) or 2
    if player == 1 then return (mode == 1 or mode == 3) and "keys" or "pad" end
    local pad = IsXInputConnected and IsXInputConnected() or false
    if mode == 1 then return "pad" end
    if mode ~= 2 or not pad then return "keys" end
    return QteHud.lastDevice or "pad"
end

-- The keys a player's prompt names for `button` (0..3) on the keyboard:
-- the arrow (or nil when the arrows are not the player's) and the key
-- beside it.
function QteHud.Keys(player, button)
    local mode = GetCvarValue and tonumber(GetCvarValue("sv_splitScreenControllerMode")) or 2
    if player == 1 and mode == 3 then return button, NUM_LETTER[button] end
    -- Mode 3 leaves the arrows to the second player.
    if player == 0 and mode == 3 and QteHud.headToHead then return nil, KEY_LETTER[button] end
    return button, KEY_LETTER[button]
end

-- What a player's prompt asks for as a text ("left arrow or A", "X"), for
-- the status line; nil without a prompt.
function QteHud.PromptText(player)
    local prompt = QteHud.prompts and QteHud.prompts[player or 0]
    if not prompt then return nil end
    if prompt.device == "pad" then return BUTTON_LETTER[prompt.button] end
    local arrow, letter = QteHud.Keys(prompt.player, prompt.button)
    if not arrow then return letter end
    return string.format(Text("^Qte_KeyOr"), Text(ARROW_NAME[arrow]), letter)
end

-- Remembers which device a press came from (the key is still down while
-- the fight hears it).
function QteHud.NotePress()
    QteHud.padCodes = QteHud.padCodes or Codes(PAD_KEYS)
    QteHud.keyCodes = QteHud.keyCodes or Codes(BOARD_KEYS)
    if AnyDown(QteHud.padCodes) then
        QteHud.lastDevice = "pad"
    elseif AnyDown(QteHud.keyCodes) then
        QteHud.lastDevice = "keys"
    end
end

-- Where a player's prompt stands: the middle alone, to a side with two
-- players.
local function PromptShift(player)
    if not QteHud.headToHead then return 0 end
    return player == 0 and -SPLIT or SPLIT
end

local function PlacePrompt(player)
    local P, dx = L.PLAYER[player], PromptShift(player)
    local function At(layer, r) Place(layer, r.x + dx, r.y, r.z, r.w) end
    At(P.PANEL, PANEL)
    At(P.ICON, ICON)
    At(P.LETTER, ICON)
    At(P.CAPTION, CAPTION)
    At(P.BAR_BACK, BAR)
    At(P.BEAT, BeatRect(BAR))
    At(P.GRADE, GRADE)
end

local function ShowPrompt(player, on)
    local P = L.PLAYER[player]
    for _, layer in ipairs({ P.PANEL, P.ICON, P.LETTER, P.CAPTION, P.BAR_BACK, P.BAR, P.BEAT }) do
        Visible(layer, on)
    end
end

local function ShowOrbs(on)
    for p = 0, 1 do
        for _, layer in ipairs(L.ORBS[p]) do Visible(layer, on) end
    end
end

-- Fills an orb from the bottom by `value` (0..1): the fill layer keeps the
-- lower part of the socket's rectangle and of its texture.
local function FillOrb(layer, rect, value)
    local v = math.max(0, math.min(1, tonumber(value) or 0))
    local w = Window()
    if not w then return end
    Visible(layer, v > 0)
    if v <= 0 then return end
    Place(layer, rect.x, rect.y + rect.w * (1 - v), rect.z, rect.w * v)
    w:SetTextureCoordinates(0, 1 - v, 1, 1, layer, 0)
end

function QteHud.UpdateOrbs()
    for p = 0, 1 do
        local o, r = L.ORBS[p], ORB_RECTS[p]
        FillOrb(o[2], r[1], QTE_GetPieceHealth and QTE_GetPieceHealth(p) or 0)
        FillOrb(o[4], r[2], QTE_GetPieceRage and QTE_GetPieceRage(p) or 0)
    end
end

-- The bars: how far the time has run to the beat; green once a press counts.
function QteHud.UpdateBar()
    if not QTE_GetWaitInputParam then return end
    for player = 0, 1 do
        local prompt = QteHud.prompts and QteHud.prompts[player]
        local p = prompt and QTE_GetWaitInputParam(prompt.player)
        if p and p.active then
            local beat = math.max(tonumber(p.targetTime) or 1, 0.01)
            local since = tonumber(p.expireTime) or 0
            local f = math.max(0, math.min(1, since / beat))
            local P = L.PLAYER[player]
            Place(P.BAR, BAR.x + PromptShift(player), BAR.y, math.max(BAR.z * f, 1), BAR.w)
            Colour(P.BAR, since >= beat - GRACE and BAR_NOW or BAR_EARLY)
        end
    end
end

function UI.QteHud:F_OnNewFrame(sender, dt, gameDt)
    for player = 0, 1 do
        local left = QteHud.gradeLefts and QteHud.gradeLefts[player]
        if left then
            left = left - (tonumber(dt) or 0)
            QteHud.gradeLefts[player] = left > 0 and left or nil
            if left <= 0 then Visible(L.PLAYER[player].GRADE, false) end
        end
    end
    QteHud.UpdateBar()
    QteHud.UpdateOrbs()
    return false
end

function UI:ShowQteHud()
    local w, m = Window(), Manager()
    if not w or not m then
        if not QteHud.reported then
            QteHud.reported = true
            ScriptPrint("UI: the quick-time overlay 'UI.QteHud' can not be shown")
        end
        return false
    end
    if not w:IsOnScreen() then m:ShowWindow(w:GetUiHandle()) end
    if not QteHud.shown then
        for player = 0, 1 do
            ShowPrompt(player, false)
            Visible(L.PLAYER[player].GRADE, false)
            PlacePrompt(player)
        end
        QteHud.gradeLefts = {}
        QteHud.prompts = {}
    end
    ShowOrbs(true)
    QteHud.UpdateOrbs()
    QteHud.shown = true
    return true
end

-- A prompt: player 0's always, the second player's with two players here.
function UI:QteStartWaitInput(player, button, beat)
    player = tonumber(player) == 1 and 1 or 0
    if player == 1 and not QteHud.headToHead then return end
    if not UI:ShowQteHud() then return end
    local b = math.max(0, math.min(3, math.floor(tonumber(button) or 0)))
    local device = QteHud.Device(player)
    local prompt = { player = player, button = b, beat = beat, device = device }
    QteHud.prompts[player] = prompt
    if player == 0 then QteHud.prompt = prompt end
    local w, P = Window(), L.PLAYER[player]
    if device == "pad" then
        w:SetTexture(PAD_TEXTURE[b], P.ICON, 0)
        Visible(P.ICON, true)
        SetText(P.LETTER, BUTTON_LETTER[b])
        SetText(P.CAPTION, "")
    else
        local arrow, letter = QteHud.Keys(player, b)
        if arrow then
            w:SetTexture(KEY_TEXTURE[arrow], P.ICON, 0)
            SetText(P.LETTER, "")
            SetText(P.CAPTION, Text("^Qte_Or") .. " " .. letter)
        else
            SetText(P.LETTER, letter)
            SetText(P.CAPTION, "")
        end
    end
    PlacePrompt(player)
    Place(P.BAR, BAR.x + PromptShift(player), BAR.y, 1, BAR.w)
    Colour(P.BAR, BAR_EARLY)
    ShowPrompt(player, true)
    -- A letter alone stands on the panel without a keycap.
    if device ~= "pad" and not QteHud.Keys(player, b) then Visible(P.ICON, false) end
end

function UI:QteFinishInput(player, grade)
    player = tonumber(player) == 1 and 1 or 0
    if player == 1 and not QteHud.headToHead then return end
    local g = math.max(0, math.min(4, math.floor(tonumber(grade) or 0)))
    if player == 0 and g ~= 1 then QteHud.NotePress() end
    if QteHud.prompts then QteHud.prompts[player] = nil end
    if player == 0 then
        QteHud.prompt = nil
        QteHud.lastGrade = g
    end
    QteHud.grades = QteHud.grades or {}
    QteHud.grades[player] = g
    if not Window() then return end
    local P = L.PLAYER[player]
    ShowPrompt(player, false)
    SetText(P.GRADE, Text(GRADE_TEXT[g]))
    Colour(P.GRADE, GRADE_COLOUR[g])
    Visible(P.GRADE, true)
    QteHud.gradeLefts = QteHud.gradeLefts or {}
    QteHud.gradeLefts[player] = GRADE_TIME
end

function UI:HideQteHud()
    QteHud.prompt = nil
    QteHud.prompts = {}
    QteHud.shown = nil
    QteHud.gradeLefts = {}
    local w, m = Window(), Manager()
    if w and m and w:IsOnScreen() then m:HideWindow(w:GetUiHandle()) end
end
