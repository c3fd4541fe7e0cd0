-- The chess game level: a game of chess on the board, the human against the
-- computer or two people at this machine taking turns. The title's New game
-- starts it with its set-up in ChessNewGame (opponent "computer" or
-- "human", the human's side 0, 1 or "random", the computer's strength);
-- without one the human plays white against the computer.
--
-- The session (Chess_ natives) carries the moves; this script keeps its own
-- copy of the position in the rules module (ChessRules) to know which moves
-- are legal and when the game is over, moves the piece entities, and draws a
-- status line. The board controller reports the square under the pointer to
-- `select`; the chess console commands call `control` and `demo`. A saved
-- game carries the game (see Mission:SaveRuntime), and loading it goes on
-- from the same position with the same side to move.
--
-- In a network game the host plays white against the remote player and
-- starts each game once the joiner is in; the joiner plays the side the
-- host's session names (see "Network play" below).

local SESSION = 0
local HUMAN_SIDE = 0
-- The side the human plays in the running game (a loaded game names it).
local humanSide = HUMAN_SIDE
local START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
local SLIDE_TIME = 0.25  -- seconds a piece takes to reach its square
local KIND = { p = "pawn", n = "knight", b = "bishop", r = "rook", q = "queen", k = "king" }

local function Log(text)
    ScriptPrint("Chess: " .. text)
end

-- A text the player sees, from the interface's string tables in the
-- locale's language ("^Key"); a key the tables lack shows their fallback.
local function Shown(key)
    if UiMenu and UiMenu.Text then return UiMenu.Text(key) end
    return (string.gsub(key, "^%^", ""))
end

-- A shown text with its directives filled in; a table text whose
-- directives do not fit the values shows as it stands.
local function ShownFormat(key, ...)
    local text = Shown(key)
    local ok, out = pcall(string.format, text, ...)
    return ok and out or text
end

-- Players live as long as the chess game manager (it never removes one), so
-- they are made once per process and reused by every game.
ChessMissionPlayers = ChessMissionPlayers or nil

local function Players()
    if not ChessMissionPlayers then
        ChessMissionPlayers = {
            human = Chess_CreateChessPlayer("local"),
            computer = Chess_CreateChessPlayer("ai"),
        }
    end
    return ChessMissionPlayers
end

-- The second person's player, made with the first game of two people here.
local function SecondPlayer()
    local players = Players()
    if not players.second then players.second = Chess_CreateChessPlayer("local") end
    return players.second
end

-- Whether two people play here (else the human plays the computer).
local twoPlayers = false

-- The player who enters the human's moves: in a game of two people, the
-- one whose side is on turn.
local function LocalPlayer()
    -- The player seated on the human's side, when it is one of this
    -- machine's (a joiner's session is made by the network layer with a
    -- local player of its own).
    if Chess_GetSessionPlayerType(SESSION, humanSide) == "local" then
        local id = Chess_GetSessionPlayerId(SESSION, humanSide)
        if id then return id end
    end
    if twoPlayers and humanSide == 1 then return SecondPlayer() end
    return Players().human
end

local function Container()
    return SystemGetGlobalObject("EntityContainer")
end

-- "server" or "client" while a network game runs, else nil.
local function NetRole()
    if not (network and network.isMultiplayer) then return nil end
    if network.isServer then return "server" end
    if network.isClient then return "client" end
    return nil
end

-- The host's player for the joiner, made when first needed.
local function RemoteOpponent()
    local players = Players()
    if not players.remote then players.remote = Chess_CreateChessPlayer("remote") end
    return players.remote
end

-- The centre of a board square (row = rank, column = file, 1..8) on the
-- board's top.
local function SquarePos(row, col)
    return Vec3(18 - 4 * row, 0, -18 + 4 * col)
end

local function NamePos(name)
    local row, col = ChessRules.RowCol(name)
    return SquarePos(row, col)
end

local function DifficultyCount()
    return (chess_ai and chess_ai.difficultTypeCount) or 1
end

local function DifficultyName(index)
    local t = chess_ai and chess_ai.difficultTypes and chess_ai.difficultTypes[index + 1]
    return (t and t.name) or ("level " .. (index + 1))
end

Mission = {}
-- How a capture is fought out: "qte" (a quick-time event of the two pieces),
-- "battle" (the two pieces fight with bodies, the human's steered by the player)
-- or "none" (the capture simply stands).
Mission.captureMode = Mission.captureMode or "qte"

function Mission:OnInit()
    -- The tables the board controller and the camera read and call.
    game = {
        mainSide = humanSide,
        currentSide = 0,
        wait = false,
        Is2Headed = function(self) return false end,
    }
    -- Zoom presets, farthest first; the last is the held close-up.
    camera = { zoomCount = 4, zoom = { 0.9, 0.55, 0.25, 0.0 }, horizangle = 0 }
    board = {
        pieces = {},   -- square name -> entity
        slides = {},   -- running slides
        names = 0,     -- a counter for unique entity names
        ModeSky = function(self, on) end,
        Dir2d = function(self, dir) end,
    }
    select = {
        row = 2, col = 5,
        movex = 0, movey = 0, SmartMove = false,
        Target = function(self, row, col) Mission:Select(row, col) end,
        MovePress = function(self, x, y) Mission:Step(x, y) end,
        MoveUnPress = function(self) end,
    }
    control = {
        Action = function(self, controller) Mission:Action() end,
        Arrow = function(self, x, y) Mission:Step(x, y) end,
        unArrow = function(self) end,
        Cancel = function(self)
            if Mission.offer then Mission:DeclineOffer() else Mission:DropChoice() end
        end,
        Prev = function(self) Mission:ChangeDifficulty(-1) end,
        Next = function(self) Mission:ChangeDifficulty(1) end,
        Tab = function(self) Mission:Tab() end,
    }
    demo = {
        -- N: a new game, asked first while one is in progress.
        Menu = function(self)
            -- The host starts a network game's new games.
            if NetRole() == "client" then return end
            if GameMenu and GameMenu.NewGame then GameMenu.NewGame() else Mission:NewGame(game.nextFen) end
        end,
        Help = function(self) if HelpScreen then HelpScreen.Open() end end,
    }
    self.difficulty = self.difficulty or 0
    self.shownText = nil
    -- The peer's end-of-game offers and acceptances in a network game.
    netCallback = {
        EndGameOffer = function(kind, move) Mission:OnEndGameOffer(kind, move) end,
        EndGameAccept = function(move) Mission:OnEndGameAccept(move) end,
    }
end

function Mission:OnPrecache()
end

-- What a start and a load both need: the level's board entities, the
-- pointer, the players and the status line's font.
function Mission:Prepare()
    -- A menu does not stay over the board, and the game is not held.
    if UiMenu then UiMenu.Hide() end
    self.paused = nil
    local container = Container()
    self.boardEntity = container and container:FindEntityByName("Board")
    self.marker = container and container:FindEntityByName("Selection_Current")
    self.pieceMarker = container and container:FindEntityByName("Selection_Piece")
    self:MakeMarks()
    Players()
    -- The status line's font, made once.
    local fonts = SystemGetGlobalObject("FontManager")
    self.font = fonts and fonts:ObtainFontHandleByPatternName("Default", 21, true)
    if ChessHud then ChessHud.Reset() end
    -- A save still unconfirmed when the last level ended is not this board's.
    if LoadMenu then LoadMenu.pendingSave = nil end
end

-- Takes the title's set-up for this level's first game.
function Mission:TakeSetup()
    local setup = ChessNewGame
    ChessNewGame = nil
    if type(setup) ~= "table" then return end
    twoPlayers = setup.opponent == "human"
    local side = setup.side
    if side == "random" then side = math.random(0, 1) end
    if side == 0 or side == 1 then humanSide = side end
    if twoPlayers then humanSide = 0 end
    game.mainSide = humanSide
    local d = tonumber(setup.difficulty)
    if d and d >= 0 and d < DifficultyCount() then self.difficulty = math.floor(d) end
    if ChessHud then ChessHud.SetTimeControl(setup.clock) end
    -- How captures are fought: quick-time fights, free battles or not at all.
    if setup.fights == "qte" or setup.fights == "battle" or setup.fights == "none" then
        self.captureMode = setup.fights
    end
end

-- The board is seen from the side of game.mainSide (black looks from
-- rank 8), and the selection starts on that side's king pawn: e2 or e7.
function Mission:FaceMainSide()
    local side = game.mainSide == 1 and 1 or 0
    SetCvarValue("cc_defPlayerColor", side)
    select.row, select.col = side == 1 and 7 or 2, 5
    RuleConsole("camInitDefault")
    local angle = camera and tonumber(camera.horizangle)
    if angle then Log("the camera looks from " .. (math.cos(angle) < 0 and "black" or "white") .. "'s side") end
end

function Mission:OnStart()
    self:Prepare()
    self:TakeSetup()
    self:FaceMainSide()
    ChessSounds.Music("Game")
    ChessSounds.Ambience("Board")
    if NetRole() == "client" then
        -- The host announces the session once this side has loaded (the
        -- last level's session was stopped when the level changed); the
        -- update after it takes it (see UpdateNet). Until then the start
        -- position stands and nobody moves.
        self.netJoined = false
        self.netClient = true
        self:SetBoard(ChessRules.FromFen(START_FEN))
    else
        self:NewGame(nil)
    end
    RuleConsole("camInitDefault")
    SetCvarValue("cam_mode", 8)
    Log("the board is set, white to move")
    if NetRole() then
        Log("a network game: the host plays white")
    else
        Log(twoPlayers and "two players take turns" or
            ("the human plays " .. (humanSide == 0 and "white" or "black") .. " against the computer (" ..
             DifficultyName(self.difficulty) .. ")"))
    end
end

-- Entities ------------------------------------------------------------------

local function Spawn(letter, name)
    local container = Container()
    if not container then return nil end
    local side = (letter == string.upper(letter)) and "white" or "black"
    board.names = board.names + 1
    local e = container:SpawnEntity("chess_" .. side .. "_" .. KIND[string.lower(letter)],
                                    "Piece_" .. board.names)
    if not e then return nil end
    -- Pieces face the opponent: white looks towards rank 8, black towards rank 1.
    local dir = side == "white" and Vec3(-1, 0, 0) or Vec3(1, 0, 0)
    e:SetPosDir(NamePos(name), dir)
    if e.SetActivity then e:SetActivity("IDLE", true) end
    return e
end

-- Taken pieces -------------------------------------------------------------

-- A piece taken on the board falls (its death, with the capture's burst)
-- and is removed when the fall has played, instead of vanishing at once.
local FALL_TIME = 1.4  -- seconds of the fall (the death sequence's length)

local function StrikeDown(entity, name)
    if not entity then return end
    board.falls = board.falls or {}
    if entity.SetActivity then entity:SetActivity("QTE_DEATH", false) end
    if ChessEffects then ChessEffects.Play("particles/capture", NamePos(name) + Vec3(0, 1, 0)) end
    table.insert(board.falls, { entity = entity, t = 0 })
    if ChessDissolve then ChessDissolve.Start(entity, FALL_TIME) end
end

local function StepFalls(dt)
    local falling = {}
    for _, f in ipairs(board.falls or {}) do
        f.t = f.t + dt
        -- The fall plays, then the piece dissolves.
        local gone = FALL_TIME + (ChessDissolve and ChessDissolve.TIME or 0)
        if f.t >= gone then f.entity:Remove() else falling[#falling + 1] = f end
    end
    board.falls = falling
    if ChessDissolve then ChessDissolve.Step(dt) end
end

local function FinishFalls()
    for _, f in ipairs(board.falls or {}) do f.entity:Remove() end
    board.falls = {}
end

-- After a load: piece entities that stand on no square (a taken piece that
-- was falling when the game was saved) go.
local function RemoveStrayPieces()
    local container = Container()
    if not container then return end
    local kept = {}
    for _, e in pairs(board.pieces) do kept[e:GetName()] = true end
    for i = 1, board.names do
        local e = container:FindEntityByName("Piece_" .. i)
        if e and not kept["Piece_" .. i] then e:Remove() end
    end
    board.falls = {}
end

local function RemovePieces()
    for name, e in pairs(board.pieces) do e:Remove() end
    FinishFalls()
    board.pieces = {}
    board.slides = {}
end

-- Sets the pieces of a position anew; no move led to it, so no last-move mark.
local function PlacePieces(pos)
    RemovePieces()
    Mission:ShowLastMove(nil)
    for row = 1, 8 do
        for col = 1, 8 do
            local name = ChessRules.SquareName(row, col)
            local letter = pos:PieceAt(name)
            if letter then board.pieces[name] = Spawn(letter, name) end
        end
    end
end

-- Ends every running slide at once: the pieces stand on their squares.
local function FinishSlides()
    for _, s in ipairs(board.slides) do
        s.entity:SetPos(s.to)
        if s.entity.SetActivity then s.entity:SetActivity("IDLE", true) end
    end
    board.slides = {}
end

local function StartSlide(entity, fromName, toName)
    if not entity then return end
    if entity.SetActivity then entity:SetActivity("MOVE_1", true) end
    table.insert(board.slides, { entity = entity, from = NamePos(fromName), to = NamePos(toName), t = 0 })
end

local function StepSlides(dt)
    local running = {}
    for _, s in ipairs(board.slides) do
        s.t = s.t + dt
        if s.t >= SLIDE_TIME then
            s.entity:SetPos(s.to)
            if s.entity.SetActivity then s.entity:SetActivity("IDLE", true) end
        else
            local k = s.t / SLIDE_TIME
            s.entity:SetPos(s.from + (s.to - s.from) * k)
            running[#running + 1] = s
        end
    end
    board.slides = running
end

-- The game ------------------------------------------------------------------

-- The session plays the position from the start: the human and the
-- computer (at the strength of this game) on their sides, the side the
-- position names on turn.
local function StartSession(pos, difficulty)
    local players = Players()
    Chess_StopSession(SESSION)
    if NetRole() == "server" then
        -- The host plays white against the remote player. The session is
        -- made current (so that an admitted joiner is seated in it) and
        -- starts once both players are ready (Mission:UpdateNet).
        humanSide = 0
        game.mainSide = 0
        Chess_SetPlayerToSession(RemoteOpponent(), SESSION, 1)
        Chess_SetPlayerToSession(players.human, SESSION, 0)
        Chess_SetNewSessionPosition(SESSION, pos:Fen())
        Chess_SetSessionReady(SESSION)
        return
    end
    if twoPlayers then
        -- Two people: each side's moves come from this machine, and the
        -- one on turn is the human.
        Chess_SetPlayerToSession(players.human, SESSION, 0)
        Chess_SetPlayerToSession(SecondPlayer(), SESSION, 1)
        humanSide = pos:Side()
    else
        Chess_SetPlayerAiType(players.computer, difficulty)
        Chess_SetPlayerToSession(players.human, SESSION, humanSide)
        Chess_SetPlayerToSession(players.computer, SESSION, 1 - humanSide)
    end
    Chess_SetNewSessionPosition(SESSION, pos:Fen())
    Chess_StartSession(SESSION)
    if Chess_GetCurrentPlayerColor(SESSION) ~= pos:Side() then Chess_SetCurrentPlayer(SESSION, pos:Side()) end
end

-- A new game from a FEN (the start position when none): the session is
-- stopped, the pieces cleared and set again, and the session restarted.
function Mission:NewGame(fen)
    -- The host starts the games of a network game.
    if NetRole() == "client" then return end
    local pos, err = ChessRules.FromFen(fen or START_FEN)
    if not pos then
        Log("refused start position '" .. tostring(fen) .. "': " .. err)
        pos = ChessRules.FromFen(START_FEN)
    end
    StartSession(pos, self.difficulty)
    self.netWaiting = NetRole() == "server"
    -- After the host left, the next game is the computer's.
    self.hostLeft = nil
    self:SetBoard(pos)
end

-- The board and the game record for a game starting at `pos`.
function Mission:SetBoard(pos)
    self.pos = pos
    -- The game as played: its start and its moves (a saved game replays them).
    self.startFen = pos:Fen()
    -- The position the board was set up with (leaving it asks first).
    self.boardFen = self.startFen
    self.moves = {}
    self.result = nil
    self.resultShown = nil
    self.from = nil
    self.playedDifficulty = self.difficulty
    self.offer = nil
    self.ownOffer = nil
    PlacePieces(pos)
    self:ShowPieceMarker(nil)
    self:Select(select.row, select.col)
    game.currentSide = pos:Side()
    -- The game panel starts the clocks; a start that is already over ends.
    if ChessHud then ChessHud.OnNewBoard(self, pos) end
end

function Mission:IsOver()
    return self.result ~= nil
end

-- A finished game's result as the log names it, and the string-table key
-- of the same result on screen.
local RESULT_TEXT = {
    stalemate = "Stalemate: draw",
    repetition = "Draw by repetition",
    fifty = "Draw by the fifty-move rule",
}
local RESULT_KEY = {
    stalemate = "^Status_Stalemate",
    repetition = "^Status_Repetition",
    fifty = "^Status_Fifty",
}

local function ResultText(pos, status)
    if status == "checkmate" then
        return pos:Side() == 0 and "Checkmate: black wins" or "Checkmate: white wins"
    end
    return RESULT_TEXT[status]
end

local function ResultKey(pos, status)
    if status == "checkmate" then
        return pos:Side() == 0 and "^Status_BlackMates" or "^Status_WhiteMates"
    end
    return RESULT_KEY[status]
end

-- The game ends by the rules' verdict `status` on `pos` (nil: it goes on).
function Mission:SetRulesResult(pos, status)
    self.result = status and ResultText(pos, status) or nil
    self.resultShown = status and { ResultKey(pos, status) } or nil
    -- The human mating the computer earns achievements (the mater's moves:
    -- black's mate has already counted into the move number).
    if status == "checkmate" and not twoPlayers and not NetRole() and pos:Side() ~= humanSide and ChessAchievements then
        ChessAchievements.GameWon(pos.full - (humanSide == 1 and 1 or 0), self.playedDifficulty, true)
    end
end

-- The result on screen: its keys' texts, else the result as it stands.
function Mission:ResultShownText()
    if type(self.resultShown) ~= "table" or #self.resultShown == 0 then return tostring(self.result) end
    local parts = {}
    for i, key in ipairs(self.resultShown) do parts[i] = Shown(key) end
    return table.concat(parts, " ")
end

-- Whether it is the human's turn and the board is still.
function Mission:HumanMayAct()
    return self.pos and not self.paused and not self.fight and not self:IsOver() and #board.slides == 0 and
           self.pos:Side() == humanSide and
           Chess_GetCurrentPlayerColor(SESSION) == humanSide and self:NetAllowsMove()
end

-- Network play --------------------------------------------------------------
--
-- The host's session holds its human (white) and the remote player (black);
-- the joiner's is set up from the host's announcement with its own human on
-- the other side. Each side starts its session, which tells the peer; a
-- move is allowed only once the peer's session has started too, so no move
-- is sent to a peer that could not take it. Captures stand plain (a fight's
-- outcome is not shared). The host starts every game: a new one when the
-- joiner leaves, waiting for the next one.

-- Whether the network game (if any) lets the human move now.
function Mission:NetAllowsMove()
    local role = NetRole()
    if not role then return true end
    if role == "client" and not self.netJoined then return false end
    if role == "server" and self.netWaiting then return false end
    return Chess_IsSessionActive(SESSION)
end

local function HasRemoteSeat()
    for side = 0, 1 do
        if Chess_GetSessionPlayerType(SESSION, side) == "remote" then return true end
    end
    return false
end

function Mission:UpdateNet()
    local role = NetRole()
    if not role then
        -- The joiner's link to the host ended but by its own leaving (the
        -- disconnect command marks that; the level then goes).
        if self.netClient and not (network and network.leftByOwn) then self:HostLeft() end
        return
    end
    if role == "server" then
        local ready = Chess_IsPlayersReady(SESSION)
        if self.netWaiting and ready then
            self.netWaiting = false
            Chess_StartSession(SESSION)
            Log("the opponent '" .. tostring(Chess_GetPlayerName(RemoteOpponent())) .. "' is in: the game starts")
        elseif not self.netWaiting and not ready then
            Log("the opponent left: a new game waits for the next one")
            self:NewGame(nil)
        end
    elseif role == "client" then
        if not self.netJoined then
            if Chess_GetCurrentSession() == SESSION and HasRemoteSeat() then self:JoinHostGame() end
        elseif not self.fight and not Chess_IsCurrentPlayerMoveAvailable(SESSION) and
               not ChessRules.SamePosition(Chess_GetChessEngineFen(), self.pos:Fen()) and
               Chess_GetChessEngineFen() ~= self.refusedFen then
            -- The host set a new position: a new game from there.
            self:JoinHostGame()
        end
    end
end

-- The joiner takes the host's session: its side and its position.
function Mission:JoinHostGame()
    local side
    for c = 0, 1 do
        if Chess_GetSessionPlayerType(SESSION, c) == "local" then side = c end
    end
    if not side then return end
    local fen = Chess_GetChessEngineFen()
    local pos, err = ChessRules.FromFen(fen)
    if not pos then
        if fen ~= self.refusedFen then Log("the host's position " .. tostring(fen) .. " is refused: " .. err) end
        self.refusedFen = fen
        return
    end
    humanSide = side
    game.mainSide = side
    self:FaceMainSide()
    self.netJoined = true
    self:SetBoard(pos)
    Chess_StartSession(SESSION)
    Log("the network game is set: you play " .. (side == 0 and "white" or "black"))
end

-- The host quit (or its link was lost): the joiner's game ends with the
-- message and the end screen, whose New game plays the computer here and
-- whose Title leaves. A game already over keeps its result.
function Mission:HostLeft()
    self.netClient = nil
    self.netJoined = false
    self.hostLeft = true
    self.offer = nil
    self.ownOffer = nil
    Log("the host has left the game")
    if not ChessHud then
        self.result = self.result or "The host has left the game"
        return
    end
    if self:IsOver() then
        ChessHud.Notice("^Hud_HostLeft")
    else
        ChessHud.EndGame(self, nil, "hostleft")
    end
end

-- Tab in a network game: accepts the opponent's offer, or offers a draw.
function Mission:Tab()
    if not NetRole() or not self.pos or self:IsOver() then return end
    if self.offer then
        local offer = self.offer
        self.offer = nil
        Chess_AcceptGameEnd(offer.move)
        self:EndByAgreement(offer.kind, 1 - humanSide)
    elseif not self.ownOffer then
        self.ownOffer = { kind = 0, move = #(self.moves or {}) }
        Chess_OfferGameEnd(0, self.ownOffer.move)
        Log("a draw is offered after move " .. self.ownOffer.move)
    end
end

-- The opponent's offer is turned down here; the opponent's own offer
-- lapses with the next move (below).
function Mission:DeclineOffer()
    if not self.offer then return end
    Log("the opponent's offer after move " .. tostring(self.offer.move) .. " is declined")
    self.offer = nil
end

function Mission:OnEndGameOffer(kind, move)
    Log("the opponent offers the end " .. tostring(kind) .. " after move " .. tostring(move))
    if self:IsOver() then return end
    self.offer = { kind = kind, move = move }
end

function Mission:OnEndGameAccept(move)
    Log("the opponent accepts the offer (move " .. tostring(move) .. ")")
    local offer = self.ownOffer
    self.ownOffer = nil
    if offer and not self:IsOver() then self:EndByAgreement(offer.kind, humanSide) end
end

-- An agreed end: 0 a draw, 1 the offering side wins, -1 it loses.
function Mission:EndByAgreement(kind, offerer)
    local name = offerer == 0 and "white" or "black"
    local side = offerer == 0 and "White" or "Black"
    if kind == 0 then
        self.result = "Draw agreed"
        self.resultShown = { "^Status_DrawAgreed" }
    elseif kind == 1 then
        self.result = "Agreed: " .. name .. " wins"
        self.resultShown = { "^Status_Agreed" .. side .. "Wins" }
    else
        self.result = "Agreed: " .. name .. " resigns"
        self.resultShown = { "^Status_Agreed" .. side .. "Resigns" }
    end
    Log(self.result)
end

-- Lays the pieces out again from the engine's position (after a report the
-- rules refuse, or a position that parted from the engine's).
function Mission:Resync(why)
    local fen = Chess_GetChessEngineFen()
    local pos, err = fen and ChessRules.FromFen(fen)
    if not pos then
        Log(why .. "; the engine's position " .. tostring(fen) .. " is refused too (" .. tostring(err) ..
            "): the board keeps its own")
        return
    end
    Log(why .. "; the board follows the engine's position " .. fen)
    self.pos = pos
    self.startFen = pos:Fen()
    self.moves = {}
    FinishSlides()
    PlacePieces(pos)
    self.from = nil
    self:ShowPieceMarker(nil)
end

-- Moves the piece entities for a move the rules have played.
local function MoveEntities(info)
    FinishSlides()
    local pieces = board.pieces
    if info.captureSquare and pieces[info.captureSquare] then
        StrikeDown(pieces[info.captureSquare], info.captureSquare)
        pieces[info.captureSquare] = nil
    end
    local mover = pieces[info.from]
    pieces[info.from] = nil
    if info.promotion then
        if mover then mover:Remove() end
        mover = Spawn(info.promotion, info.from)
    end
    pieces[info.to] = mover
    StartSlide(mover, info.from, info.to)
    if info.rookFrom then
        local rook = pieces[info.rookFrom]
        pieces[info.rookFrom] = nil
        pieces[info.rookTo] = rook
        StartSlide(rook, info.rookFrom, info.rookTo)
    end
end

-- Captures fought out -------------------------------------------------------
--
-- A capture whose fighters have defs is fought before it counts: both board
-- pieces hide, the two fighters meet on the captured square, and the outcome
-- decides. The capturer wins: the move stands. It loses: the game goes on
-- from the position before the move without the capturer, the other side to
-- move (the captured piece stays; a capturing rook takes its castling right
-- along; no en passant; halfmove 0; the move number as after a move). King
-- captures, and captures whose capturer-less position leaves the mover in
-- check, stay plain.

local SIDE_NAME = { [0] = "White", [1] = "Black" }
local KIND_NAME = { p = "Pawn", n = "Knight", b = "Bishop", r = "Rook", q = "Queen", k = "King" }
local VICTORY_TIME = 1.5  -- seconds the winner celebrates before the board returns
local BUTTON_NAME = { [0] = "A", [1] = "B", [2] = "X", [3] = "Y" }

local function FighterDef(letter, prefix)
    if not letter then return nil end
    local side = (letter == string.upper(letter)) and 0 or 1
    local name = (prefix or "Anim_") .. SIDE_NAME[side] .. KIND_NAME[string.lower(letter)]
    if Def and Def[name] then return name end
    return nil
end

-- The position after a lost capture (see above), or nil when the capture
-- stays plain.
local function LostCaptureFen(pos, info)
    if not info.captured or string.lower(info.piece) == "k" then return nil end
    local fields = {}
    for f in string.gmatch(pos:Fen(), "%S+") do fields[#fields + 1] = f end
    if #fields < 4 then return nil end
    local copy = ChessRules.FromFen(pos:Fen())
    if not copy then return nil end
    -- The board without the capturer, row by row from rank 8.
    local rows = {}
    for row = 8, 1, -1 do
        local text, empty = "", 0
        for col = 1, 8 do
            local name = ChessRules.SquareName(row, col)
            local letter = copy:PieceAt(name)
            if name == info.from then letter = nil end
            if letter then
                if empty > 0 then text = text .. empty; empty = 0 end
                text = text .. letter
            else
                empty = empty + 1
            end
        end
        if empty > 0 then text = text .. empty end
        rows[#rows + 1] = text
    end
    local placement = table.concat(rows, "/")
    local castling = fields[3]
    if string.lower(info.piece) == "r" then
        local lose = ({ a1 = "Q", h1 = "K", a8 = "q", h8 = "k" })[info.from]
        if lose then castling = string.gsub(castling, lose, "") end
        if castling == "" then castling = "-" end
    end
    local moving = fields[2]
    local moveNumber = tonumber(fields[6] or "1") or 1
    if moving == "b" then moveNumber = moveNumber + 1 end
    local other = moving == "w" and "b" or "w"
    -- The mover may not be left in check: test it with the mover on turn.
    local asMover = ChessRules.FromFen(placement .. " " .. moving .. " " .. castling .. " - 0 " .. moveNumber)
    if not asMover or asMover:InCheck() then return nil end
    local fen = placement .. " " .. other .. " " .. castling .. " - 0 " .. moveNumber
    if not ChessRules.FromFen(fen) then return nil end
    return fen
end

-- Starts the fight of a capture; false when it stays plain. `humanMoves`
-- tells whose capture it is.
-- A capture whose fight cannot be set up stays plain, with the reason told.
local function PlainCapture(info, why)
    Log("the capture " .. info.text .. " is not fought (" .. why .. ")")
    return false
end

-- The board pieces the fight's camera may look across: every piece but
-- those the fight hides.
local function ViewedPieces()
    local out = {}
    for _, e in pairs(board.pieces) do out[#out + 1] = e end
    return out
end

function Mission:StartCaptureFight(info, humanMoves)
    if NetRole() then return false end
    if self.captureMode == "battle" then return self:StartCaptureBattle(info, humanMoves) end
    if self.captureMode ~= "qte" then return false end
    local capturerDef = FighterDef(info.piece)
    local capturedDef = FighterDef(info.captured)
    local lostFen = LostCaptureFen(self.pos, info)
    if not lostFen then return false end
    if not capturerDef or not capturedDef then return PlainCapture(info, "a fighter's def is missing") end
    if not QTE_Prepare then return false end
    local from, to = NamePos(info.from), NamePos(info.captureSquare)
    local dir = to - from
    -- Piece A answers player 0's keys: the human's against the computer;
    -- with two players here white's, and the second player's keys (the
    -- split keys of sv_splitScreenControllerMode) answer for black's.
    local headToHead = twoPlayers and not NetRole()
    local capturerIsA = humanMoves
    if headToHead then capturerIsA = self.pos:Side() == 0 end
    -- Keys and the first pad for white, the second pad for black: without a
    -- second pad the keyboard is split for the fight (letters for white,
    -- arrows for black), so that black can answer at all.
    local splitSaved = nil
    if headToHead and GetCvarValue and tonumber(GetCvarValue("sv_splitScreenControllerMode")) == 2
        and not (IsControllerConnected and IsControllerConnected(1)) then
        splitSaved = 2
        SetCvarValue("sv_splitScreenControllerMode", 3)
        Log("one pad for two players: the keyboard is split for the fight")
    end
    local settings = {
        piece1_def = capturerIsA and capturerDef or capturedDef,
        piece2_def = capturerIsA and capturedDef or capturerDef,
        head_to_head = headToHead,
        arena_pos = to,
        arena_dir = dir,
        arena_lights = ChessArena and ChessArena.lights,
    }
    FinishSlides()
    if not QTE_Prepare(settings) then
        if splitSaved then SetCvarValue("sv_splitScreenControllerMode", splitSaved) end
        return PlainCapture(info, "the quick-time fight did not start")
    end
    local hidden = {}
    for _, name in ipairs({ info.from, info.captureSquare }) do
        local e = board.pieces[name]
        if e then e:SetHidden(true); hidden[#hidden + 1] = e end
    end
    self.fight = { info = info, humanMoves = humanMoves, lostFen = lostFen, hidden = hidden,
                   capturerIsA = capturerIsA, headToHead = headToHead, splitSaved = splitSaved }
    if ChessFightView then
        local ids = {}
        for _, name in ipairs({ "QteFighterA", "QteFighterB" }) do
            local f = Container() and Container():FindEntityByName(name)
            if f then ids[#ids + 1] = f:GetId() end
        end
        ChessFightView.Begin(ViewedPieces(), ids)
    end
    ChessSounds.Music("Battle")
    if QteHud then QteHud.headToHead = headToHead end
    if UI and UI.ShowQteHud then UI:ShowQteHud() end
    QTE_Start()
    Log("the capture " .. info.text .. " is fought out")
    return true
end

-- "battle": both pieces fight on their own squares with bodies, the human's
-- steered by the player through the battle camera; a death decides.
function Mission:StartCaptureBattle(info, humanMoves)
    local capturerDef = FighterDef(info.piece, "Battle_")
    local capturedDef = FighterDef(info.captured, "Battle_")
    local lostFen = LostCaptureFen(self.pos, info)
    local container = Container()
    if not lostFen or not container or not SetPlayerBattlePiece then return false end
    if not capturerDef or not capturedDef then return PlainCapture(info, "a fighter's def is missing") end
    FinishSlides()
    local from, to = NamePos(info.from), NamePos(info.captureSquare)
    local capturer = container:SpawnEntity(capturerDef, "BattleCapturer")
    local captured = container:SpawnEntity(capturedDef, "BattleCaptured")
    if not capturer or not captured then
        if capturer then capturer:Remove() end
        if captured then captured:Remove() end
        return PlainCapture(info, "a fighter could not be made")
    end
    capturer:SetPosDir(from, to - from)
    captured:SetPosDir(to, from - to)
    capturer:CreatePhysics()
    captured:CreatePhysics()
    local human = humanMoves and capturer or captured
    SetPlayerBattlePiece(human, 0)
    local hidden = {}
    for _, name in ipairs({ info.from, info.captureSquare }) do
        local e = board.pieces[name]
        if e then e:SetHidden(true); hidden[#hidden + 1] = e end
    end
    self.fight = { info = info, humanMoves = humanMoves, lostFen = lostFen, hidden = hidden, battle = true,
                   human = human:GetId(), fighters = { capturer:GetId(), captured:GetId() } }
    -- The battle camera frames both fighters from behind the human's, so
    -- that the player's fighter stands in front and the stick's forward runs
    -- toward the enemy; the board's value comes back when the fight ends.
    local back = from - to
    if human ~= capturer then back = to - from end
    back = back:GetNormalized()
    self.fight.savedCamFixed = GetCvarValue and GetCvarValue("cam_charFixedPos") or nil
    SetCvarValue("cam_charFixedPos", string.format("%.3f 9 %.3f", back.x * 12, back.z * 12))
    if ChessFightView then ChessFightView.Begin(ViewedPieces(), self.fight.fighters) end
    SetCvarValue("cam_mode", 6)
    ChessSounds.Music("Battle")
    Log("the capture " .. info.text .. " is fought out as a battle")
    return true
end

function Mission:OnBattlePieceKilled(piece, attacker)
    local fight = self.fight
    if not fight or not fight.battle or fight.winner then return end
    -- Piece A (winner 0) is the human's.
    fight.winner = (piece == fight.human) and 1 or 0
    fight.finishTime = 0
    -- The loser's death plays, then it dissolves before the board returns.
    local loser = Container() and Container():FindEntity(piece)
    if ChessDissolve and loser then
        ChessDissolve.Start(loser, FALL_TIME)
        fight.endTime = math.max(VICTORY_TIME, FALL_TIME + ChessDissolve.TIME + 0.1)
    end
end

function Mission:OnQteFinish(winner, healthA, healthB)
    local fight = self.fight
    if not fight or fight.winner then return end
    fight.winner = winner
    fight.finishTime = 0
    -- The loser has played its death: it dissolves while the winner celebrates.
    local loser = Container() and Container():FindEntityByName(winner == 0 and "QteFighterB" or "QteFighterA")
    if ChessDissolve and loser then ChessDissolve.Start(loser, 0) end
end

-- After the winner's celebration: the board returns and the outcome counts.
function Mission:EndCaptureFight()
    local fight = self.fight
    self.fight = nil
    if ChessFightView then ChessFightView.End() end
    if fight.savedCamFixed then SetCvarValue("cam_charFixedPos", fight.savedCamFixed) end
    if fight.splitSaved then SetCvarValue("sv_splitScreenControllerMode", fight.splitSaved) end
    if fight.battle then
        local container = Container()
        for _, id in ipairs(fight.fighters) do
            local e = container and container:FindEntity(id)
            if e then e:Remove() end
        end
    elseif QTE_Stop then
        QTE_Stop()
    end
    for _, e in ipairs(fight.hidden) do e:SetHidden(false) end
    SetCvarValue("cam_mode", 8)
    ChessSounds.Music("Game")
    -- Piece A is the human's, or white's with two players here.
    local capturerIsA = fight.capturerIsA
    if capturerIsA == nil then capturerIsA = fight.humanMoves end
    local capturerWon = (fight.winner == 0) == capturerIsA
    -- Piece A won a quick-time fight of the human against the computer.
    if not fight.battle and fight.winner == 0 and not twoPlayers and not NetRole() and ChessAchievements then
        ChessAchievements.FightWon()
    end
    if capturerWon then
        Log("the capturer wins: " .. fight.info.text .. " stands")
        if fight.humanMoves then
            self.plainMove = fight.info.text
            Chess_EnterLocalPlayerMove(LocalPlayer(), fight.info.text)
        else
            self.plainMove = fight.info.text
            self:ApplyAvailableMove()
        end
        return
    end
    Log("the capturer loses: the game goes on from " .. fight.lostFen)
    if fight.humanMoves then
        Chess_EnterLocalPlayerMove(LocalPlayer(), fight.lostFen)
        Chess_ApplyCurrentMove(SESSION)
    else
        Chess_ApplyCurrentMove(SESSION)
        Chess_ReplaceCurrentSessionPosition(SESSION, fight.lostFen)
    end
    local pos = ChessRules.FromFen(fight.lostFen)
    -- The game record starts again here: a saved game replays its moves
    -- from its start position, and no move leads to this one.
    self.startFen = pos:Fen()
    self.moves = {}
    self.pos = pos
    PlacePieces(pos)
    if not ChessRules.SamePosition(pos:Fen(), Chess_GetChessEngineFen()) then
        self:Resync("the position parted from the engine's after a lost capture")
    end
    local status = self.pos:Status()
    if status then
        Chess_StopSession(SESSION)
        self:SetRulesResult(self.pos, status)
        Log(self.result)
    end
    -- Two people here: the side now on turn plays next.
    if twoPlayers then humanSide = self.pos:Side() end
end

function Mission:UpdateCaptureFight(dt)
    local fight = self.fight
    if not fight then return end
    if ChessFightView then ChessFightView.Update() end
    if fight.finishTime then
        fight.finishTime = fight.finishTime + (dt or 0)
        if fight.finishTime >= (fight.endTime or VICTORY_TIME) then self:EndCaptureFight() end
    end
end

-- What the quick-time event asks a player (0 or 1) to press, named as the
-- prompt names it (for the device the player used last); nil while it asks
-- nothing.
local function AskedKey(player)
    local p = QTE_GetWaitInputParam(player)
    if not (p and p.active) then return nil end
    local named = QteHud and QteHud.PromptText and QteHud.PromptText(player)
    return named or BUTTON_NAME[p.button] or "?"
end

-- The keys the quick-time event asks for, for the status line: each
-- player's by their side with two players here.
function Mission:FightText()
    if not self.fight or not QTE_GetWaitInputParam then return nil end
    if self.fight.headToHead then
        local parts = {}
        for player = 0, 1 do
            local key = AskedKey(player)
            if key then
                parts[#parts + 1] = ShownFormat("^Status_PressPlayer", Shown(player == 0 and "^Hud_White" or "^Hud_Black"),
                                                key)
            end
        end
        if #parts > 0 then return table.concat(parts, "    ") end
        return Shown("^Status_Fight")
    end
    local key = AskedKey(0)
    if key then return ShownFormat("^Status_Press", key) end
    return Shown("^Status_Fight")
end

-- Applies the move the session has for the side on turn.
function Mission:ApplyAvailableMove()
    local text = Chess_GetCurrentPlayerMove(SESSION)
    if self.plainMove == text then
        self.plainMove = nil
    elseif Chess_GetCurrentPlayerColor(SESSION) ~= humanSide then
        local preview = self.pos:Copy():Play(text)
        if preview and preview.captured and self:StartCaptureFight(preview, false) then return end
    end
    self.plainMove = nil
    local mover = self.pos:Side()
    local info, err = self.pos:Play(text)
    if not info then
        -- The engine still judges it; the board then follows the engine.
        Chess_ApplyCurrentMove(SESSION)
        self:Resync("the reported move " .. tostring(text) .. " is refused (" .. tostring(err) .. ")")
        return
    end
    MoveEntities(info)
    self:ShowLastMove(info)
    if self.moves then self.moves[#self.moves + 1] = info.text end
    -- An offer stands until the other side moves: playing on declines it.
    if NetRole() then
        if mover == humanSide then self.offer = nil else self.ownOffer = nil end
    end
    local status = self.pos:Status()
    ChessSounds.Move(info, self.pos, status, NamePos)
    -- A network game keeps its session after the last move (which the peer
    -- must still get): the peer's next messages (a new game) find it.
    if status and not NetRole() then
        -- The game is over: the session stops and keeps the final position,
        -- so the computer is never asked to think about a finished game.
        Chess_StopSession(SESSION)
        Chess_SetNewSessionPosition(SESSION, self.pos:Fen())
    else
        Chess_ApplyCurrentMove(SESSION)
    end
    if not ChessRules.SamePosition(self.pos:Fen(), Chess_GetChessEngineFen()) then
        self:Resync("the position parted from the engine's after " .. info.text)
        status = self.pos:Status()
    end
    if status then
        self:SetRulesResult(self.pos, status)
        Log(self.result)
    end
    if twoPlayers then humanSide = self.pos:Side() end
end

-- The pause menu holds the game: a move the computer finds meanwhile waits
-- until the game goes on.
function Mission:Pause(on)
    self.paused = on and true or nil
end

function Mission:OnUpdate(dt)
    if not self.pos then return end
    local colour = Chess_GetCurrentPlayerColor(SESSION)
    if colour >= 0 then game.currentSide = colour end
    StepSlides(dt or 0)
    StepFalls(dt or 0)
    self:UpdateNet()
    self:UpdateCaptureFight(dt)
    if not self.paused and not self.fight and not self:IsOver() and Chess_IsCurrentPlayerMoveAvailable(SESSION) then
        self:ApplyAvailableMove()
    end
    if ChessKeys then ChessKeys.Update() end
    self:DrawStatus()
    self:ShowThinking()
    if ChessHud then ChessHud.Update(self, dt or 0) end
end

-- Selection and input -------------------------------------------------------

function Mission:Select(row, col)
    if row < 1 or row > 8 or col < 1 or col > 8 then return end
    select.row, select.col = row, col
    if self.marker then self.marker:SetPos(SquarePos(row, col)) end
end

-- One step of the selection: x to the right, y up the screen (negative),
-- as white sees the board.
function Mission:Step(x, y)
    if self.fight then return end
    local dr, dc = -(y or 0), (x or 0)
    -- The board is seen from game.mainSide's end.
    if game.mainSide == 1 then dr, dc = -dr, -dc end
    local row = math.min(8, math.max(1, select.row + dr))
    local col = math.min(8, math.max(1, select.col + dc))
    self:Select(row, col)
end

-- The chosen piece's marker stands on its square, or is hidden: parked
-- anywhere in the scene it would still show from a low camera. The piece's
-- legal targets are marked with it.
function Mission:ShowPieceMarker(name)
    self:ShowTargets(name)
    if not self.pieceMarker then return end
    if name then
        self.pieceMarker:SetPos(NamePos(name) + Vec3(0, 0.02, 0))
        self.pieceMarker:SetHidden(false)
    else
        self.pieceMarker:SetHidden(true)
    end
    if ChessEffects then ChessEffects.Glow(name and NamePos(name) or nil) end
end

-- The marks of legal targets (a queen reaches at most 27 squares) and of the
-- last move's two squares, made once a level: found again by name after a
-- load, else spawned, and hidden until used.
local MAX_TARGETS = 27

function Mission:MakeMarks()
    local container = Container()
    self.marks = { targets = {}, last = {} }
    if not container then return end
    local function Mark(name, skin)
        local e = container:FindEntityByName(name) or container:SpawnEntity("chess_marker", name)
        if e then
            e:SetSkin(e:GetSkin(skin))
            e:SetHidden(true)
        end
        return e
    end
    for i = 1, MAX_TARGETS do self.marks.targets[i] = Mark("Mark_Target_" .. i, "target") end
    for i = 1, 2 do self.marks.last[i] = Mark("Mark_Last_" .. i, "last") end
end

-- Marks every square the piece on `name` may move to; nil hides them.
function Mission:ShowTargets(name)
    local marks = self.marks and self.marks.targets or {}
    for _, e in ipairs(marks) do e:SetHidden(true) end
    -- The marked squares in the order the rules list them.
    self.targetSquares = {}
    if not name or not self.pos then return end
    local seen = {}
    for _, text in ipairs(self.pos:MovesFrom(name)) do
        local to = string.sub(text, 3, 4)
        if not seen[to] then
            seen[to] = true
            self.targetSquares[#self.targetSquares + 1] = to
            local e = marks[#self.targetSquares]
            if e then
                e:SetPos(NamePos(to))
                e:SetHidden(false)
            end
        end
    end
end

-- The squares a move left and reached; nil hides the marks.
function Mission:ShowLastMove(info)
    for k, e in ipairs(self.marks and self.marks.last or {}) do
        local square = info and (k == 1 and info.from or info.to)
        if square then
            e:SetPos(NamePos(square))
            e:SetHidden(false)
        else
            e:SetHidden(true)
        end
    end
end

-- A square's centre on the board (the helper keys' marks).
function Mission:SquareCentre(name) return NamePos(name) end

function Mission:DropChoice()
    self.from = nil
    self:ShowPieceMarker(nil)
end

local function IsOwnPiece(letter)
    if not letter then return false end
    local white = letter == string.upper(letter)
    return (humanSide == 0) == white
end

-- The selection square: the first press picks an own piece, the second a
-- square it may move to, and the move goes to the session.
function Mission:Action()
    if not self:HumanMayAct() then return end
    local name = ChessRules.SquareName(select.row, select.col)
    if not name then return end
    local letter = self.pos:PieceAt(name)
    if IsOwnPiece(letter) then
        if self.from == name then
            self:DropChoice()
        elseif #self.pos:MovesFrom(name) > 0 then
            self.from = name
            self:ShowPieceMarker(name)
            ChessSounds.Play("select", NamePos(name))
        end
        return
    end
    if not self.from then return end
    local text = self.from .. name
    if self.pos:IsLegal(text .. "q") then
        -- A pawn reaching the last rank asks what it becomes (a queen when
        -- no menu can ask).
        if GameMenu and GameMenu.AskPromotion and GameMenu.AskPromotion() then
            self.promotion = text
            return
        end
        text = text .. "q"
    elseif not self.pos:IsLegal(text) then
        ChessSounds.Play("illegal")
        return
    end
    self:SendMove(text)
end

-- The answer of the promotion menu: "q", "r", "b" or "n"; nil keeps the
-- pawn chosen and plays nothing.
function Mission:Promote(kind)
    local text = self.promotion
    self.promotion = nil
    if not text or not kind or not self:HumanMayAct() then return end
    if not self.pos:IsLegal(text .. kind) then return end
    self:SendMove(text .. kind)
end

-- The human's move (a promotion's piece in the side's case) to the session,
-- or to a fight first when it captures.
function Mission:SendMove(text)
    if string.len(text) == 5 then
        local kind = string.sub(text, 5, 5)
        text = string.sub(text, 1, 4) .. (humanSide == 0 and string.upper(kind) or string.lower(kind))
    end
    self:DropChoice()
    local preview = self.pos:Copy():Play(text)
    if preview and preview.captured and self:StartCaptureFight(preview, true) then return end
    Chess_EnterLocalPlayerMove(LocalPlayer(), text)
end

function Mission:ChangeDifficulty(step)
    local count = DifficultyCount()
    self.difficulty = math.min(count - 1, math.max(0, self.difficulty + step))
end

-- The status line -----------------------------------------------------------

-- The status line's parts stand apart by this gap.
local STATUS_GAP = "    "

-- The computer's strength as the player reads it.
local function ShownDifficulty(index)
    local t = chess_ai and chess_ai.difficultTypes and chess_ai.difficultTypes[index + 1]
    if t and t.name then return Shown("^Strength_" .. t.name) end
    return ShownFormat("^Status_Level", index + 1)
end

function Mission:StatusText()
    local pos = self.pos
    local text
    local fight = self:FightText()
    if fight then
        text = fight
    elseif self.result then
        text = self:ResultShownText() .. STATUS_GAP .. Shown("^Status_NewGameKey")
    else
        text = Shown(pos:Side() == 0 and "^Status_WhiteToMove" or "^Status_BlackToMove")
        if pos:InCheck() then text = text .. STATUS_GAP .. Shown("^Status_Check") end
    end
    local role = NetRole()
    if role then
        if (role == "server" and self.netWaiting) or (role == "client" and not self.netJoined) then
            return Shown("^Status_Waiting")
        end
        if self.offer then return text .. STATUS_GAP .. Shown("^Status_Offer") end
        return text .. STATUS_GAP .. Shown(humanSide == 0 and "^Status_NetWhite" or "^Status_NetBlack")
    end
    -- The game the host left had no computer in it.
    if twoPlayers or self.hostLeft then return text end
    text = text .. STATUS_GAP .. ShownFormat("^Status_Computer", ShownDifficulty(self.playedDifficulty or 0))
    if self.difficulty ~= self.playedDifficulty then
        text = text .. " " .. ShownFormat("^Status_NextGame", ShownDifficulty(self.difficulty))
    end
    return text
end

-- The status line is the interface's window UI.ChessStatus (made at start-up
-- from ui/scripts/ChessStatus.lua): a frame and a text layer. The mission
-- shows the window, gives the text layer its text and its font (self.font;
-- a font of -1 hides the text), and keeps the text layer's place on the
-- 1024 x 768 screen in self.textRect as (left, top, right, bottom).
local STATUS_TEXT_LAYER = 1

function Mission:StatusWindow()
    local status = UI and UI.ChessStatus
    return status and status.w
end

function Mission:DrawStatus()
    local w = self:StatusWindow()
    if not w or not CreateWStr then return end
    if not w:IsOnScreen() then
        if UiMenu and UiMenu.ShowUnder then
            if not UiMenu.ShowUnder(w) then return end
        else
            local ui = SystemGetGlobalObject("UiManager")
            if not ui or not ui:ShowWindow(w:GetUiHandle()) then return end
        end
    end
    local layer = w:GetLayer(8, STATUS_TEXT_LAYER, 0)
    if not layer then return end
    local font = self.font or -1
    layer:SetVisible(font >= 0)
    if font >= 0 and layer:GetFont() ~= font then layer:SetFont(font) end
    if not ChessStatusText then ChessStatusText = CreateWStr() end
    local text = self:StatusText()
    if text ~= self.shownText then
        ChessStatusText:FromMultiByte(text)
        w:SetText(ChessStatusText, STATUS_TEXT_LAYER, 0)
        self.shownText = text
    end
    local x, y = w:XToScreen(layer:GetLeft()), w:YToScreen(layer:GetTop())
    self.textRect = Quat(x, y, x + layer:GetWidth(), y + layer:GetHeight())
end

-- The status panel's thinking light: its effect (layer 2 of the status
-- window) plays "think" while the computer is on turn and "rest" otherwise,
-- started only when that changes.
local STATUS_EFFECT_LAYER = 2

function Mission:ShowThinking()
    local w = self:StatusWindow()
    local pool = w and w:GetEffectsPool(STATUS_EFFECT_LAYER, 0)
    local effect = pool and pool:GetEffectByName("StatusThink")
    if not effect then return end
    local colour = Chess_GetCurrentPlayerColor(SESSION)
    local thinking = not twoPlayers and colour >= 0 and colour ~= humanSide and not self.fight and not self:IsOver()
    if thinking ~= self.thinkingShown then
        effect:StartAnimation(thinking and "think" or "rest")
        self.thinkingShown = thinking
    end
end

-- Saved games ---------------------------------------------------------------
--
-- The game logic saves the entities (the pieces among them) and then, through
-- the UI table, this state, read back in the same order after the entities
-- are made again:
--   tag "chess mission 1" (a later form gets a new tag; an unknown one is
--   refused), the start position (FEN), the count of moves played and each
--   move, the side to move, the kind of player on each side ("local" or
--   "ai"), the computer's strength in this game and for the next one, the
--   piece-name counter, and per piece on the board its square and entity name.
-- The moves are played again from the start on load: that checks them and
-- brings back what the rules remember of the game (repeated positions). A
-- state that does not hold together raises an error, which fails the load.

local SAVE_TAG = "chess mission 1"
local MAX_SAVED_MOVES = 100000

function Mission:SaveRuntime()
    if not self.pos then return end
    SaveGame_WriteString(SAVE_TAG)
    SaveGame_WriteString(self.startFen or self.pos:Fen())
    local moves = self.moves or {}
    SaveGame_WriteInt(#moves)
    for _, m in ipairs(moves) do SaveGame_WriteString(m) end
    SaveGame_WriteInt(self.pos:Side())
    for side = 0, 1 do SaveGame_WriteString((twoPlayers or side == humanSide) and "local" or "ai") end
    SaveGame_WriteInt(self.playedDifficulty or 0)
    SaveGame_WriteInt(self.difficulty or 0)
    SaveGame_WriteInt(board.names)
    local squares = {}
    for name in pairs(board.pieces) do squares[#squares + 1] = name end
    table.sort(squares)
    SaveGame_WriteInt(#squares)
    for _, name in ipairs(squares) do
        SaveGame_WriteString(name)
        SaveGame_WriteString(board.pieces[name]:GetName())
    end
    -- The load list's line of this game (kept beside the save file).
    if SaveGame_WriteSummary and LoadMenu then
        SaveGame_WriteSummary(LoadMenu.Summary(self.pos, humanSide, twoPlayers, self.playedDifficulty))
    end
end

-- The saved state, or nil and why it is refused.
local function ReadSavedGame()
    local tag = SaveGame_ReadString()
    if tag ~= SAVE_TAG then return nil, "unknown state '" .. tag .. "'" end
    local saved = { startFen = SaveGame_ReadString(), moves = {} }
    local pos, err = ChessRules.FromFen(saved.startFen)
    if not pos then return nil, "start position '" .. saved.startFen .. "': " .. err end
    local count = SaveGame_ReadInt()
    if count < 0 or count > MAX_SAVED_MOVES then return nil, "move count " .. count end
    for i = 1, count do
        local text = SaveGame_ReadString()
        local info, why = pos:Play(text)
        if not info then return nil, "move " .. i .. ": " .. why end
        saved.moves[i] = info.text
    end
    saved.pos = pos
    local side = SaveGame_ReadInt()
    if side ~= pos:Side() then return nil, "side to move " .. side .. " after the moves" end
    local white, black = SaveGame_ReadString(), SaveGame_ReadString()
    if white == "local" and black == "ai" then saved.humanSide = 0
    elseif white == "ai" and black == "local" then saved.humanSide = 1
    elseif white == "local" and black == "local" then saved.humanSide, saved.twoPlayers = pos:Side(), true
    else return nil, "players '" .. white .. "' and '" .. black .. "'" end
    saved.playedDifficulty, saved.difficulty = SaveGame_ReadInt(), SaveGame_ReadInt()
    for _, d in ipairs({ saved.playedDifficulty, saved.difficulty }) do
        if d < 0 or d >= DifficultyCount() then return nil, "strength " .. d end
    end
    saved.names = SaveGame_ReadInt()
    local pieces = SaveGame_ReadInt()
    if pieces < 0 or pieces > 64 then return nil, "piece count " .. pieces end
    saved.pieces = {}
    for _ = 1, pieces do
        local square, entity = SaveGame_ReadString(), SaveGame_ReadString()
        if not pos:PieceAt(square) then return nil, "no piece stands on '" .. square .. "'" end
        saved.pieces[square] = entity
    end
    return saved
end

function Mission:LoadRuntime()
    self:Prepare()
    RuleConsole("camInitDefault")
    SetCvarValue("cam_mode", 8)
    local saved, why = ReadSavedGame()
    if not saved then
        -- The error fails the load: the game logic reports it.
        error("Chess: the saved game is refused (" .. why .. ")", 0)
    end
    humanSide = saved.humanSide
    twoPlayers = saved.twoPlayers == true
    game.mainSide = twoPlayers and 0 or humanSide
    self:FaceMainSide()
    self.difficulty = saved.difficulty
    self.playedDifficulty = saved.playedDifficulty
    self.pos = saved.pos
    self.startFen = saved.startFen
    self.boardFen = saved.startFen
    self.moves = saved.moves
    self.from = nil
    -- A fight that ran when the game was saved is not carried on: its
    -- fighters go, and the capture is made (or fought) again.
    if self.fight and self.fight.savedCamFixed then SetCvarValue("cam_charFixedPos", self.fight.savedCamFixed) end
    if self.fight and self.fight.splitSaved then SetCvarValue("sv_splitScreenControllerMode", self.fight.splitSaved) end
    self.fight = nil
    self.plainMove = nil
    if ChessFightView then ChessFightView.End() end
    if QTE_Stop then QTE_Stop() end
    for _, fighter in ipairs({ "QteFighterA", "QteFighterB", "BattleCapturer", "BattleCaptured" }) do
        local c = Container()
        local e = c and c:FindEntityByName(fighter)
        if e then e:Remove() end
    end
    local status = self.pos:Status()
    self:SetRulesResult(self.pos, status)
    -- The saved pieces stand on their squares again; a square whose entity
    -- did not come back gets a new one.
    local container = Container()
    board.names = math.max(board.names, saved.names)
    board.slides = {}
    board.pieces = {}
    for row = 1, 8 do
        for col = 1, 8 do
            local name = ChessRules.SquareName(row, col)
            local letter = self.pos:PieceAt(name)
            if letter then
                local e = saved.pieces[name] and container and container:FindEntityByName(saved.pieces[name])
                if e then
                    e:SetPos(NamePos(name))
                    e:SetHidden(false)
                    if e.SetActivity then e:SetActivity("IDLE", true) end
                else
                    e = Spawn(letter, name)
                end
                board.pieces[name] = e
            end
        end
    end
    RemoveStrayPieces()
    StartSession(self.pos, self.playedDifficulty)
    if status then
        -- A finished game keeps its final position without a think.
        Chess_StopSession(SESSION)
        Chess_SetNewSessionPosition(SESSION, self.pos:Fen())
    end
    self:ShowPieceMarker(nil)
    self:Select(select.row, select.col)
    game.currentSide = self.pos:Side()
    Log("the saved game goes on, " .. (self.pos:Side() == 0 and "white" or "black") .. " to move")
end
