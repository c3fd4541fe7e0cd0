-- The rules of chess for the game scripts: positions read from and written
-- as FEN, legal moves, check, checkmate, stalemate, threefold repetition and
-- the fifty-move rule. The engine answers no such question to the scripts, so
-- the mission keeps its own position here and checks it against the engine's.
--
-- Squares are named "a1" .. "h8" (or given as row = rank 1..8, column =
-- file 1..8); moves are coordinate text such as "e2e4" and "e7e8q".
--
--   local pos, err = ChessRules.FromFen(fen)   -- nil and a reason when refused
--   pos:LegalMoves()        -- every legal move as text
--   pos:Play("e2e4")        -- what the move did (see Play), or nil and a reason
--   pos:Status()            -- nil while the game goes on, else "checkmate",
--                           -- "stalemate", "repetition" or "fifty"
--
-- Inside, the board is a 10 x 12 mailbox (a1 = 21, h8 = 98, a frame of
-- off-board cells around it); white pieces are 1..6 (pawn, knight, bishop,
-- rook, queen, king), black ones the same negated, 0 an empty square. A move
-- is one number: from + 128 * to + 16384 * promotion + 131072 * kind.

ChessRules = ChessRules or {}
local R = ChessRules

local floor, abs = math.floor, math.abs
local concat = table.concat

local OFF = 99
local PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING = 1, 2, 3, 4, 5, 6
local NORMAL, DOUBLE, ENPASSANT, CASTLE = 0, 1, 2, 3
local WK, WQ, BK, BQ = 1, 2, 4, 8

local LETTER = { [1] = "P", [2] = "N", [3] = "B", [4] = "R", [5] = "Q", [6] = "K",
                 [-1] = "p", [-2] = "n", [-3] = "b", [-4] = "r", [-5] = "q", [-6] = "k" }
local PIECE_OF = {}
for code, letter in pairs(LETTER) do PIECE_OF[letter] = code end
local PROMO_OF = { q = QUEEN, r = ROOK, b = BISHOP, n = KNIGHT }
local PROMO_LETTER = { [QUEEN] = "q", [ROOK] = "r", [BISHOP] = "b", [KNIGHT] = "n" }

local FILE, RANK, NAME, SQUARE = {}, {}, {}, {}
local SQUARES = {}  -- the 64 board cells, a1 first
for i = 0, 119 do FILE[i] = -1; RANK[i] = -1 end
for rank = 0, 7 do
    for file = 0, 7 do
        local sq = 21 + file + 10 * rank
        FILE[sq], RANK[sq] = file, rank
        NAME[sq] = string.char(97 + file) .. (rank + 1)
        SQUARE[NAME[sq]] = sq
        SQUARES[#SQUARES + 1] = sq
    end
end

-- Castling rights kept by a move that touches a square.
local KEEP = {}
for i = 0, 119 do KEEP[i] = 15 end
KEEP[25] = 15 - WK - WQ; KEEP[28] = 15 - WK; KEEP[21] = 15 - WQ
KEEP[95] = 15 - BK - BQ; KEEP[98] = 15 - BK; KEEP[91] = 15 - BQ

local function HasBit(set, bit) return set % (bit + bit) >= bit end

-- AND[a * 16 + b] = a and b, bit by bit, for four-bit sets.
local AND = {}
for a = 0, 15 do
    for b = 0, 15 do
        local v = 0
        for _, bit in ipairs({ 1, 2, 4, 8 }) do
            if HasBit(a, bit) and HasBit(b, bit) then v = v + bit end
        end
        AND[a * 16 + b] = v
    end
end

local KNIGHT_STEPS = { 8, -8, 12, -12, 19, -19, 21, -21 }
local KING_STEPS = { 1, -1, 10, -10, 9, -9, 11, -11 }
local ROOK_STEPS = { 1, -1, 10, -10 }
local BISHOP_STEPS = { 9, -9, 11, -11 }

-- Whether side `by` (1 white, -1 black) attacks the square.
local function Attacked(b, sq, by)
    if by == 1 then
        if b[sq - 9] == 1 or b[sq - 11] == 1 then return true end
    else
        if b[sq + 9] == -1 or b[sq + 11] == -1 then return true end
    end
    local n = 2 * by
    if b[sq + 8] == n or b[sq - 8] == n or b[sq + 12] == n or b[sq - 12] == n or
       b[sq + 19] == n or b[sq - 19] == n or b[sq + 21] == n or b[sq - 21] == n then
        return true
    end
    local k = 6 * by
    if b[sq + 1] == k or b[sq - 1] == k or b[sq + 10] == k or b[sq - 10] == k or
       b[sq + 9] == k or b[sq - 9] == k or b[sq + 11] == k or b[sq - 11] == k then
        return true
    end
    local q, r, bi = 5 * by, 4 * by, 3 * by
    local x, t
    x = sq + 1;  t = b[x]; while t == 0 do x = x + 1;  t = b[x] end
    if t == r or t == q then return true end
    x = sq - 1;  t = b[x]; while t == 0 do x = x - 1;  t = b[x] end
    if t == r or t == q then return true end
    x = sq + 10; t = b[x]; while t == 0 do x = x + 10; t = b[x] end
    if t == r or t == q then return true end
    x = sq - 10; t = b[x]; while t == 0 do x = x - 10; t = b[x] end
    if t == r or t == q then return true end
    x = sq + 9;  t = b[x]; while t == 0 do x = x + 9;  t = b[x] end
    if t == bi or t == q then return true end
    x = sq - 9;  t = b[x]; while t == 0 do x = x - 9;  t = b[x] end
    if t == bi or t == q then return true end
    x = sq + 11; t = b[x]; while t == 0 do x = x + 11; t = b[x] end
    if t == bi or t == q then return true end
    x = sq - 11; t = b[x]; while t == 0 do x = x - 11; t = b[x] end
    if t == bi or t == q then return true end
    return false
end

-- Whether moving from -> to (and taking the pawn on `ep`, when given) leaves
-- the mover's king unattacked.
local function Safe(b, s, from, to, ksq, ep)
    local p, cap = b[from], b[to]
    b[to] = p; b[from] = 0
    local epcap
    if ep then epcap = b[ep]; b[ep] = 0 end
    if p == 6 * s then ksq = to end
    local ok = not Attacked(b, ksq, -s)
    b[from] = p; b[to] = cap
    if ep then b[ep] = epcap end
    return ok
end

-- Fills list[1..n] with the legal moves of the side to move; returns n.
local function Generate(pos, list)
    local b, s = pos.b, pos.side
    local ksq = pos.king[s]
    local kf, kr = FILE[ksq], RANK[ksq]
    local inCheck = Attacked(b, ksq, -s)
    local n = 0
    local fwd = 10 * s
    local startRank = s == 1 and 1 or 6
    local lastRank = s == 1 and 7 or 0
    local ep = pos.ep
    for i = 1, 64 do
        local from = SQUARES[i]
        local p = b[from] * s
        if p > 0 then
            -- A piece off every line through the own king cannot be pinned:
            -- its moves need no test unless the king is in check.
            local df, dr = FILE[from] - kf, RANK[from] - kr
            local test = inCheck or p == KING or df == 0 or dr == 0 or df == dr or df == -dr
            local base = from
            if p == PAWN then
                local to = from + fwd
                local promo = RANK[to] == lastRank
                if b[to] == 0 and (not test or Safe(b, s, from, to, ksq)) then
                    if promo then
                        for pr = QUEEN, KNIGHT, -1 do n = n + 1; list[n] = base + 128 * to + 16384 * pr end
                    else
                        n = n + 1; list[n] = base + 128 * to
                        local to2 = to + fwd
                        if RANK[from] == startRank and b[to2] == 0 and (not test or Safe(b, s, from, to2, ksq)) then
                            n = n + 1; list[n] = base + 128 * to2 + 131072 * DOUBLE
                        end
                    end
                elseif b[to] == 0 and not promo and RANK[from] == startRank then
                    -- The single step was refused (the king is in check): the
                    -- double step may still block.
                    local to2 = to + fwd
                    if b[to2] == 0 and Safe(b, s, from, to2, ksq) then
                        n = n + 1; list[n] = base + 128 * to2 + 131072 * DOUBLE
                    end
                end
                for side = -1, 1, 2 do
                    local to = from + fwd + side
                    local t = b[to]
                    if t ~= OFF and t * s < 0 then
                        if not test or Safe(b, s, from, to, ksq) then
                            if promo then
                                for pr = QUEEN, KNIGHT, -1 do n = n + 1; list[n] = base + 128 * to + 16384 * pr end
                            else
                                n = n + 1; list[n] = base + 128 * to
                            end
                        end
                    elseif to == ep and ep ~= 0 then
                        -- Taking en passant empties a second square: always tested.
                        if Safe(b, s, from, to, ksq, to - fwd) then
                            n = n + 1; list[n] = base + 128 * to + 131072 * ENPASSANT
                        end
                    end
                end
            elseif p == KNIGHT then
                for j = 1, 8 do
                    local to = from + KNIGHT_STEPS[j]
                    local t = b[to]
                    if (t == 0 or (t ~= OFF and t * s < 0)) and (not test or Safe(b, s, from, to, ksq)) then
                        n = n + 1; list[n] = base + 128 * to
                    end
                end
            elseif p == KING then
                for j = 1, 8 do
                    local to = from + KING_STEPS[j]
                    local t = b[to]
                    if (t == 0 or (t ~= OFF and t * s < 0)) and Safe(b, s, from, to, ksq) then
                        n = n + 1; list[n] = base + 128 * to
                    end
                end
                local rights = pos.castle
                if not inCheck and rights ~= 0 then
                    local kbit, qbit = WK, WQ
                    if s == -1 then kbit, qbit = BK, BQ end
                    if HasBit(rights, kbit) and b[from + 1] == 0 and b[from + 2] == 0 and b[from + 3] == 4 * s and
                       not Attacked(b, from + 1, -s) and not Attacked(b, from + 2, -s) then
                        n = n + 1; list[n] = base + 128 * (from + 2) + 131072 * CASTLE
                    end
                    if HasBit(rights, qbit) and b[from - 1] == 0 and b[from - 2] == 0 and b[from - 3] == 0 and
                       b[from - 4] == 4 * s and not Attacked(b, from - 1, -s) and not Attacked(b, from - 2, -s) then
                        n = n + 1; list[n] = base + 128 * (from - 2) + 131072 * CASTLE
                    end
                end
            else
                local first, last = 1, 8
                if p == ROOK then last = 4 elseif p == BISHOP then first = 5 end
                for j = first, last do
                    local step = KING_STEPS[j]
                    local to = from + step
                    local t = b[to]
                    while t == 0 do
                        if not test or Safe(b, s, from, to, ksq) then n = n + 1; list[n] = base + 128 * to end
                        to = to + step
                        t = b[to]
                    end
                    if t ~= OFF and t * s < 0 and (not test or Safe(b, s, from, to, ksq)) then
                        n = n + 1; list[n] = base + 128 * to
                    end
                end
            end
        end
    end
    return n
end

local function Decode(m)
    return m % 128, floor(m / 128) % 128, floor(m / 16384) % 8, floor(m / 131072)
end

-- Plays a legal move, keeping what Unmake needs.
local function Make(pos, m)
    local b, s = pos.b, pos.side
    local from, to, promo, kind = Decode(m)
    local ply = pos.ply + 1
    pos.ply = ply
    local p, cap = b[from], b[to]
    pos.uMove[ply], pos.uCap[ply], pos.uCastle[ply], pos.uEp[ply], pos.uHalf[ply] = m, cap, pos.castle, pos.ep, pos.half
    b[from] = 0
    if promo > 0 then b[to] = promo * s else b[to] = p end
    if kind == ENPASSANT then
        b[to - 10 * s] = 0
    elseif kind == CASTLE then
        if to > from then b[to + 1] = 0; b[to - 1] = 4 * s else b[to - 2] = 0; b[to + 1] = 4 * s end
    end
    if p == 6 * s then pos.king[s] = to end
    local c = pos.castle
    if c ~= 0 then pos.castle = AND[AND[c * 16 + KEEP[from]] * 16 + KEEP[to]] end
    if kind == DOUBLE then pos.ep = from + 10 * s else pos.ep = 0 end
    if p == s or cap ~= 0 then pos.half = 0 else pos.half = pos.half + 1 end
    if s == -1 then pos.full = pos.full + 1 end
    pos.side = -s
end

local function Unmake(pos)
    local ply = pos.ply
    local b, s = pos.b, -pos.side
    local from, to, promo, kind = Decode(pos.uMove[ply])
    local p = b[to]
    if promo > 0 then p = s end
    b[from] = p
    b[to] = pos.uCap[ply]
    if kind == ENPASSANT then
        b[to - 10 * s] = -s
    elseif kind == CASTLE then
        if to > from then b[to - 1] = 0; b[to + 1] = 4 * s else b[to + 1] = 0; b[to - 2] = 4 * s end
    end
    if p == 6 * s then pos.king[s] = from end
    pos.castle, pos.ep, pos.half = pos.uCastle[ply], pos.uEp[ply], pos.uHalf[ply]
    if s == -1 then pos.full = pos.full - 1 end
    pos.side = s
    pos.ply = ply - 1
end

local function MoveText(m)
    local from, to, promo = Decode(m)
    local text = NAME[from] .. NAME[to]
    if promo > 0 then text = text .. PROMO_LETTER[promo] end
    return text
end

local function Placement(b)
    local ranks = {}
    for rank = 7, 0, -1 do
        local row, run = {}, 0
        for file = 0, 7 do
            local p = b[21 + file + 10 * rank]
            if p == 0 then
                run = run + 1
            else
                if run > 0 then row[#row + 1] = tostring(run); run = 0 end
                row[#row + 1] = LETTER[p]
            end
        end
        if run > 0 then row[#row + 1] = tostring(run) end
        ranks[#ranks + 1] = concat(row)
    end
    return concat(ranks, "/")
end

local function CastleText(c)
    local t = (HasBit(c, WK) and "K" or "") .. (HasBit(c, WQ) and "Q" or "") ..
              (HasBit(c, BK) and "k" or "") .. (HasBit(c, BQ) and "q" or "")
    return t == "" and "-" or t
end

-- The repetition key: placement, side, castling rights and the en-passant
-- square only when a capture there is legal (otherwise the positions are the
-- same position).
local scratch = {}
local function Key(pos)
    local epText = "-"
    if pos.ep ~= 0 then
        local n = Generate(pos, scratch)
        for i = 1, n do
            if floor(scratch[i] / 131072) == ENPASSANT then epText = NAME[pos.ep]; break end
        end
    end
    return Placement(pos.b) .. (pos.side == 1 and " w " or " b ") .. CastleText(pos.castle) .. " " .. epText
end

local Position = {}
Position.__index = Position

local function NewPosition()
    local b = {}
    for i = 0, 119 do b[i] = OFF end
    for i = 1, 64 do b[SQUARES[i]] = 0 end
    return setmetatable({ b = b, side = 1, castle = 0, ep = 0, half = 0, full = 1, king = { [1] = 0, [-1] = 0 },
                          ply = 0, uMove = {}, uCap = {}, uCastle = {}, uEp = {}, uHalf = {}, seen = {} }, Position)
end

local function Words(text)
    local words = {}
    for w in string.gmatch(text, "%S+") do words[#words + 1] = w end
    return words
end

-- A position from a FEN text; the two counters may be left out (0 and 1).
-- A malformed text or an impossible position gives nil and the reason.
function R.FromFen(text)
    if type(text) ~= "string" then return nil, "not a text" end
    local w = Words(text)
    if #w < 4 or #w > 6 then return nil, "a FEN has four to six fields" end
    local pos = NewPosition()
    local b = pos.b
    local rank, file = 7, 0
    local count = { [1] = 0, [-1] = 0 }
    local kings = { [1] = 0, [-1] = 0 }
    for i = 1, #w[1] do
        local c = string.sub(w[1], i, i)
        if c == "/" then
            if file ~= 8 or rank == 0 then return nil, "a rank without eight squares" end
            rank, file = rank - 1, 0
        elseif string.find(c, "^[1-8]$") then
            file = file + tonumber(c)
            if file > 8 then return nil, "a rank without eight squares" end
        else
            local p = PIECE_OF[c]
            if not p then return nil, "a bad piece letter '" .. c .. "'" end
            if file > 7 then return nil, "a rank without eight squares" end
            local sq = 21 + file + 10 * rank
            b[sq] = p
            local side = p > 0 and 1 or -1
            count[side] = count[side] + 1
            if abs(p) == KING then kings[side] = kings[side] + 1; pos.king[side] = sq end
            if abs(p) == PAWN and (rank == 0 or rank == 7) then return nil, "a pawn on the first or last rank" end
            file = file + 1
        end
    end
    if rank ~= 0 or file ~= 8 then return nil, "the placement does not have eight ranks of eight squares" end
    if kings[1] ~= 1 or kings[-1] ~= 1 then return nil, "not one king a side" end
    if count[1] > 16 or count[-1] > 16 then return nil, "more than 16 pieces a side" end
    if w[2] == "w" then pos.side = 1 elseif w[2] == "b" then pos.side = -1 else return nil, "a bad side to move" end
    if w[3] ~= "-" then
        local c = 0
        for i = 1, #w[3] do
            local l = string.sub(w[3], i, i)
            -- A right whose king or rook is not at home is dropped.
            if l == "K" then
                if b[25] == KING and b[28] == ROOK and not HasBit(c, WK) then c = c + WK end
            elseif l == "Q" then
                if b[25] == KING and b[21] == ROOK and not HasBit(c, WQ) then c = c + WQ end
            elseif l == "k" then
                if b[95] == -KING and b[98] == -ROOK and not HasBit(c, BK) then c = c + BK end
            elseif l == "q" then
                if b[95] == -KING and b[91] == -ROOK and not HasBit(c, BQ) then c = c + BQ end
            else
                return nil, "a bad letter in the castling field"
            end
        end
        pos.castle = c
    end
    if w[4] ~= "-" then
        local sq = SQUARE[w[4]]
        local s = pos.side
        -- The target lies behind the pawn that has just moved two squares.
        if not sq or RANK[sq] ~= (s == 1 and 5 or 2) or b[sq] ~= 0 or b[sq - 10 * s] ~= -s or b[sq + 10 * s] ~= 0 then
            return nil, "an en-passant field without the pawn that moved"
        end
        pos.ep = sq
    end
    for i = 5, 6 do
        if w[i] then
            if not string.find(w[i], "^%d+$") then return nil, "a bad move counter" end
            local v = tonumber(w[i])
            if i == 5 then pos.half = v else pos.full = math.max(v, 1) end
        end
    end
    if Attacked(b, pos.king[-pos.side], pos.side) then return nil, "the side not to move is in check" end
    pos.seen[Key(pos)] = 1
    return pos
end

function R.Start()
    return R.FromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")
end

-- The square's name from a row (rank 1..8) and a column (file 1..8), nil off the board.
function R.SquareName(row, col)
    if row < 1 or row > 8 or col < 1 or col > 8 then return nil end
    return NAME[20 + col + 10 * (row - 1)]
end

-- The row (rank 1..8) and column (file 1..8) of a square's name.
function R.RowCol(name)
    local sq = SQUARE[name]
    if not sq then return nil end
    return RANK[sq] + 1, FILE[sq] + 1
end

-- Whether two FEN texts agree in placement, side to move and castling rights.
function R.SamePosition(a, b)
    local wa, wb = Words(a or ""), Words(b or "")
    return wa[1] ~= nil and wa[1] == wb[1] and wa[2] == wb[2] and wa[3] == wb[3]
end

-- Leaf count `depth` plies below the position (the move generator's check).
function R.Perft(pos, depth)
    local lists = {}
    local function Walk(d)
        local list = lists[d]
        if not list then list = {}; lists[d] = list end
        local n = Generate(pos, list)
        if d <= 1 then return n end
        local total = 0
        for i = 1, n do
            Make(pos, list[i])
            total = total + Walk(d - 1)
            Unmake(pos)
        end
        return total
    end
    if depth < 1 then return 1 end
    return Walk(depth)
end

function Position:Fen()
    local ep = self.ep ~= 0 and NAME[self.ep] or "-"
    -- Counters in plain digits: a large one would otherwise come out as
    -- "1e+20", which no FEN reader takes.
    return Placement(self.b) .. (self.side == 1 and " w " or " b ") .. CastleText(self.castle) .. " " .. ep ..
           string.format(" %.0f %.0f", self.half, self.full)
end

function Position:Copy()
    return R.FromFen(self:Fen())
end

-- 0 when white is to move, 1 when black is (the session's colours).
function Position:Side()
    return self.side == 1 and 0 or 1
end

-- The letter of the piece on a square ("P" white pawn ... "k" black king), nil when empty.
function Position:PieceAt(name)
    local sq = SQUARE[name]
    if not sq then return nil end
    return LETTER[self.b[sq]]
end

function Position:InCheck()
    return Attacked(self.b, self.king[self.side], -self.side)
end

function Position:LegalMoves()
    local list = {}
    local n = Generate(self, list)
    local texts = {}
    for i = 1, n do texts[i] = MoveText(list[i]) end
    return texts
end

-- The legal moves of the piece on a square.
function Position:MovesFrom(name)
    local sq = SQUARE[name]
    local texts = {}
    if not sq then return texts end
    local list = {}
    local n = Generate(self, list)
    for i = 1, n do
        if list[i] % 128 == sq then texts[#texts + 1] = MoveText(list[i]) end
    end
    return texts
end

-- The legal move a text names, or nil. A promotion without a letter is a
-- queen's; the letter may be of either case.
local function FindMove(pos, text)
    if type(text) ~= "string" then return nil end
    local from, to = SQUARE[string.lower(string.sub(text, 1, 2))], SQUARE[string.lower(string.sub(text, 3, 4))]
    if not from or not to then return nil end
    local letter = string.lower(string.sub(text, 5))
    local promo = 0
    if letter ~= "" then
        promo = PROMO_OF[letter]
        if not promo then return nil end
    end
    local list = {}
    local n = Generate(pos, list)
    for i = 1, n do
        local m = list[i]
        local f, t, pr = Decode(m)
        if f == from and t == to and (pr == promo or (promo == 0 and pr == QUEEN)) then return m end
    end
    return nil
end

function Position:IsLegal(text)
    return FindMove(self, text) ~= nil
end

-- Plays a legal move. Returns what it did, for moving the pieces on the
-- board: { text = "e7e8q", from = "e7", to = "e8", piece = "P",
-- captured = letter or nil, captureSquare = square of the taken piece (the
-- passed pawn's for en passant), rookFrom, rookTo (castling),
-- promotion = letter of the new piece or nil }. nil and a reason for an
-- illegal move, and the position stays.
function Position:Play(text)
    local m = FindMove(self, text)
    if not m then return nil, "illegal move '" .. tostring(text) .. "'" end
    local b, s = self.b, self.side
    local from, to, promo, kind = Decode(m)
    local info = { text = MoveText(m), from = NAME[from], to = NAME[to], piece = LETTER[b[from]] }
    if kind == ENPASSANT then
        info.captured = LETTER[-s]
        info.captureSquare = NAME[to - 10 * s]
    elseif b[to] ~= 0 then
        info.captured = LETTER[b[to]]
        info.captureSquare = NAME[to]
    end
    if kind == CASTLE then
        if to > from then info.rookFrom, info.rookTo = NAME[to + 1], NAME[to - 1]
        else info.rookFrom, info.rookTo = NAME[to - 2], NAME[to + 1] end
    end
    if promo > 0 then info.promotion = LETTER[promo * s] end
    Make(self, m)
    -- Only the position matters from now on: the undo records are dropped.
    self.ply = 0
    local key = Key(self)
    self.seen[key] = (self.seen[key] or 0) + 1
    return info
end

-- How often the present position has stood on the board (this one included).
function Position:Repetitions()
    return self.seen[Key(self)] or 0
end

-- nil while the game goes on; otherwise "checkmate" (the side to move has
-- lost), "stalemate", "repetition" (the third time the same position) or
-- "fifty" (fifty moves of each side without a capture or a pawn move).
-- A mate on the fiftieth move is a mate.
function Position:Status()
    local n = Generate(self, scratch)
    if n == 0 then
        return self:InCheck() and "checkmate" or "stalemate"
    end
    if self:Repetitions() >= 3 then return "repetition" end
    if self.half >= 100 then return "fifty" end
    return nil
end
