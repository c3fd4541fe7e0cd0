-- The chess game's sounds: board cues of the "vd" sound project, the
-- music playlists of sound/playlist.lua and the level's soundscape of
-- sound/soundscapes.lua. A cue given a place plays there (its events are
-- positional: a move on the camera's left is heard on the left); one without
-- plays through the UI manager's global sounds. A playlist changes only when
-- another one is asked for, so the music manager's fade runs once a switch.
ChessSounds = ChessSounds or {}

function ChessSounds.Play(name, pos)
    if pos and PlaySoundAt then
        PlaySoundAt("vd/board/" .. name, pos)
        return
    end
    local ui = SystemGetGlobalObject("UiManager")
    if ui then ui:PlayGlobalSound("vd/board/" .. name, false, true) end
end

-- A playlist the music table lacks is told once and the music stays as it is.
function ChessSounds.Music(playlist)
    if ChessSounds.playlist == playlist then return end
    ChessSounds.playlist = playlist
    if type(Music) ~= "table" or type(Music[playlist]) ~= "table" then
        ChessSounds.missing = ChessSounds.missing or {}
        if not ChessSounds.missing[playlist] then
            ChessSounds.missing[playlist] = true
            ScriptPrint("Chess: no music playlist '" .. tostring(playlist) .. "'")
        end
        return
    end
    RuleConsole("s_musicPlay " .. playlist)
end

-- The level's ambience: a soundscape of sound/soundscapes.lua; one the
-- table lacks is told once and the level stays without ambience.
function ChessSounds.Ambience(name)
    if not SetSoundscape or SetSoundscape(name or "") or not name then return end
    ChessSounds.missing = ChessSounds.missing or {}
    if not ChessSounds.missing["soundscape " .. name] then
        ChessSounds.missing["soundscape " .. name] = true
        ScriptPrint("Chess: no soundscape '" .. tostring(name) .. "'")
    end
end

-- The square of the king of the side on move.
local function KingSquare(pos)
    local king = pos:Side() == 0 and "K" or "k"
    for row = 1, 8 do
        for col = 1, 8 do
            local name = ChessRules.SquareName(row, col)
            if pos:PieceAt(name) == king then return name end
        end
    end
    return nil
end

-- The cue of a move the rules played: a capture or a plain move where the
-- piece lands, then check at the king in check or mate on top. `at` gives
-- a square's place on the board (nil: the cues play without one).
function ChessSounds.Move(info, pos, status, at)
    local function Place(square) return at and square and at(square) or nil end
    ChessSounds.Play(info.captured and "capture" or "move", Place(info.to))
    if status == "checkmate" then
        ChessSounds.Play("mate")
    elseif pos:InCheck() then
        ChessSounds.Play("check", Place(KingSquare(pos)))
    end
end
