-- The quick-time arena's lighting: the point lights a capture's fight puts
-- round the captured square while it runs (the mission hands them to
-- QTE_Prepare as "arena_lights"; the fight takes them away when it ends).
-- Offsets are in the arena's frame: x across the fight toward the side the
-- camera watches from, y up, z along the line from the capturer to the
-- captured square (the fighters stand 2 units either way of the square's
-- centre). Colours are ARGB. A fighter takes at most four lights.
--
-- The lights reach only a few squares round the fight: the fighters stand
-- in a pool of warm light, and the rest of the
-- board keeps its usual light. One light: on software GL each light a fighter
-- takes is a larger shader compiled as the fight starts, which held the
-- frame for seconds with four (and now and then with two).
ChessArena = ChessArena or {}

ChessArena.lights = {
    -- The warm key light above the fight, toward the camera's side.
    { offset = Vec3(3, 6, 0), inner = 2, outer = 12, color = "0xFFFFD49A", intensity = 1.0 },
}
