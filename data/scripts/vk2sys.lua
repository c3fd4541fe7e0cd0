-- Start-up script of the game logic: shared helpers of the game's scripts,
-- the computer player's strengths and the chess rules module.
vk2 = vk2 or {}

sys = sys or {}

-- A deep copy of a value: tables are copied with their metatables, a table
-- met twice is copied once; every other value is returned as it is.
if not sys.new then
    function sys.new(source, copies)
        if type(source) ~= "table" then
            return source
        end
        copies = copies or {}
        if copies[source] then
            return copies[source]
        end
        local copy = {}
        copies[source] = copy
        for key, value in pairs(source) do
            copy[sys.new(key, copies)] = sys.new(value, copies)
        end
        return setmetatable(copy, getmetatable(source))
    end
end

-- The mission of a level without a "mission.lua" of its own: it answers
-- every event of the rules by doing nothing.
defaultMission = defaultMission or {
    OnInit = function(self) end,
    OnPrecache = function(self) end,
    OnStart = function(self) end,
    OnUpdate = function(self, dt) end,
}

SystemExecFile("scripts/chess_ai.lua")

-- The chess rules the game scripts check moves with.
SystemExecFile("scripts/chess/rules.lua")
SystemExecFile("scripts/chess/sounds.lua")
SystemExecFile("scripts/chess/effects.lua")
SystemExecFile("scripts/chess/dissolve.lua")
SystemExecFile("scripts/chess/keys.lua")
SystemExecFile("scripts/chess/arena.lua")
SystemExecFile("scripts/chess/fight_view.lua")
SystemExecFile("scripts/chess/hud.lua")
