-- Menus: a framed panel with a title and a column of push buttons, driven by
-- the mouse (a click on a button), the keyboard (up and down move the focus,
-- Enter or Space chooses, Escape goes back) and the game pad (the pad's
-- up and down, A chooses, B goes back). Every text is a "^Key" of the string
-- tables; a key the tables lack shows as written, never as an empty button.
--
--   UiMenu.Define("TitleMenu", {
--       title = "^Menu_Title", rect = Quat(x, y, w, h),  -- 1280 x 960 layout
--       items = { { name = "NewGame", text = "^Menu_NewGame", action = fn }, ... },
--       back = fn,  -- Escape / pad B; nil: they do nothing
--       body = { lines = { "^Key", ... }, rect = Quat(...), height = 24 },  -- optional text lines above the buttons
--   })
-- An item with `values` is a choice: { name, text = "^Label", values =
-- { { text = "^Key" or a function giving the text, value = v }, ... },
-- index = 1, onChange = fn(value) }; its value shows at the button's right,
-- and a click, Enter, A or right steps to the next value, left to the one
-- before.
--   UiMenu.Show("TitleMenu")   -- shows it (hiding any other) and focuses item 1
--   UiMenu.Hide()              -- hides the menu on screen
--
-- One menu shows at a time; while one shows the interface takes the input.
UI = UI or {}
UiMenu = UiMenu or { menus = {}, current = nil }

local ITEM_HEIGHT = 64
local ITEM_GAP = 14
local TITLE_HEIGHT = 90
local TEXT_LAYER = 1  -- the button's text layer (after its frame layer)

local VALUE_LAYER = 2 -- a choice's value (after its label)

local KEY_UP, KEY_DOWN, KEY_ENTER, KEY_SPACE, KEY_ESCAPE = 38, 40, 13, 32, 27
local KEY_LEFT, KEY_RIGHT = 37, 39
local PAD_UP, PAD_DOWN, PAD_A, PAD_B = 231, 232, 243, 244
local PAD_LEFT, PAD_RIGHT = 233, 234

local function Manager()
    return SystemGetGlobalObject("UiManager")
end

-- Plays one of a window's own sounds (named after their cues, see the
-- definitions below); a window off screen plays nothing. A window that is
-- hidden stops its sounds, so what may hide its menu (choosing, going
-- back, closing) sounds through the interface's global sounds instead.
local function Sound(path, cue)
    local w = UI[path] and UI[path].w
    if w then w:PlaySound(cue) end
end

local function GlobalSound(cue)
    local m = Manager()
    if m then m:PlayGlobalSound(cue, false, true) end
end

local function TextLayer(text, height, rect, flags)
    return {
        layerType = 8,
        rect = rect,
        color = "^White",
        text = text,
        formatFlags = flags or "TF_HCENTER TF_VCENTER TF_SINGLELINE",
        font = { patternName = "Default", height = height, scaledForResolution = true },
    }
end

local function Colour(name, fallback)
    local m = Manager()
    local c = m and m:GetColorByName(name)
    if not c or c == 0 then return fallback end
    return c
end

-- A text of the string tables ("^Key" or "Key") as plain text; a key the
-- tables lack gives the tables' fallback, never an empty text.
function UiMenu.Text(key)
    local m = Manager()
    local name = string.gsub(tostring(key), "^%^", "")
    local text = m and m:GetStringByName(name)
    return text and text:ToMultiByte() or name
end

-- Shows a choice's current value on its button.
function UiMenu.ShowValue(item)
    local w = UI[item.path] and UI[item.path].w
    local v = item.values and item.values[item.index]
    if not w or not v or not CreateWStr then return end
    local text = type(v.text) == "function" and v.text() or UiMenu.Text(v.text)
    UiMenu.valueText = UiMenu.valueText or CreateWStr()
    UiMenu.valueText:FromMultiByte(text)
    w:SetText(UiMenu.valueText, VALUE_LAYER, 0)
end

-- Steps a choice by `step` values, round; tells its onChange.
function UiMenu.StepValue(item, step, sounded)
    local n = item.values and #item.values or 0
    if n == 0 then return end
    item.index = ((item.index or 1) - 1 + step) % n + 1
    UiMenu.ShowValue(item)
    if not sounded then Sound(item.path, "vd/ui/click") end
    if item.onChange then item.onChange(item.values[item.index].value) end
end

-- The value a choice stands on.
function UiMenu.Value(menuName, itemName)
    local menu = UiMenu.menus[menuName]
    for _, item in ipairs(menu and menu.items or {}) do
        if item.name == itemName and item.values then return item.values[item.index].value end
    end
    return nil
end

-- Puts a choice on the value `value` (when it has it).
function UiMenu.SetValue(menuName, itemName, value)
    local menu = UiMenu.menus[menuName]
    for _, item in ipairs(menu and menu.items or {}) do
        if item.name == itemName and item.values then
            for i, v in ipairs(item.values) do
                if v.value == value then item.index = i end
            end
            UiMenu.ShowValue(item)
        end
    end
end

-- The item of a menu whose button is `wnd` (a button's script table).
local function ItemIndex(menu, wnd)
    for i, item in ipairs(menu.items) do
        if item.path == wnd then return i end
    end
    return nil
end

function UiMenu.Focus(menu, index)
    if not menu or #menu.items == 0 then return end
    if index < 1 then index = #menu.items end
    if index > #menu.items then index = 1 end
    menu.focus = index
    local gold, white = Colour("Gold", 0xFFFFC020), Colour("White", 0xFFFFFFFF)
    for i, item in ipairs(menu.items) do
        local w = UI[item.path] and UI[item.path].w
        local layer = w and w:GetLayer(8, TEXT_LAYER, 0)
        if layer then layer:SetColor(i == index and gold or white) end
        if i == index and w then
            local m = Manager()
            if m then m:SetKeyboardFocus(w:GetUiHandle()) end
        end
    end
end

-- Runs the chosen item's action (its button's click first, unless the
-- button sounded it itself when the mouse pressed it).
function UiMenu.Choose(menu, index, sounded)
    local item = menu and menu.items[index]
    if not item then return end
    if item.values then
        UiMenu.StepValue(item, 1, sounded)
        return
    end
    if not sounded then GlobalSound("vd/ui/click") end
    if item.action then item.action() end
end

-- Going back sounds "back", or "close" when no menu follows.
function UiMenu.Back(menu)
    if menu and menu.back then
        menu.back()
        GlobalSound(UiMenu.current and "vd/ui/back" or "vd/ui/close")
    end
end

-- The keys and pad buttons of a shown menu; true when taken.
function UiMenu.Key(menu, key)
    if not menu or UiMenu.current ~= menu then return false end
    if key == KEY_UP or key == PAD_UP then
        UiMenu.Focus(menu, (menu.focus or 1) - 1)
        Sound(menu.items[menu.focus].path, "vd/ui/hover")
    elseif key == KEY_DOWN or key == PAD_DOWN then
        UiMenu.Focus(menu, (menu.focus or 0) + 1)
        Sound(menu.items[menu.focus].path, "vd/ui/hover")
    elseif key == KEY_ENTER or key == KEY_SPACE or key == PAD_A then
        UiMenu.Choose(menu, menu.focus or 1)
    elseif key == KEY_LEFT or key == PAD_LEFT or key == KEY_RIGHT or key == PAD_RIGHT then
        local item = menu.items[menu.focus or 1]
        if not item or not item.values then return false end
        UiMenu.StepValue(item, (key == KEY_LEFT or key == PAD_LEFT) and -1 or 1)
    elseif key == KEY_ESCAPE or key == PAD_B then
        UiMenu.Back(menu)
    else
        return false
    end
    return true
end

function UiMenu.Define(name, layout)
    local menu = { name = name, path = "Menu_" .. name, items = {}, back = layout.back, onShow = layout.onShow }
    local rect = layout.rect
    local width = rect.z
    local children = {}
    -- A text body (the credits) stands between the title and the buttons.
    local first = TITLE_HEIGHT
    if layout.body then first = layout.body.rect.y + layout.body.rect.w + ITEM_GAP end
    for i, item in ipairs(layout.items) do
        local path = menu.path .. "_" .. item.name
        local top = first + (i - 1) * (ITEM_HEIGHT + ITEM_GAP)
        UI[path] = {
            def = {
                className = "ButtonWnd",
                stretch = true,
                props = { name = item.name, rect = Quat(40, top, width - 80, ITEM_HEIGHT), style = 64,
                          clickSound = "vd/ui/click" },
                sounds = { { name = "vd/ui/click" }, { name = "vd/ui/hover" } },
                layers = item.values and {
                    { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, width - 80, ITEM_HEIGHT) },
                    TextLayer(item.text, 28, Quat(24, 0, width - 128, ITEM_HEIGHT), "TF_LEFT TF_VCENTER TF_SINGLELINE"),
                    TextLayer("", 28, Quat(24, 0, width - 128, ITEM_HEIGHT), "TF_RIGHT TF_VCENTER TF_SINGLELINE"),
                } or {
                    { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, width - 80, ITEM_HEIGHT) },
                    TextLayer(item.text, 30, Quat(0, 0, width - 80, ITEM_HEIGHT)),
                },
            },
        }
        local t = UI[path]
        function t:F_OnMouseLButtonClick(x, y, handle)
            UiMenu.Choose(menu, ItemIndex(menu, path), true)
            return true
        end
        function t:F_OnMouseIn(x, y, handle)
            local index = ItemIndex(menu, path)
            -- A menu just shown under a still pointer keeps its first item.
            if index and index ~= menu.focus and UiMenu.PointerMoved() then
                UiMenu.Focus(menu, index)
                Sound(path, "vd/ui/hover")
            end
            return false
        end
        function t:F_OnKeyboardKeyDown(key, handle) return UiMenu.Key(menu, key) end
        function t:F_OnJoystickKeyDown(key, handle) return UiMenu.Key(menu, key) end
        menu.items[i] = { name = item.name, path = path, action = item.action, values = item.values,
                          index = item.index or 1, onChange = item.onChange }
        children[#children + 1] = "UI." .. path
    end
    UI[menu.path] = {
        def = {
            className = "Wnd",
            stretch = true,
            props = { name = menu.path, rect = rect },
            layers = {
                { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, rect.z, rect.w) },
                TextLayer(layout.title, 40, Quat(0, 10, rect.z, TITLE_HEIGHT - 20)),
            },
            sounds = { { name = "vd/ui/open" } },
            children = children,
        },
    }
    -- The body's lines, one text layer each.
    if layout.body then
        local r = layout.body.rect
        local lineHeight = r.w / #layout.body.lines
        for i, key in ipairs(layout.body.lines) do
            table.insert(UI[menu.path].def.layers,
                TextLayer(key, layout.body.height or 24, Quat(r.x, r.y + (i - 1) * lineHeight, r.z, lineHeight),
                          "TF_LEFT TF_VCENTER TF_SINGLELINE"))
        end
    end
    local panel = UI[menu.path]
    function panel:F_OnKeyboardKeyDown(key, handle) return UiMenu.Key(menu, key) end
    function panel:F_OnJoystickKeyDown(key, handle) return UiMenu.Key(menu, key) end
    UiMenu.menus[name] = menu
    return menu
end

-- The height a panel needs for `count` items.
function UiMenu.PanelHeight(count)
    return TITLE_HEIGHT + count * (ITEM_HEIGHT + ITEM_GAP) + 20
end

-- The window of a menu, made on first use from its definition when the
-- start-up list (ui/Objects.txt) did not make it. A definition that cannot
-- be made is logged once by name; the menu then stays off screen.
function UiMenu.Window(menu)
    local t = UI[menu.path]
    if t and t.w then return t.w end
    local m = Manager()
    if not m or menu.failed then return nil end
    local h = m.CreateUiObjFromScript and m:CreateUiObjFromScript("UI." .. menu.path) or -1
    t = UI[menu.path]
    if h == -1 or not (t and t.w) then
        if h ~= -1 then m:RemoveUiObj(h) end
        menu.failed = true
        ScriptPrint("UI: the menu window 'UI." .. menu.path .. "' can not be made")
        return nil
    end
    return t.w
end

-- Whether the pointer left the place it had when the menu was shown.
function UiMenu.PointerMoved()
    local m = Manager()
    if not m or not UiMenu.shownAt then return true end
    if m:GetMouseX() == UiMenu.shownAt[1] and m:GetMouseY() == UiMenu.shownAt[2] then return false end
    UiMenu.shownAt = nil
    return true
end

function UiMenu.Show(name)
    local menu = UiMenu.menus[name]
    if not menu then
        ScriptPrint("UI: no menu '" .. tostring(name) .. "'")
        return false
    end
    UiMenu.Hide()
    local w = UiMenu.Window(menu)
    local m = Manager()
    if not w or not m then return false end
    m:ShowWindow(w:GetUiHandle())
    Sound(menu.path, "vd/ui/open")
    UiMenu.current = menu
    UiMenu.shownAt = { m:GetMouseX(), m:GetMouseY() }
    for _, item in ipairs(menu.items) do
        if item.values then UiMenu.ShowValue(item) end
    end
    if menu.onShow then menu.onShow() end
    UiMenu.Focus(menu, 1)
    return true
end

-- Shows a window of the board (the panel, the status line) under a menu
-- without taking the keys from it: a window coming on screen puts the
-- keyboard focus on the root, so the menu on screen takes it back.
function UiMenu.ShowUnder(w)
    local m = Manager()
    if not w or not m or not m:ShowWindow(w:GetUiHandle()) then return false end
    local menu = UiMenu.current
    if menu then UiMenu.Focus(menu, menu.focus or 1) end
    return true
end

function UiMenu.Hide()
    local menu = UiMenu.current
    UiMenu.current = nil
    if not menu then return end
    local t = UI[menu.path]
    local m = Manager()
    if t and t.w and m then m:HideWindow(t.w:GetUiHandle()) end
end

-- The name of the menu on screen, or nil.
function UiMenu.Shown()
    return UiMenu.current and UiMenu.current.name or nil
end
