-- The loading screen: while a level or a saved game loads, a panel with
-- "Loading..." and a progress bar filled from the load's progress (the
-- engine calls UI:LoadingScreen(shown, progress) as the load goes on, the
-- progress from 0 to 1: the load's stages and reads done). Sizes are
-- units of the 1280 x 960 layout.
UI = UI or {}
LoadingScreen = LoadingScreen or { shown = false, progress = 0, highest = 0 }

local BAR_W, BAR_H = 640, 36

UI.LoadingPanel = {
    def = {
        className = "Wnd",
        stretch = true,
        props = { name = "LoadingPanel", rect = Quat((1280 - 760) / 2, 700, 760, 170), style = 0x6 },
        layers = {
            { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, 760, 170) },
            {
                layerType = 8, rect = Quat(0, 16, 760, 60), color = "^White", text = "^Loading_Title",
                formatFlags = "TF_HCENTER TF_VCENTER TF_SINGLELINE",
                font = { patternName = "Default", height = 34, scaledForResolution = true },
            },
        },
        children = { "UI.LoadingPanel_Bar" },
    },
}

UI.LoadingPanel_Bar = {
    def = {
        className = "ProgressBarWnd",
        stretch = true,
        props = { name = "bar", rect = Quat((760 - BAR_W) / 2, 100, BAR_W, BAR_H), style = 0x6,
                  pbStyle = "PBS_LEFT_TO_RIGHT PBS_TEXTURE_STRETCH", barLayer = 1,
                  barEdges = Quat(4, 4, 4, 4) },
        layers = {
            { layerType = 1, texture = "white", color = 0xFF2A3A5A, rect = Quat(0, 0, BAR_W, BAR_H) },
            { layerType = 1, texture = "white", color = 0xFFFFC020, rect = Quat(4, 4, BAR_W - 8, BAR_H - 8) },
        },
    },
}

local function Manager()
    return SystemGetGlobalObject("UiManager")
end

-- The engine's call: shows the screen at a load's begin, fills the bar as
-- it goes on, hides it at the end.
function UI:LoadingScreen(shown, progress)
    local m = Manager()
    local screen = UI.LoadingPanel.w
    local bar = UI.LoadingPanel_Bar.w
    if not (m and screen and bar) then return end
    progress = math.max(0, math.min(1, tonumber(progress) or 0))
    LoadingScreen.progress = progress
    if shown and not LoadingScreen.shown then
        LoadingScreen.highest, LoadingScreen.first, LoadingScreen.rose, LoadingScreen.calls = 0, nil, false, 0
        m:ShowWindow(screen:GetUiHandle())
    elseif not shown and LoadingScreen.shown then
        m:HideWindow(screen:GetUiHandle())
    end
    if shown ~= LoadingScreen.shown and UiMenu and UiMenu.current then
        -- A window shown or hidden puts the keyboard focus on the root: a
        -- menu on screen (the new level's) takes it back.
        UiMenu.Focus(UiMenu.current, UiMenu.current.focus or 1)
    end
    LoadingScreen.shown = shown
    -- What a load showed, for the log and the tests: the calls, the first
    -- value, whether the bar rose on screen.
    LoadingScreen.calls = (LoadingScreen.calls or 0) + 1
    if shown then
        if LoadingScreen.first == nil then LoadingScreen.first = progress end
        if progress > LoadingScreen.first then LoadingScreen.rose = true end
        LoadingScreen.barOnScreen = m:IsWindowOnScreen(bar:GetUiHandle())
    end
    LoadingScreen.highest = math.max(LoadingScreen.highest, progress)
    bar:SetRange(0, 1)
    bar:SetPos(progress)
    -- The share of the bar filled.
    local width = bar:GetWidth()
    LoadingScreen.filled = width > 0 and bar:GetLayerWidth(1, 0) / width or 0
end
