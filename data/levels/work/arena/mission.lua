-- The arena: the action level. The player character starts at the level's
-- "player_start" (or where the level places it) with the character camera
-- behind it and the action HUD on screen (data/ui/scripts/ActionHud.lua).
-- Escape or the pad's Start pauses the game under the pause menu (Resume,
-- Save game, Load game, Options, Help, Quit to title). When the player dies
-- the death screen shows, then the level's latest autosave (LogicAutoSave)
-- loads and play goes on (without an autosave the level starts again). The
-- exit's script calls ArenaMission.LevelComplete(): "Level complete" shows,
-- then the title follows.

local LEVEL = "levels/work/arena"
local TITLE_LEVEL = "levels/work/mainmenu"
local PLAYER_DEF = "Player"
local START = "player_start"
local DEATH_SCREEN_TIME = 3.0    -- seconds the death screen shows
local COMPLETE_TIME = 3.0        -- seconds "Level complete" shows
local SAVE_TAG = "arena mission 1"

local function Log(text)
    ScriptPrint("Arena: " .. text)
end

local function Container()
    return SystemGetGlobalObject("EntityContainer")
end

Mission = {}

-- The exit's script entity calls ArenaMission.LevelComplete().
ArenaMission = ArenaMission or {}

function Mission:OnInit()
    self.status = "Arena"
end

function Mission:OnPrecache()
end

-- The player character: the one the level places, else one made at the
-- start spot.
function Mission:FindOrSpawnPlayer()
    local container = Container()
    if not container then return nil end
    local player = container:FindEntityByName(ActionHud.PLAYER)
    if player then return player end
    local start = container:FindEntityByName(START)
    if not start then
        Log("the level has no '" .. START .. "' and no player")
        return nil
    end
    player = container:SpawnEntity(PLAYER_DEF, ActionHud.PLAYER)
    if not player then
        Log("the player '" .. PLAYER_DEF .. "' can not be made")
        return nil
    end
    -- A spot without a facing faces the player down -z.
    local d = start:GetDir()
    if not d or d.x * d.x + d.z * d.z < 1e-6 then d = Vec3(0, 0, -1) end
    player:SetPosDir(start:GetPos(), Vec3(d.x, 0, d.z))
    return player
end

-- Play starts or goes on: the character camera and the HUD.
function Mission:Play()
    self.dead = nil
    self.complete = nil
    self.paused = nil
    SetCvarValue("timer_uiPause", 0)
    if UI and UI.ShowActionHud then UI:ShowActionHud() end
    ActionHud.FollowCamera()
end

function Mission:OnStart()
    local player = self:FindOrSpawnPlayer()
    self:Play()
    if player then
        local p = player:GetPos()
        Log(string.format("the player stands at %.1f %.1f %.1f", p.x, p.y, p.z))
    end
    Log("started")
end

-- Escape's pause menu holds the game (GameMenu.lua).
function Mission:Pause(on)
    self.paused = on and true or nil
    SetCvarValue("timer_uiPause", on and 1 or 0)
end

function Mission:OnUpdate(dt)
    if ActionHud then ActionHud.Update(dt) end
end

-- The death screen, then the latest autosave.
function Mission:OnPlayerDied()
    if self.dead or self.complete or not (ActionHud and ActionHud.active) then return end
    self.dead = true
    Log("the player died")
    ActionHud.ShowBanner("^Act_Died", DEATH_SCREEN_TIME, function() Mission:GoOn() end)
end

function Mission:GoOn()
    if ActionHud.HasAutoSave() then
        Log("loading the autosave")
        RuleConsole("testLoad " .. ActionHud.AUTOSAVE)
    else
        Log("no autosave: the level starts again")
        RuleConsole("map " .. LEVEL)
    end
end

function ArenaMission.LevelComplete()
    local self = Mission
    if not self or self.complete or self.dead then return end
    self.complete = true
    Log("level complete")
    ActionHud.ShowBanner("^Act_LevelComplete", COMPLETE_TIME, function()
        Log("back to the title")
        RuleConsole("map " .. TITLE_LEVEL)
    end)
end

-- A saved game: the level's entities carry the play; the mission only
-- marks its part, and the load list's line names the level.
function Mission:SaveRuntime()
    SaveGame_WriteString(SAVE_TAG)
    if SaveGame_WriteSummary and LoadMenu then
        local text = "level=arena\n"
        local pending = LoadMenu.pendingSave
        if pending then text = text .. "saved=" .. pending.token .. "\n" end
        SaveGame_WriteSummary(text)
    end
end

function Mission:LoadRuntime()
    local tag = SaveGame_ReadString()
    if tag ~= SAVE_TAG then
        -- The error fails the load: the game logic reports it.
        error("Arena: the saved game is refused (unknown state '" .. tostring(tag) .. "')", 0)
    end
    self:Play()
    Log("the saved game goes on")
end
