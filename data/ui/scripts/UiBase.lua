-- The UI's script table. There are no menus or HUD windows yet: the table
-- has no NeedInput, so every key, click and pad button goes to the game.
UI = UI or {}

-- A saved game ends with the scripts' own state: the level's mission writes
-- and reads its part through the SaveGame_ natives.
function UI:SaveRuntime()
    if Mission and Mission.SaveRuntime then Mission:SaveRuntime() end
end

function UI:LoadRuntime()
    if Mission and Mission.LoadRuntime then Mission:LoadRuntime() end
end
