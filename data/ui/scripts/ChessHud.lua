-- The chess level's game panel at the right of the screen, and the end
-- screen. The panel (UI.ChessHud) holds, top to bottom: both clocks (empty
-- without a time control; the running one in gold), the heading "Moves"
-- and twelve rows of the move list (the mouse wheel scrolls it), the
-- heading of the taken pieces and a line per side, and a notice line.
-- scripts/chess/hud.lua fills it every frame; its ChessHud.LAYER names the
-- layers' indexes, which follow the order below. Sizes are pixels of the
-- 1280 x 960 layout ("stretch").
UI = UI or {}

local WIDTH, HEIGHT = 262, 590
local ROWS = 12
local ROW_HEIGHT = 20

local function Line(rect, height, flags)
    return {
        layerType = 8,
        rect = rect,
        color = "^White",
        formatFlags = flags or "TF_LEFT TF_VCENTER TF_SINGLELINE",
        font = { patternName = "Default", height = height, scaledForResolution = true },
    }
end

local layers = {
    { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, WIDTH, HEIGHT) },
    Line(Quat(14, 10, WIDTH - 28, 28), 18),  -- white's clock
    Line(Quat(14, 40, WIDTH - 28, 28), 18),  -- black's clock
    Line(Quat(14, 74, WIDTH - 28, 24), 18, "TF_HCENTER TF_VCENTER TF_SINGLELINE"),
}
for i = 1, ROWS do
    layers[#layers + 1] = Line(Quat(18, 100 + (i - 1) * ROW_HEIGHT, WIDTH - 32, ROW_HEIGHT), 16)
end
local below = 100 + ROWS * ROW_HEIGHT + 8
layers[#layers + 1] = Line(Quat(14, below, WIDTH - 28, 24), 18, "TF_HCENTER TF_VCENTER TF_SINGLELINE")
layers[#layers + 1] = Line(Quat(18, below + 26, WIDTH - 32, 24), 16)  -- taken by white
layers[#layers + 1] = Line(Quat(18, below + 52, WIDTH - 32, 24), 16)  -- taken by black
-- The notice: room for five lines (an achievement's words wrap).
local notice = Line(Quat(14, below + 80, WIDTH - 28, HEIGHT - below - 86), 15, "TF_LEFT TF_TOP TF_WORDBREAK")
notice.formatInfoSz = { 5, 2 }  -- lines, colour runs a line (two lines unless told)
layers[#layers + 1] = notice

UI.ChessHud = {
    def = {
        className = "Wnd",
        stretch = true,
        props = { name = "ChessHud", rect = Quat(1010, 90, WIDTH, HEIGHT) },
        layers = layers,
    },
}

-- A wheel notch away from the user scrolls back to earlier moves.
function UI.ChessHud:F_OnMouseWheel(notches, x, y, handle)
    if ChessHud and ChessHud.Scroll then ChessHud.Scroll(notches) end
    return true
end

-- The end screen: the result as its title, the reason below, New game
-- (the same set-up again) and Title. Escape leaves it to look at the
-- board (the status line then offers a new game).
local END_TITLE_LAYER, END_REASON_LAYER = 1, 2

local function ShowEndTexts()
    local t = UI.Menu_GameOver
    if not (t and t.w and CreateWStr and ChessHud) then return end
    local text = CreateWStr()
    text:FromMultiByte(ChessHud.endTitle or "")
    t.w:SetText(text, END_TITLE_LAYER, 0)
    text:FromMultiByte(ChessHud.endReason or "")
    t.w:SetText(text, END_REASON_LAYER, 0)
end

local endMenu = UiMenu.Define("GameOver", {
    title = "^Hud_GameOver",
    rect = Quat(240, 280, 800, 330),
    items = {
        { name = "NewGame", text = "^Menu_NewGame", action = function() ChessHud.NewGame() end },
        { name = "Title", text = "^Hud_ToTitle", action = function() ChessHud.ToTitle() end },
    },
    back = function() UiMenu.Hide() end,
    body = { lines = { "" }, rect = Quat(40, 90, 720, 50) },
    onShow = ShowEndTexts,
})

-- N (the board's new-game key, which the status line names) works on the
-- end screen too.
local KEY_N = 78
local function EndKey(key)
    if key == KEY_N then
        ChessHud.NewGame()
        return true
    end
    return UiMenu.Key(endMenu, key)
end
for _, item in ipairs(endMenu.items) do
    UI[item.path].F_OnKeyboardKeyDown = function(self, key, handle) return EndKey(key) end
end
UI[endMenu.path].F_OnKeyboardKeyDown = function(self, key, handle) return EndKey(key) end
