-- The rune runner: the player's white pawn against the black pieces on the
-- chess board. The player walks the lanes and drops runes (the attack key);
-- a rune's flames break the walls and burn the pieces. The game reports its
-- end through Mission:OnRuneRunnerFinish, which shows the result with New
-- game and Title (data/ui/scripts/RuneRunnerHud.lua); the player's piece
-- stands on the board's marker, and the panel at the top left shows its
-- health and runes.

local function Log(text)
    ScriptPrint("RuneRunner: " .. text)
end

local function Container()
    return SystemGetGlobalObject("EntityContainer")
end

-- Cell (column, row) to its centre on the board.
local function Cell(col, row)
    return Vec3((col - 4) * 4 + 2, 0, (row - 4) * 4 + 2)
end

Mission = {}

function Mission:OnInit()
    self.status = "Rune runner"
end

function Mission:OnPrecache()
end

function Mission:Spawn(def, name, col, row)
    local container = Container()
    local e = container and container:SpawnEntity(def, name)
    if e then e:SetPosDir(Cell(col, row), Vec3(0, 0, -1)) end
    return e
end

function Mission:OnStart()
    -- The player's piece comes first: the first piece is player 0's.
    self:Spawn("RrPlayer", "RrPlayer", 1, 1)
    self:Spawn("RrPawn", "RrPawn1", 1, 4)
    self:Spawn("RrRook", "RrRook1", 6, 6)
    RuneRunner_Prepare({
        ai_speed = 1,
        walls = {
            { col = 3, row = 3, def = "RrWall" },
            { col = 4, row = 3, def = "RrWallSolid" },
            { col = 3, row = 5, def = "RrWall" },
        },
        pickups = {
            { col = 3, row = 3, type = 3, def = "RrPickupReach" },
            { col = 6, row = 1, type = 1, def = "RrPickupHealth" },
        },
    })
    RuneRunner_Start()
    SetCvarValue("cam_mode", 10)
    -- The player's piece stands on the board's marker, which follows it.
    self.mark = self:Spawn("chess_marker", "RrPlayerMark", 1, 1)
    if UI and UI.ShowRuneRunnerHud then UI:ShowRuneRunnerHud() end
    Log("started")
end

function Mission:OnRuneRunnerFinish(won, health0, health1)
    self.status = won and "You won" or "You lost"
    Log("finished " .. tostring(won) .. " " .. tostring(health0) .. " " .. tostring(health1))
    Log(self.status)
    ScriptPrint(self.status)
    -- The result shows once the last flames have had a moment on screen.
    self.resultIn = 1.5
    self.won = won
end

function Mission:OnUpdate(dt)
    local piece = RuneRunner_GetPlayerPiece(0)
    if self.mark then
        if piece then
            local p = piece:GetPos()
            self.mark:SetPos(Vec3(p.x, 0, p.z))
        elseif not self.markGone then
            -- Parked below the board once the piece has gone.
            self.markGone = true
            self.mark:SetPos(Vec3(0, -10, 0))
        end
    end
    if RuneRunnerHud then RuneRunnerHud.Update(piece) end
    if self.resultIn then
        self.resultIn = self.resultIn - (dt or 0)
        if self.resultIn <= 0 then
            self.resultIn = nil
            if RuneRunnerHud then RuneRunnerHud.ShowResult(self.won) end
        end
    end
end
