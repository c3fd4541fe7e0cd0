-- Soundscapes: Soundscapes[<name>] = { <entry>, ... } with entries
--   { type = "loop", name = "<event>", volume = 1 }
--   { type = "random", name = "<event>", time = "1, 10", volume = "1, 1", pitch = "1, 1" }
--   { type = "soundscape", name = "<nested soundscape>" }
-- The chess level makes "Board" current when it starts (data/scripts/chess/sounds.lua).
Soundscapes = {
    -- The hall round the board: the synthesised air bed, low under the moves.
    Board = {
        { type = "loop", name = "vd/ambience/board", volume = 0.5 },
    },
}
