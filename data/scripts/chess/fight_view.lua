-- A fight's view kept clear: while a capture is fought, the board pieces
-- that stand in the foreground of the fight's camera (between it and the
-- fighters, or round the camera itself) are hidden, and shown again when
-- they are out of the way or the fight ends. The fight's own squares are
-- left to the mission, which hides those pieces itself.
ChessFightView = ChessFightView or {}

-- A board piece stands about this far round its square's centre and this
-- high; the fighters' middles are about this high.
local PIECE_RADIUS = 1.6
local PIECE_HEIGHT = 5
local FIGHTER_MIDDLE = 2
-- The half-width of the view's cone, as its tangent, with a margin.
local CONE = 0.9

local view = nil

local function Container()
    return SystemGetGlobalObject and SystemGetGlobalObject("EntityContainer") or nil
end

-- Starts keeping the view clear of `pieces` (board piece entities) for the
-- fighters of `fighterIds` (entity ids).
function ChessFightView.Begin(pieces, fighterIds)
    ChessFightView.End()
    view = { pieces = {}, fighters = fighterIds or {}, hidden = {} }
    for _, e in ipairs(pieces or {}) do
        if e and e.GetId and not e:IsHidden() then view.pieces[#view.pieces + 1] = e:GetId() end
    end
end

-- True when a piece standing at `p` is in the foreground of a camera at
-- `cam` watching the points of `targets`.
local function InTheWay(p, cam, targets)
    local dx, dz = p.x - cam.x, p.z - cam.z
    -- The camera stands inside or beside the piece.
    if dx * dx + dz * dz < (PIECE_RADIUS + 1.5) ^ 2 and cam.y < PIECE_HEIGHT + 1.5 then return true end
    for _, t in ipairs(targets) do
        local vx, vy, vz = t.x - cam.x, t.y - cam.y, t.z - cam.z
        local far = math.sqrt(vx * vx + vy * vy + vz * vz)
        if far > 0.001 then
            vx, vy, vz = vx / far, vy / far, vz / far
            -- The piece's axis, sampled from its foot to its top.
            for k = 0, 4 do
                local py = PIECE_HEIGHT * k / 4
                local wx, wy, wz = p.x - cam.x, py - cam.y, p.z - cam.z
                local along = wx * vx + wy * vy + wz * vz
                if along > 0 and along < far - PIECE_RADIUS then
                    local ox, oy, oz = wx - vx * along, wy - vy * along, wz - vz * along
                    local side = math.sqrt(ox * ox + oy * oy + oz * oz)
                    if side < PIECE_RADIUS + along * CONE * 0.25 then return true end
                end
            end
        end
    end
    return false
end

-- Once a frame while the fight runs: hides what stands in the way, shows
-- what no longer does.
function ChessFightView.Update()
    if not view or not GetCameraPos then return end
    local container = Container()
    if not container then return end
    local cam = GetCameraPos()
    local targets = {}
    for _, id in ipairs(view.fighters) do
        local f = container:FindEntity(id)
        if f then targets[#targets + 1] = f:GetPos() + Vec3(0, FIGHTER_MIDDLE, 0) end
    end
    if #targets == 0 then return end
    for _, id in ipairs(view.pieces) do
        local e = container:FindEntity(id)
        if e then
            local blocking = InTheWay(e:GetPos(), cam, targets)
            if blocking and not view.hidden[id] then
                e:SetHidden(true)
                view.hidden[id] = true
            elseif not blocking and view.hidden[id] then
                e:SetHidden(false)
                view.hidden[id] = nil
            end
        end
    end
end

-- The fight ended: every piece hidden for it stands again.
function ChessFightView.End()
    if not view then return end
    local container = Container()
    for id in pairs(view.hidden) do
        local e = container and container:FindEntity(id)
        if e then e:SetHidden(false) end
    end
    view = nil
end

-- The ids hidden for the view now (for a look from the console).
function ChessFightView.Hidden()
    local out = {}
    if view then for id in pairs(view.hidden) do out[#out + 1] = id end end
    return out
end
