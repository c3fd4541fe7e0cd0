-- Fallen fighters crumble away: after its death has played, a piece's
-- material parameter 1 (the chess shaders' dissolve: 0 whole, 1 gone) rises
-- over DISSOLVE_TIME seconds; the caller removes the entity once it is gone.
-- Entities are held by id, so one removed meanwhile is simply dropped.
ChessDissolve = ChessDissolve or {}
ChessDissolve.TIME = 0.8

local fading = {}

local function Container()
    return SystemGetGlobalObject and SystemGetGlobalObject("EntityContainer") or nil
end

-- Dissolves `entity` over ChessDissolve.TIME, starting `delay` seconds from now.
function ChessDissolve.Start(entity, delay)
    if not entity or not entity.GetId or not entity.SetMaterialParamValue then return end
    fading[#fading + 1] = { id = entity:GetId(), t = -(delay or 0) }
end

-- Advances every dissolve by `dt` seconds.
function ChessDissolve.Step(dt)
    if #fading == 0 then return end
    local container = Container()
    local left = {}
    for _, f in ipairs(fading) do
        f.t = f.t + (dt or 0)
        local e = container and container:FindEntity(f.id)
        if e then
            if f.t > 0 then
                local amount = math.min(f.t / ChessDissolve.TIME, 1)
                e:SetMaterialParamValue(1, amount)
            end
            if f.t < ChessDissolve.TIME then left[#left + 1] = f end
        end
    end
    fading = left
end

-- Forgets every dissolve (a new game, a load).
function ChessDissolve.Clear()
    fading = {}
end
