-- Soundscapes: Soundscapes[<name>] = { <entry>, ... } with entries
--   { type = "loop", name = "<event>", volume = 1 }
--   { type = "random", name = "<event>", time = "1, 10", volume = "1, 1", pitch = "1, 1" }
--   { type = "soundscape", name = "<nested soundscape>" }
-- The chess level makes "Board" current when it starts (data/scripts/chess/sounds.lua).
-- The arena's soundscape entities name "ArenaYard" outdoors and "ArenaRooms"
-- inside the building.
Soundscapes = {
    -- The hall round the board: the synthesised air bed, low under the moves.
    Board = {
        { type = "loop", name = "vd/ambience/board", volume = 0.5 },
    },
    -- The arena's yard: a wind bed, birds now and then, thunder far off.
    ArenaYard = {
        { type = "loop", name = "vd/ambience/arena_wind", volume = 0.6 },
        { type = "random", name = "vd/ambience/bird", time = "4, 12", volume = "0.3, 0.6", pitch = "0.85, 1.2" },
        { type = "random", name = "vd/ambience/distant_thunder", time = "15, 40", volume = "0.4, 0.8", pitch = "0.8, 1.1" },
    },
    -- The arena's rooms: a low room tone, the wind faint through the walls.
    ArenaRooms = {
        { type = "loop", name = "vd/ambience/room_tone", volume = 0.7 },
        { type = "loop", name = "vd/ambience/arena_wind", volume = 0.15 },
    },
}
