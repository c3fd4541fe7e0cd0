-- The UI's script table. While a menu (UiMenu) shows, the interface takes
-- every key, click and pad button; otherwise they go to the game.
UI = UI or {}

function UI:NeedInput()
    return UiMenu ~= nil and UiMenu.current ~= nil
end

-- A saved game ends with the scripts' own state: the level's mission writes
-- and reads its part through the SaveGame_ natives.
function UI:SaveRuntime()
    if Mission and Mission.SaveRuntime then Mission:SaveRuntime() end
end

function UI:LoadRuntime()
    if Mission and Mission.LoadRuntime then Mission:LoadRuntime() end
end

-- A level load hides any menu: the new level shows its own.
function UI:LoadDataForLevel(levelName)
    if UiMenu then UiMenu.Hide() end
end
