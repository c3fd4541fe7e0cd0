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

-- A level load hides any menu, the action HUD and the chess panels (the
-- game panel and the status line): the new level shows its own, and the
-- chess level's mission shows its panels again on its first update.
function UI:LoadDataForLevel(levelName)
    if UiMenu then UiMenu.Hide() end
    if UI.HideActionHud then UI:HideActionHud() end
    if ChessHud and ChessHud.HideWindows then ChessHud.HideWindows() end
end

-- Fills `target` with a deep copy of `source`: a window made from a
-- prototype takes the prototype's animations this way. What the target has
-- already (its own settings) stays; nested tables are copied, never shared,
-- so a change to the copy leaves the prototype alone. A table that holds
-- itself is copied once.
function UI:DeepInherit(target, source, seen)
    if type(target) ~= "table" or type(source) ~= "table" then return target end
    seen = seen or {}
    if seen[source] then return target end
    seen[source] = target
    for k, v in pairs(source) do
        if type(v) ~= "table" then
            if target[k] == nil then target[k] = v end
        elseif seen[v] then
            if target[k] == nil then target[k] = seen[v] end
        elseif target[k] == nil or type(target[k]) == "table" then
            if target[k] == nil then target[k] = {} end
            self:DeepInherit(target[k], v, seen)
        end
    end
    return target
end

-- Game messages from 50000 on reach the interface as its events from
-- EV_GAME_ENGINE_EVENT_START on (message 50024 is event 64); the action
-- HUD (ActionHud.lua) listens to the ones of the player and the level.
UI.EV_GAME_ENGINE_EVENT_START = 40
UI.NUM_EVENTS = 104
