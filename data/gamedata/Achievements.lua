-- The game's achievements by name, each with its platform identifier:
--     Achievement.FirstWin = { xlastId = 1 }
-- This platform has no achievement service, so the list is empty.
Achievement = {}
