-- The chess board's particle effects (particles/*.psys): a burst where a
-- piece is taken, and the glow round the chosen piece. An effect that is
-- missing is reported once by the particle storage and plays its default.
ChessEffects = ChessEffects or {}

local function Container()
    return SystemGetGlobalObject and SystemGetGlobalObject("EntityContainer") or nil
end

-- Plays an effect once at a place; it removes itself when it has played.
function ChessEffects.Play(name, pos)
    local container = Container()
    local e = container and container:SpawnEntity("EffectEntity")
    if not e then return nil end
    e:SetPos(pos)
    e:SetEffect(name)
    e:Start(true)
    return e
end

-- The glow round the chosen piece: one at a time, nil stops it.
function ChessEffects.Glow(pos)
    if ChessEffects.glow then
        ChessEffects.glow:StopAndKill()
        ChessEffects.glow = nil
    end
    if not pos then return end
    local container = Container()
    local e = container and container:SpawnEntity("EffectEntity")
    if not e then return end
    e:SetPos(pos)
    e:SetEffect("particles/selection_glow")
    e:Start(false)
    ChessEffects.glow = e
end
