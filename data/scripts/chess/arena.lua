-- The quick-time arena's lighting: the point lights a capture's fight puts
-- round the captured square while it runs (the mission hands them to
-- QTE_Prepare as "arena_lights"; the fight takes them away when it ends).
-- Offsets are in the arena's frame: x across the fight toward the side the
-- camera watches from, y up, z along the line from the capturer to the
-- captured square (the fighters stand 2 units either way of the square's
-- centre). Colours are ARGB. A fighter takes at most four lights.
--
-- The lights reach only a few squares round the fight: the fighters stand
-- in a pool of warm light with a cold rim from behind, and the rest of the
-- board keeps its usual light.
ChessArena = ChessArena or {}

ChessArena.lights = {
    -- The warm key light above the fight.
    { offset = Vec3(1, 7, 0), inner = 2, outer = 10, color = "0xFFFFD49A", intensity = 0.6 },
    -- A cold rim from behind the fighters: their outlines.
    { offset = Vec3(-5, 5, 0), inner = 1, outer = 9, color = "0xFF5C7CFF", intensity = 1.0 },
    -- A low amber fill before each fighter, so that even the dark side's
    -- figure reads against the squares.
    { offset = Vec3(1.5, 1.5, -2.5), inner = 0.5, outer = 4.5, color = "0xFFFF9A40", intensity = 0.5 },
    { offset = Vec3(1.5, 1.5, 2.5), inner = 0.5, outer = 4.5, color = "0xFFFF9A40", intensity = 0.5 },
}
