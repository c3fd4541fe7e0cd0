-- Soundscapes: Soundscapes[<name>] = { <entry>, ... } with entries
--   { type = "loop", name = "<event>", volume = 1 }
--   { type = "random", name = "<event>", time = "1, 10", volume = "1, 1", pitch = "1, 1" }
--   { type = "soundscape", name = "<nested soundscape>" }
Soundscapes = {
}
