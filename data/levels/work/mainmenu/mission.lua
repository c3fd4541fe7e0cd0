-- The title level: the board with its pieces in the start position as a
-- backdrop, the camera turning slowly round it, the title music, and the
-- title menu (data/ui/scripts/TitleMenu.lua), which starts the chess level
-- ("levels/work/chess") or quits.

local START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
local KIND = { p = "pawn", n = "knight", b = "bishop", r = "rook", q = "queen", k = "king" }
local TURN_SPEED = 0.08  -- radians a second

local function Container()
    return SystemGetGlobalObject("EntityContainer")
end

local function SquarePos(row, col)
    return Vec3(18 - 4 * row, 0, -18 + 4 * col)
end

local function Ignore() end

Mission = {}

function Mission:OnInit()
    -- The tables the board controller and the camera read and call: the
    -- board takes no moves here.
    game = { mainSide = 0, currentSide = 0, wait = false, Is2Headed = function() return false end }
    camera = { zoomCount = 4, zoom = { 0.9, 0.55, 0.25, 0.0 }, horizangle = 0 }
    board = { pieces = {}, ModeSky = Ignore, Dir2d = Ignore }
    select = { row = 1, col = 1, movex = 0, movey = 0, SmartMove = false,
               Target = Ignore, MovePress = Ignore, MoveUnPress = Ignore }
    control = { Action = Ignore, Arrow = Ignore, unArrow = Ignore, Cancel = Ignore,
                Prev = Ignore, Next = Ignore, Tab = Ignore }
    demo = { Menu = Ignore, Help = Ignore }
end

function Mission:OnPrecache()
end

-- The pieces of the start position, for the backdrop.
function Mission:PlacePieces()
    local container = Container()
    local pos = ChessRules.FromFen(START_FEN)
    if not container or not pos then return end
    local n = 0
    for row = 1, 8 do
        for col = 1, 8 do
            local letter = pos:PieceAt(ChessRules.SquareName(row, col))
            if letter then
                local side = (letter == string.upper(letter)) and "white" or "black"
                n = n + 1
                local e = container:SpawnEntity("chess_" .. side .. "_" .. KIND[string.lower(letter)], "Title_" .. n)
                if e then
                    e:SetPosDir(SquarePos(row, col), side == "white" and Vec3(-1, 0, 0) or Vec3(1, 0, 0))
                    if e.SetActivity then e:SetActivity("IDLE", true) end
                    board.pieces[#board.pieces + 1] = e
                end
            end
        end
    end
end

function Mission:OnStart()
    -- The level's selection marks have no use here.
    local container = Container()
    for _, name in ipairs({ "Selection_Current", "Selection_Piece" }) do
        local e = container and container:FindEntityByName(name)
        if e then e:SetHidden(true) end
    end
    self:PlacePieces()
    ChessSounds.Music("Title")
    RuleConsole("camInitDefault")
    SetCvarValue("cam_mode", 8)
    self.angle = GetCvarValue("cc_defHorizAngle") or 0
    self.pitch = GetCvarValue("cc_defVertAngle") or 0.5
    self.menuShown = false
end

-- The camera turns through the console's command, which waits behind any
-- commands already queued: a new turn is asked only once the last has run,
-- so the queue never grows.
function Mission:OnUpdate(dt)
    if not self.angle then return end
    -- The menu comes up with the level's first frame, once the level load
    -- (which hides every menu) is over.
    if not self.menuShown then
        self.menuShown = true
        if TitleMenu and TitleMenu.Show() then ScriptPrint("Title: the title menu is up") end
    end
    self.angle = (self.angle + TURN_SPEED * (dt or 0)) % (2 * math.pi)
    if self.turnPending then return end
    self.turnPending = true
    RuleConsole(string.format("chess_setCameraAngles %.4f %.4f; scriptRun 'Mission.turnPending = nil'",
                              self.angle, self.pitch))
end

-- The board takes no moves on the title.
function Mission:HumanMayAct()
    return false
end

-- The title keeps no game: nothing to save.
function Mission:SaveRuntime()
end

function Mission:LoadRuntime()
end
