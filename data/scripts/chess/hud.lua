-- The chess level's game display beside the status line: both clocks when
-- the game has a time control, the moves played in standard notation, the
-- pieces each side has taken, a short notice line, and at the end the end
-- screen with the result, its reason, New game and Title. It also ends the
-- games the rules module does not: a position neither side can mate in,
-- a fallen flag, a resignation and an agreed draw, and a start position
-- that is already over.
--
-- The chess mission calls ChessHud.Reset from its preparation (a start or a
-- load), ChessHud.OnNewBoard when it sets up a new game, and ChessHud.Update
-- every frame. The HUD reads the mission's game (its start position, moves,
-- position and result) and keeps its own copy of the moves to write them in
-- standard notation. The windows are UI.ChessHud (ui/scripts/ChessHud.lua)
-- and the menu "GameOver".

ChessHud = ChessHud or {}
local H = ChessHud

-- The chess level plays its one session, index 0.
H.SESSION = 0
-- Rows of the move list on screen; the list follows the latest move, and
-- the mouse wheel scrolls back.
H.ROWS = 12
-- Seconds between the end of a game and its end screen (the last move is
-- seen first).
H.END_DELAY = 1.0
-- Seconds a notice stays.
H.NOTICE_TIME = 4.0

-- The time controls of the New game menu: minutes and the increment in
-- seconds a move.
H.TIME_CONTROLS = {
    { name = "none" },
    { name = "5+0", base = 300, increment = 0 },
    { name = "10+5", base = 600, increment = 5 },
    { name = "30+0", base = 1800, increment = 0 },
}

local function Text(key)
    if UiMenu and UiMenu.Text then return UiMenu.Text(key) end
    return (string.gsub(key, "^%^", ""))
end

local function Log(text)
    ScriptPrint("Chess: " .. text)
end

local function Networked()
    return network ~= nil and network.isMultiplayer == true
end

-- The time control of a name ("none" or unknown: nil).
function H.TimeControl(name)
    for _, c in ipairs(H.TIME_CONTROLS) do
        if c.name == name and c.base then return c end
    end
    return nil
end

-- The time control of the next games (the New game menu's choice).
function H.SetTimeControl(name)
    H.control = H.TimeControl(name)
end

-- Standard notation ----------------------------------------------------------

local function IsCastling(letter, from, to)
    return string.upper(letter) == "K" and math.abs(string.byte(from, 1) - string.byte(to, 1)) == 2
end

-- The standard notation of the legal coordinate move `text` in `pos`
-- (before it is played): "e4", "Nbd2", "exd5", "O-O", "e8=Q+", "Qh4#".
function H.Notation(pos, text)
    local from, to = string.sub(text, 1, 2), string.sub(text, 3, 4)
    local letter = pos:PieceAt(from)
    if not letter then return text end
    local kind = string.upper(letter)
    local san
    if IsCastling(letter, from, to) then
        san = string.sub(to, 1, 1) == "g" and "O-O" or "O-O-O"
    elseif kind == "P" then
        local takes = string.sub(from, 1, 1) ~= string.sub(to, 1, 1)
        san = (takes and (string.sub(from, 1, 1) .. "x") or "") .. to
        if string.len(text) == 5 then san = san .. "=" .. string.upper(string.sub(text, 5, 5)) end
    else
        -- Another piece of the same kind reaching the same square names the
        -- mover's file, else its rank, else both.
        local others, sameFile, sameRank = 0, false, false
        for _, m in ipairs(pos:LegalMoves()) do
            local f = string.sub(m, 1, 2)
            if string.sub(m, 3, 4) == to and f ~= from and pos:PieceAt(f) == letter then
                others = others + 1
                if string.sub(f, 1, 1) == string.sub(from, 1, 1) then sameFile = true end
                if string.sub(f, 2, 2) == string.sub(from, 2, 2) then sameRank = true end
            end
        end
        local which = ""
        if others > 0 then
            if not sameFile then which = string.sub(from, 1, 1)
            elseif not sameRank then which = string.sub(from, 2, 2)
            else which = from end
        end
        san = kind .. which .. (pos:PieceAt(to) and "x" or "") .. to
    end
    local after = pos:Copy()
    if after and after:Play(text) then
        if after:Status() == "checkmate" then san = san .. "#"
        elseif after:InCheck() then san = san .. "+" end
    end
    return san
end

-- Material ------------------------------------------------------------------

local KINDS = { "q", "r", "b", "n", "p" }
local VALUE = { p = 1, n = 3, b = 3, r = 5, q = 9, k = 0 }

-- The count of each kind per side: counts[0] white, counts[1] black.
function H.Counts(pos)
    local counts = { [0] = {}, [1] = {} }
    for _, k in ipairs({ "k", "q", "r", "b", "n", "p" }) do counts[0][k] = 0; counts[1][k] = 0 end
    for row = 1, 8 do
        for col = 1, 8 do
            local letter = pos:PieceAt(ChessRules.SquareName(row, col))
            if letter then
                local side = letter == string.upper(letter) and 0 or 1
                local k = string.lower(letter)
                counts[side][k] = counts[side][k] + 1
            end
        end
    end
    return counts
end

function H.Material(counts)
    local total = 0
    for k, n in pairs(counts) do total = total + VALUE[k] * n end
    return total
end

-- Whether a side's own pieces could never give mate: a bare king, or a king
-- with one knight or one bishop (the clock's rule when a flag falls).
local function CannotMate(c)
    return c.q == 0 and c.r == 0 and c.p == 0 and c.n + c.b <= 1
end

-- The colours (0 dark, 1 light) of the squares the bishops stand on.
local function BishopColours(pos)
    local colours = {}
    for row = 1, 8 do
        for col = 1, 8 do
            local letter = pos:PieceAt(ChessRules.SquareName(row, col))
            if letter == "b" or letter == "B" then colours[#colours + 1] = (row + col) % 2 end
        end
    end
    return colours
end

-- Whether no sequence of legal moves can end in a mate: king against king,
-- king and one minor piece against king, or king and bishop against king
-- and bishop with both bishops on squares of one colour. (A minor piece
-- each otherwise leaves a mate possible, so the game goes on.)
function H.InsufficientMaterial(pos)
    local counts = H.Counts(pos)
    local minors = 0
    for side = 0, 1 do
        local c = counts[side]
        if c.q > 0 or c.r > 0 or c.p > 0 then return false end
        minors = minors + c.n + c.b
    end
    if minors <= 1 then return true end
    if counts[0].n + counts[1].n == 0 and counts[0].b == 1 and counts[1].b == 1 then
        local colours = BishopColours(pos)
        return colours[1] == colours[2]
    end
    return false
end

-- The letters of the pieces of side `victim` missing since the game's start
-- position (queens first), as taken by the other side. A promoted piece
-- counts as the pawn it was.
function H.Taken(start, now, victim)
    local s, n = start[victim], now[victim]
    local promoted = 0
    for _, k in ipairs({ "q", "r", "b", "n" }) do promoted = promoted + math.max(0, n[k] - s[k]) end
    local text = ""
    for _, k in ipairs(KINDS) do
        local missing = s[k] - n[k]
        if k == "p" then missing = missing - promoted end
        for _ = 1, math.max(0, missing) do text = text .. string.upper(k) end
    end
    return text
end

-- The game's end ---------------------------------------------------------------

local REASON_KEY = {
    checkmate = "^Hud_ByCheckmate",
    stalemate = "^Hud_ByStalemate",
    repetition = "^Hud_ByRepetition",
    fifty = "^Hud_ByFifty",
    material = "^Hud_ByMaterial",
    time = "^Hud_OnTime",
    resignation = "^Hud_ByResignation",
    agreement = "^Hud_ByAgreement",
}

-- What ended the mission's finished game: { winner = 0, 1 or nil (a draw),
-- reason = a key of REASON_KEY }.
function H.EndInfo(mission)
    if H.ending then return H.ending end
    local pos = mission.pos
    local status = pos and pos:Status()
    if status == "checkmate" then return { winner = 1 - pos:Side(), reason = "checkmate" } end
    if status then return { reason = status } end
    -- A network game's agreed end (the mission's own texts).
    local result = tostring(mission.result)
    if result == "Draw agreed" then return { reason = "agreement" } end
    local side, how = string.match(result, "^Agreed: (%a+) (%a+)$")
    if side then
        local s = side == "white" and 0 or 1
        if how == "resigns" then return { winner = 1 - s, reason = "resignation" } end
        return { winner = s, reason = "agreement" }
    end
    return { reason = "agreement" }
end

-- The string-table keys of the end screen's two lines. A network game the
-- host left has no winner: its one line says so.
function H.EndKeys(info)
    if info.reason == "hostleft" then return "^Hud_HostLeft", nil end
    local head = info.winner == 0 and "^Hud_WhiteWins" or info.winner == 1 and "^Hud_BlackWins" or "^Hud_Draw"
    return head, REASON_KEY[info.reason] or "^Hud_ByAgreement"
end

-- The end screen's two lines: who won (or a draw) and why.
function H.EndTexts(info)
    local head, why = H.EndKeys(info)
    return Text(head), why and Text(why) or ""
end

-- Ends the mission's game for a reason the rules module does not know:
-- the session stops and keeps the final position.
function H.EndGame(mission, winner, reason)
    if not mission.pos or mission:IsOver() then return end
    H.ending = { winner = winner, reason = reason }
    local head, why = H.EndTexts(H.ending)
    mission.result = why ~= "" and head .. " " .. why or head
    mission.resultShown = { H.EndKeys(H.ending) }
    Log(mission.result)
    if not Networked() then
        Chess_StopSession(H.SESSION)
        Chess_SetNewSessionPosition(H.SESSION, mission.pos:Fen())
    end
    if mission.DropChoice then mission:DropChoice() end
end

-- What the position's checks and texts depend on: the game's start and the
-- moves played since (a new board or a resync starts a new game record).
local function PositionKey(mission)
    return tostring(mission.startFen) .. "#" .. #(mission.moves or {})
end

-- The rules' own ends (checkmate, stalemate, repetition, fifty moves) and
-- a position neither side can mate in; a start position that is already
-- over ends at once.
function H.CheckPosition(mission)
    if not mission.pos or mission:IsOver() or mission.fight then return end
    -- The rules' judgement only when the position changed, not every frame.
    local key = PositionKey(mission)
    if H.checkedKey == key then return end
    H.checkedKey = key
    local status = mission.pos:Status()
    if status then
        if status == "checkmate" then H.EndGame(mission, 1 - mission.pos:Side(), status)
        else H.EndGame(mission, nil, status) end
    elseif H.InsufficientMaterial(mission.pos) then
        H.EndGame(mission, nil, "material")
    end
end

-- The player gives up (the pause menu's Resign): the human against the
-- computer or over the network, whoever is on turn when two people play
-- here.
function H.Resign(mission)
    if not mission or not mission.pos or mission:IsOver() then return false end
    local side = mission.pos:Side()
    local computer = not Networked() and H.ComputerSide()
    if computer then
        side = 1 - computer
    elseif Networked() and game and (game.mainSide == 0 or game.mainSide == 1) then
        side = game.mainSide
    end
    if Networked() then
        -- The peer is told; its acceptance ends its game the same way.
        Chess_OfferGameEnd(-1, #(mission.moves or {}))
    end
    H.EndGame(mission, 1 - side, "resignation")
    return true
end

-- The pause menu's Offer draw. Two people here: they have agreed at this
-- machine. A network game: the offer goes to the peer (or accepts its
-- offer). The computer judges by the material on the board: it takes the
-- draw when it stands at least two pawns' worth behind, and declines
-- otherwise with a notice.
function H.OfferDraw(mission)
    if not mission or not mission.pos or mission:IsOver() then return false end
    if Networked() then
        if mission.Tab then mission:Tab() end
        H.Notice("^Hud_DrawOffered")
        return true
    end
    local computer = H.ComputerSide()
    if computer == nil then
        H.EndGame(mission, nil, "agreement")
        return true
    end
    local counts = H.Counts(mission.pos)
    local own, other = H.Material(counts[computer]), H.Material(counts[1 - computer])
    if own <= other - 2 then
        Log("the computer accepts the draw")
        H.EndGame(mission, nil, "agreement")
        return true
    end
    Log("the computer declines the draw")
    H.Notice("^Hud_DrawDeclined")
    return false
end

-- The computer's side in the session, or nil when people play both.
function H.ComputerSide()
    for side = 0, 1 do
        if Chess_GetSessionPlayerType(H.SESSION, side) == "ai" then return side end
    end
    return nil
end

function H.Notice(key)
    H.notice = { text = Text(key), left = H.NOTICE_TIME }
end

-- Clocks ---------------------------------------------------------------------

-- "4:59", and tenths under ten seconds ("0:09.5").
function H.ClockText(seconds)
    seconds = math.max(0, seconds)
    if seconds < 10 then return string.format("0:%04.1f", math.floor(seconds * 10) / 10) end
    local s = math.floor(seconds)
    return string.format("%d:%02d", math.floor(s / 60), s % 60)
end

-- Whether the side to move's clock runs: a game on, no pause menu, no
-- fight, and no network game (the peers do not share clocks).
local function ClockRuns(mission)
    return H.clock ~= nil and mission.pos ~= nil and not mission:IsOver() and not mission.paused and
           not mission.fight and not Networked()
end

local function StepClock(mission, dt)
    if not ClockRuns(mission) then return end
    local side = mission.pos:Side()
    H.clock[side] = H.clock[side] - dt
    if H.clock[side] <= 0 then
        H.clock[side] = 0
        -- The flag falls: the other side wins, unless it could never mate.
        local counts = H.Counts(mission.pos)
        local other = 1 - side
        if CannotMate(counts[other]) then
            H.EndGame(mission, nil, "time")
        else
            H.EndGame(mission, other, "time")
        end
    end
end

-- The move list ------------------------------------------------------------

local function FenFields(fen)
    local fields = {}
    for f in string.gmatch(fen or "", "%S+") do fields[#fields + 1] = f end
    return fields
end

-- The moves played: rows "1. e4 e5"; a game from a position with black
-- to move starts "1... e5".
function H.AddMove(san, side, number)
    local rows = H.rows
    if side == 0 or #rows == 0 or H.lastNumber ~= number then
        rows[#rows + 1] = number .. (side == 0 and ". " or "... ") .. san
    else
        rows[#rows] = rows[#rows] .. " " .. san
    end
    H.lastNumber = number
    -- A new move brings the list back to the latest rows.
    H.scroll = 0
end

-- Follows the mission's record: a new start (a load, a lost capture's new
-- position) goes on from there, keeping the rows already written; moves
-- since the last look are written, and their mover gets the increment.
local function SyncMoves(mission)
    local startFen = mission.startFen
    local moves = mission.moves or {}
    if not startFen then return end
    if startFen ~= H.startFen or #moves < H.played then
        H.startFen = startFen
        H.shadow = ChessRules.FromFen(startFen)
        H.played = 0
    end
    if not H.shadow then return end
    while H.played < #moves do
        local text = moves[H.played + 1]
        local fields = FenFields(H.shadow:Fen())
        local side, number = H.shadow:Side(), tonumber(fields[6]) or 1
        local san = H.Notation(H.shadow, text)
        if not H.shadow:Play(text) then
            -- The record holds a move the rules refuse: stop following it.
            Log("the move list stops at '" .. tostring(text) .. "'")
            H.shadow = nil
            return
        end
        H.AddMove(san, side, number)
        H.played = H.played + 1
        if H.clock and H.control and H.control.increment > 0 and H.played > 0 then
            H.clock[side] = H.clock[side] + H.control.increment
        end
    end
end

-- Game lifetime ----------------------------------------------------------------

-- A start or a load: nothing is shown of an earlier game.
function H.Reset()
    H.rows = {}
    H.lastNumber = nil
    H.startFen = nil
    H.shadow = nil
    H.played = 0
    H.ending = nil
    H.endShown = false
    H.endTime = 0
    H.scroll = 0
    H.notice = nil
    H.clock = nil
    H.startCounts = nil
    H.checkedKey = nil
    H.takenKey = nil
    H.shownTexts = {}
    if UiMenu and UiMenu.Shown and UiMenu.Shown() == "GameOver" then UiMenu.Hide() end
end

-- A new game at `pos`: the clocks of the time control, and a start
-- position that is already over ends at once.
function H.OnNewBoard(mission, pos)
    H.Reset()
    H.startCounts = H.Counts(pos)
    if H.control and not Networked() then
        H.clock = { [0] = H.control.base, [1] = H.control.base }
    end
    H.CheckPosition(mission)
end

-- The end screen's buttons. New game starts as the board's N key does.
function H.NewGame()
    UiMenu.Hide()
    if Mission and Mission.NewGame then Mission:NewGame(game and game.nextFen) end
end

function H.ToTitle()
    if GameMenu and GameMenu.QuitToTitle then GameMenu.QuitToTitle() end
end

function H.ShowEnd(mission)
    local info = H.EndInfo(mission)
    H.endTitle, H.endReason = H.EndTexts(info)
    Log("the end screen: " .. H.endTitle .. (H.endReason ~= "" and ", " .. H.endReason or ""))
    H.endShown = true
    if UiMenu and UiMenu.Show then UiMenu.Show("GameOver") end
end

function H.Update(mission, dt)
    if not mission.pos then return end
    if not H.rows then H.Reset() end
    if not H.startCounts then H.startCounts = H.Counts(ChessRules.FromFen(mission.startFen or mission.pos:Fen()) or mission.pos) end
    SyncMoves(mission)
    StepClock(mission, dt)
    H.CheckPosition(mission)
    local saved = LoadMenu and LoadMenu.CheckSaved and LoadMenu.CheckSaved(dt)
    if saved then H.Notice(saved) end
    if H.notice then
        H.notice.left = H.notice.left - dt
        if H.notice.left <= 0 then H.notice = nil end
    end
    if mission:IsOver() and not mission.fight then
        H.endTime = H.endTime + dt
        if not H.endShown and H.endTime >= H.END_DELAY and not (UiMenu and UiMenu.Shown and UiMenu.Shown()) then
            H.ShowEnd(mission)
        end
    else
        H.endTime = 0
    end
    H.Draw(mission)
end

-- Drawing --------------------------------------------------------------------

-- The layers of UI.ChessHud (see ui/scripts/ChessHud.lua).
H.LAYER = { clockWhite = 1, clockBlack = 2, header = 3, firstRow = 4 }
H.LAYER.takenHeader = H.LAYER.firstRow + H.ROWS
H.LAYER.takenWhite = H.LAYER.takenHeader + 1
H.LAYER.takenBlack = H.LAYER.takenHeader + 2
H.LAYER.notice = H.LAYER.takenHeader + 3

function H.Window()
    local t = UI and UI.ChessHud
    if t and t.w then return t.w end
    local m = SystemGetGlobalObject("UiManager")
    if not m or H.noWindow then return nil end
    m:CreateUiObj("UI.ChessHud", true, -1)
    t = UI and UI.ChessHud
    if not (t and t.w) then
        H.noWindow = true
        ScriptPrint("UI: the window 'UI.ChessHud' can not be made")
        return nil
    end
    return t.w
end

-- Whether a layer of the window shows `text`.
local function SameText(w, layer, text)
    if text == nil then return false end
    local shown = w:GetText(layer, 0)
    return shown ~= nil and shown:ToMultiByte() == text
end

local function SetLayerText(w, layer, text)
    if H.shownTexts[layer] == text then return end
    H.shownTexts[layer] = text
    H.scratch = H.scratch or CreateWStr()
    H.scratch:FromMultiByte(text)
    w:SetText(H.scratch, layer, 0)
end

-- The rows the list shows: the last ones, less the wheel's scroll.
function H.VisibleRows()
    local rows = H.rows or {}
    local maxScroll = math.max(0, #rows - H.ROWS)
    H.scroll = math.min(math.max(H.scroll or 0, 0), maxScroll)
    local first = math.max(1, #rows - H.ROWS + 1 - H.scroll)
    local shown = {}
    for i = first, math.min(#rows, first + H.ROWS - 1) do shown[#shown + 1] = rows[i] end
    return shown
end

-- Off the chess level (the title) neither the panel nor the status line
-- stays on screen.
function H.HideWindows()
    local m = SystemGetGlobalObject("UiManager")
    if not m then return end
    for _, name in ipairs({ "ChessHud", "ChessStatus" }) do
        local t = UI and UI[name]
        if t and t.w and t.w:IsOnScreen() then m:HideWindow(t.w:GetUiHandle()) end
    end
end

function H.Scroll(notches)
    H.scroll = (H.scroll or 0) + notches
    H.VisibleRows()
end

function H.Draw(mission)
    local w = H.Window()
    if not w or not CreateWStr then return end
    if not w:IsOnScreen() then
        if not (UiMenu and UiMenu.ShowUnder and UiMenu.ShowUnder(w)) then return end
    end
    local L = H.LAYER
    -- A language switch makes the interface's windows anew, their texts
    -- those of their definitions: the texts shown are then set again.
    if H.shownWindow ~= w or not SameText(w, L.header, H.shownTexts[L.header]) then
        H.shownWindow = w
        H.shownTexts = {}
    end
    local side = mission.pos:Side()
    if H.clock then
        SetLayerText(w, L.clockWhite, Text("^Hud_White") .. "  " .. H.ClockText(H.clock[0]))
        SetLayerText(w, L.clockBlack, Text("^Hud_Black") .. "  " .. H.ClockText(H.clock[1]))
    else
        SetLayerText(w, L.clockWhite, "")
        SetLayerText(w, L.clockBlack, "")
    end
    local m = SystemGetGlobalObject("UiManager")
    local gold = m and m:GetColorByName("Gold") or 0xFFFFC020
    local white = m and m:GetColorByName("White") or 0xFFFFFFFF
    if gold == 0 then gold = 0xFFFFC020 end
    if white == 0 then white = 0xFFFFFFFF end
    local running = H.clock and not mission:IsOver()
    for s, l in pairs({ [0] = L.clockWhite, [1] = L.clockBlack }) do
        local layer = w:GetLayer(8, l, 0)
        if layer then layer:SetColor((running and s == side) and gold or white) end
    end
    SetLayerText(w, L.header, Text("^Hud_Moves"))
    local shown = H.VisibleRows()
    for i = 1, H.ROWS do SetLayerText(w, L.firstRow + i - 1, shown[i] or "") end
    SetLayerText(w, L.takenHeader, Text("^Hud_Taken"))
    local key = PositionKey(mission)
    if H.takenKey ~= key then
        H.takenKey = key
        local start, now = H.startCounts, H.Counts(mission.pos)
        H.takenByWhite = start and H.Taken(start, now, 1) or ""
        H.takenByBlack = start and H.Taken(start, now, 0) or ""
    end
    SetLayerText(w, L.takenWhite, Text("^Hud_White") .. ": " .. H.takenByWhite)
    SetLayerText(w, L.takenBlack, Text("^Hud_Black") .. ": " .. H.takenByBlack)
    SetLayerText(w, L.notice, H.notice and H.notice.text or "")
end
