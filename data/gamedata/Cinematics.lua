-- Cinematic sequences: name = { totalTime = seconds, commands... }. The
-- bundled game has none yet.
Cinematics = {}
