-- The chess game's sounds: board cues of the "vd" sound project and the
-- music playlists of sound/playlist.lua. Cues play through the UI manager's
-- global sounds; a playlist changes only when another one is asked for, so
-- the music manager's fade runs once a switch.
ChessSounds = ChessSounds or {}

function ChessSounds.Play(name)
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

-- The cue of a move the rules played: a capture or a plain move, then check
-- or mate on top.
function ChessSounds.Move(info, pos, status)
    ChessSounds.Play(info.captured and "capture" or "move")
    if status == "checkmate" then
        ChessSounds.Play("mate")
    elseif pos:InCheck() then
        ChessSounds.Play("check")
    end
end
