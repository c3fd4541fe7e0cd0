-- The computer player's strengths, weakest first: the new game's difficulty
-- is an index into this list. Each search stops at its depth or its time,
-- whichever comes first; the weakest is limited by depth alone (its time is
-- far more than a search that shallow takes), so it plays the same move in
-- the same position on any machine.
chess_ai = {
    difficultTypes = {
        { name = "Beginner", elo = 800, time = 60.0, depth = 2 },
        { name = "Casual", elo = 1200, time = 1.0, depth = 4 },
        { name = "Club", elo = 1600, time = 3.0, depth = 8 },
        { name = "Master", elo = 2000, time = 8.0, depth = 40 },
    },
}
chess_ai.difficultTypeCount = #chess_ai.difficultTypes
