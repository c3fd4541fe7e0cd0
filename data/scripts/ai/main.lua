-- Start-up script of the game logic: the AI's global table.
ai = ai or {}
