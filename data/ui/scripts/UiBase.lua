-- The UI's script table. There are no menus or HUD windows yet: the table
-- has no NeedInput, so every key, click and pad button goes to the game.
UI = UI or {}
