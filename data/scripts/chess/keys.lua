-- The board's helper keys (bound in autoexec.cfg): a hint, the camera's
-- default view, full screen and the help screen.
--
-- The hint asks the help player for a move of the side to move (the
-- human's, on turn); its search runs beside the game, and when it answers
-- for the position it was asked about, the move's two squares are marked
-- with the target plates and the selection stands on the piece to move.
ChessKeys = ChessKeys or {}

-- The strength the help player searches with (an index of chess_ai's
-- strengths; the search takes about a second).
ChessKeys.HINT_STRENGTH = 1

local function Log(text)
    ScriptPrint("Chess: " .. text)
end

-- The last hint's squares (its marks are the targets' marks: choosing a
-- piece or a move hides them).
ChessKeys.hint = ChessKeys.hint or nil
-- The position (FEN) a running hint search was asked about.
ChessKeys.asked = ChessKeys.asked or nil

local function StrengthIndex()
    local count = (chess_ai and chess_ai.difficultTypeCount) or 1
    return math.max(0, math.min(count - 1, ChessKeys.HINT_STRENGTH))
end

-- Asks for a hint; refused (with a log line) unless the human may move.
function ChessKeys.Hint()
    local m = Mission
    if not (m and m.pos and m.HumanMayAct and Chess_FindHelpAiMove) then return false end
    if m.paused or m.fight or not m:HumanMayAct() then
        Log("no hint now")
        return false
    end
    ChessKeys.asked = m.pos:Fen()
    Chess_FindHelpAiMove(StrengthIndex())
    Log("hint asked")
    return true
end

-- The search's answer: the last line it reported is its best. Nil while
-- none is ready.
local function HelpMove()
    if not (Chess_IsHelpAiMoveAvailable and Chess_IsHelpAiMoveAvailable()) then return nil end
    local moves = Chess_GetHelpAiMoves()
    local best = moves and moves[table.getn(moves)]
    return best and best[1] or nil
end

-- Each frame on the board (the mission's update): shows an answer that
-- still fits the position.
function ChessKeys.Update()
    local m = Mission
    if not ChessKeys.asked or not (m and m.pos) then return end
    local text = HelpMove()
    if not text then return end
    local asked = ChessKeys.asked
    ChessKeys.asked = nil
    if m.pos:Fen() ~= asked or not m:HumanMayAct() then return end
    if type(text) ~= "string" or not m.pos:IsLegal(text) then
        Log("the hint " .. tostring(text) .. " is no legal move here")
        return
    end
    ChessKeys.Show(string.sub(text, 1, 2), string.sub(text, 3, 4))
    Log("hint " .. text)
end

-- Marks a hint's two squares (the chosen piece and its targets give way).
function ChessKeys.Show(from, to)
    local m = Mission
    if m.DropChoice then m:DropChoice() end
    local marks = m.marks and m.marks.targets or {}
    for k, square in ipairs({ from, to }) do
        local e = marks[k]
        if e then
            e:SetPos(m:SquareCentre(square))
            e:SetHidden(false)
        end
    end
    ChessKeys.hint = { from = from, to = to }
    local row, col = ChessRules.RowCol(from)
    if row then m:Select(row, col) end
end

-- The camera's default view of the board, as a game starts with it.
function ChessKeys.ResetCamera()
    RuleConsole("camInitDefault")
    Log("the camera is reset")
end

-- Full screen on or off at the same size, through the window's own switch.
function ChessKeys.ToggleFullscreen()
    local w, h = GetCvarValue("r_width"), GetCvarValue("r_height")
    if not (tonumber(w) and tonumber(h)) then return end
    local on = GetCvarValue("r_fullscreen") ~= 0
    ScriptPrint(on and "Window: back to a window" or "Window: to full screen")
    RuleConsole(string.format("resolution %d %d %d", w, h, on and 0 or 1))
end
