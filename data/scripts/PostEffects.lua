-- Post effects of the bundled game: short full-screen tints that the game's
-- code asks for (pain and death of the player character, the explorer's
-- blinding flash, rage, the alien view, harvesting, a vehicle's crash). The
-- scene is copied to the screen ("postEffects\copy") and each tint running
-- is blended over it ("postEffects\overlay"). While no tint runs the table
-- has no Apply method: the engine then shows the scene as it is, as it
-- does in the chess levels. The engine calls Initialize, Shutdown, Reset,
-- SaveRuntime, LoadRuntime, Apply and AfterReset as methods of the table;
-- the game's code calls the others as plain functions.
PostEffects = PostEffects or {}

-- Seconds between two of the explorer's flashes (read by the explorer).
PostEffects.flash_timeout = 3

-- The tints: their texture, and how they come and go. A tint with `hold`
-- stays at its strength until it is stopped; the others fade out over
-- `fade` seconds from their start.
local TINTS = {
    pain = { texture = "UI/fx/tint_red.dds", fade = 0.6 },
    death = { texture = "UI/fx/tint_red.dds", rise = 1.5, hold = true },
    blind = { texture = "UI/controls/white.dds", fade = 2.0 },
    rage = { texture = "UI/fx/tint_amber.dds", hold = true },
    alien = { texture = "UI/fx/tint_green.dds", hold = true },
    harvest = { texture = "UI/fx/tint_dark.dds", hold = true },
    crash = { texture = "UI/controls/white.dds", fade = 0.25 },
}
PostEffects.TINTS = TINTS

local COPY, OVERLAY = "postEffects\\copy", "postEffects\\overlay"

-- The running tints by name: { strength, start }.
PostEffects.running = PostEffects.running or {}

local function Now()
    return TimerGetRealTime and TimerGetRealTime() or 0
end

-- A tint's opacity now (nil once it has faded).
local function Opacity(name, run, now)
    local tint = TINTS[name]
    local t = now - run.start
    if tint.hold then
        if tint.rise and tint.rise > 0 and t < tint.rise then return run.strength * t / tint.rise end
        return run.strength
    end
    if t >= tint.fade then return nil end
    return run.strength * (1 - t / tint.fade)
end

local function Refresh()
    if next(PostEffects.running) then
        PostEffects.Apply = PostEffects.ApplyTints
    else
        PostEffects.Apply = nil
    end
end

local function Start(name, strength)
    PostEffects.running[name] = { strength = math.max(0, math.min(1, tonumber(strength) or 0)), start = Now() }
    Refresh()
    return true
end

local function Stop(name)
    PostEffects.running[name] = nil
    Refresh()
    return true
end

-- The materials and textures, made on the first frame that needs them.
local made = nil
local function Make()
    if made then return made.ok end
    made = { ok = false, tints = {}, textures = {} }
    if not (CreateMaterial and DrawFullscreen) then return false end
    made.copy = CreateMaterial(COPY)
    if not made.copy then
        ScriptPrint("PostEffects: no material '" .. COPY .. "'")
        return false
    end
    for name, tint in pairs(TINTS) do
        local texture = made.textures[tint.texture]
        if not texture then
            texture = CreateFileTexture(tint.texture)
            made.textures[tint.texture] = texture
        end
        local m = texture and CreateMaterial(OVERLAY)
        if m then
            SetTexParam(m, "DiffuseSampler", texture)
            SetPin(m, "Transparent", 1)
            made.tints[name] = m
        else
            ScriptPrint("PostEffects: the tint '" .. name .. "' can not be made")
        end
    end
    made.ok = true
    return true
end

local function Unmake()
    if not made then return end
    if made.scene then DestroyTexture(made.scene) end
    for _, m in pairs(made.tints or {}) do DestroyMaterial(m) end
    if made.copy then DestroyMaterial(made.copy) end
    for _, t in pairs(made.textures or {}) do DestroyTexture(t) end
    made = nil
end

-- The frame with tints: the scene, then each running tint over it.
function PostEffects:ApplyTints()
    local now = Now()
    local shown = {}
    for name, run in pairs(PostEffects.running) do
        local a = Opacity(name, run, now)
        if a then shown[name] = a else PostEffects.running[name] = nil end
    end
    if not Make() then
        PostEffects.running = {}
        Refresh()
        return
    end
    if not made.scene then
        made.scene = GetBackBufferTexture()
        if made.scene then SetTexParam(made.copy, "DiffuseSampler", made.scene) end
    end
    DrawFullscreen(made.copy)
    for name, a in pairs(shown) do
        local m = made.tints[name]
        if m and a > 0 then
            SetFloatParam(m, "Transparency", a)
            DrawFullscreen(m)
        end
    end
    -- The next frame shows the scene as it is when every tint is over.
    Refresh()
end

function PostEffects:Initialize()
    PostEffects.running = {}
    Refresh()
end

function PostEffects:Shutdown()
    Unmake()
    PostEffects.running = {}
    Refresh()
end

-- A level starts, or a device came back: the tints end; the scene's
-- texture is asked for again.
function PostEffects:Reset()
    PostEffects.running = {}
    Refresh()
end

function PostEffects:AfterReset()
    if made and made.scene then
        DestroyTexture(made.scene)
        made.scene = nil
    end
end

-- A tint lasts a moment: a saved game keeps none.
function PostEffects:SaveRuntime()
end

function PostEffects:LoadRuntime()
    PostEffects.running = {}
    Refresh()
end

-- The game's calls.

-- The player character is hurt: strength 0.3 (a scratch) to 2 (a blow).
function PostEffects.StartPain(strength)
    return Start("pain", 0.25 * (tonumber(strength) or 1))
end

-- The player character died: the screen turns red and stays so.
function PostEffects.PlayerDeath()
    PostEffects.running.pain = nil
    Start("death", 0.6)
    if Mission and Mission.OnPlayerDied then Mission:OnPlayerDied() end
    return true
end

-- The explorer's flash.
function PostEffects.StartBlind()
    return Start("blind", 0.95)
end

function PostEffects.StartRageMode() return Start("rage", 0.25) end
function PostEffects.StopRageMode() return Stop("rage") end
function PostEffects.StartAlienView() return Start("alien", 0.3) end
function PostEffects.EndAlienView() return Stop("alien") end
function PostEffects.StartHarvest() return Start("harvest", 0.35) end
function PostEffects.EndHarvest() return Stop("harvest") end
function PostEffects.VehCollision() return Start("crash", 0.5) end

-- Whether a tint runs now (the tests and the HUD ask).
function PostEffects.IsRunning(name)
    return PostEffects.running[name] ~= nil
end
