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
-- before. A choice may show as a widget at the button's right (`widget =`):
--   "slider": a slider over its values (the mouse drags or clicks it, the
--             wheel over it steps it; the keys and pad step as above),
--   "check":  a check box for an off / on choice,
--   "combo":  a drop-down list of its values: Enter, A or a click on it
--             opens the list, whose keys, pad and mouse choose one.
-- An item's `tooltip = "^Key"` (or the layout's `tooltips = { [name] =
-- "^Key" }`) is the short text the tooltip window shows while the pointer
-- rests on its button.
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
local KEY_LEFT, KEY_RIGHT, KEY_TAB = 37, 39, 9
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
    local menu = UiMenu.current
    if menu and menu.question then
        -- A question's box has no sounds of its own.
        local m = SystemGetGlobalObject("UiManager")
        if m then m:PlayGlobalSound(cue, false, true) end
        return
    end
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
    UiMenu.ShowWidget(item, text)
end

-- Puts an item's widget on its value (the events it sends back are the
-- value it stands on, so they change nothing).
function UiMenu.ShowWidget(item, text)
    local t = item.widget and UI[item.widgetPath]
    local w = t and t.w
    if not w then return end
    if item.widget == "slider" then
        w:SetPos(item.index - 1, 0)
    elseif item.widget == "check" then
        w:Check(item.values[item.index].value ~= 0, 0)
    elseif item.widget == "combo" then
        -- The list is filled anew when its texts changed (another language,
        -- other window sizes).
        local texts = {}
        for i, v in ipairs(item.values) do texts[i] = type(v.text) == "function" and v.text() or UiMenu.Text(v.text) end
        local key = table.concat(texts, "\n")
        if t.filled ~= key or w:GetNumItems() ~= #texts then
            w:ResetContent()
            local entry = CreateWStr()
            for _, s in ipairs(texts) do
                entry:FromMultiByte(s)
                w:AddItem(entry)
            end
            t.filled = key
        end
        w:SelectItem(item.index - 1, -1)
        UiMenu.valueText:FromMultiByte(text)
        w:SetDemoText(UiMenu.valueText)
    end
end

-- A widget moved by the mouse (or its own keys): the choice takes the value
-- it stands on (index counts from 1), and tells its onChange.
function UiMenu.WidgetChanged(menu, item, index)
    if not item or not item.values or index < 1 or index > #item.values or index == item.index then return end
    item.index = index
    UiMenu.ShowValue(item)
    Sound(item.path, "vd/ui/click")
    if item.onChange then item.onChange(item.values[index].value) end
end

-- The item whose widget is the window `handle`.
local function WidgetItem(menu, handle)
    for _, item in ipairs(menu.items) do
        local t = item.widget and UI[item.widgetPath]
        if t and t.w and t.w:GetUiHandle() == handle then return item end
    end
    return nil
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
        -- A question's buttons have an appearance each for the pointer over
        -- them and pressed: the focus colours them all.
        for appearance = 0, menu.question and 2 or 0 do
            local layer = w and w:GetLayer(8, TEXT_LAYER, appearance)
            if layer then layer:SetColor(i == index and gold or white) end
        end
        if i == index and w then
            -- An item with a window of its own for the keys (an edit box)
            -- gives it the focus.
            local own = item.focusPath and UI[item.focusPath] and UI[item.focusPath].w
            local m = Manager()
            if m then m:SetKeyboardFocus((own or w):GetUiHandle()) end
        end
    end
end

-- Runs the chosen item's action (its button's click first, unless the
-- button sounded it itself when the mouse pressed it).
function UiMenu.Choose(menu, index, sounded)
    local item = menu and menu.items[index]
    if not item then return end
    if item.widget == "combo" then
        UiMenu.OpenCombo(menu, item)
        return
    end
    if item.values then
        UiMenu.StepValue(item, 1, sounded)
        return
    end
    if not sounded then GlobalSound("vd/ui/click") end
    -- A question closes before its answer runs (the answer may show a menu).
    if menu.question and UiMenu.current == menu then UiMenu.Hide() end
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
    if menu.question and (key == KEY_LEFT or key == PAD_LEFT) then key = KEY_UP end
    if menu.question and (key == KEY_RIGHT or key == PAD_RIGHT or key == KEY_TAB) then key = KEY_DOWN end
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

-- --- The widgets of the choices ----------------------------------------------

local WIDGET_VALUE_WIDTH = 150  -- a slider's or check box's value text at the button's right ("100 %" whole)
local SLIDER_WIDTH, SLIDER_HEIGHT = 240, 30
local CHECK_SIZE = 40
local COMBO_WIDTH, COMBO_ROW = 300, 40

local function Plain(path, name, rect, colour, extra)
    local props = { name = name, rect = rect }
    for k, v in pairs(extra or {}) do props[k] = v end
    UI[path] = { def = { className = "Wnd", stretch = true, props = props,
        layers = colour and { { layerType = 1, texture = "white", color = colour, layerStyle = "WLS_RESIZABLE" } } } }
    return "UI." .. path
end

-- A slider of the values 0 .. count - 1 on a choice's button: a track
-- with a thumb, step buttons at its ends.
local function SliderDef(menu, item, path, x, y)
    local h = SLIDER_HEIGHT
    local end_ = Quat(0, 0, h, h)
    UI[path] = {
        def = {
            className = "SliderWnd",
            stretch = true,
            props = { name = "slider", rect = Quat(x, y, SLIDER_WIDTH, h), style = 0x4,
                      scrollStyle = "SWS_HORIZONTAL SWS_STEPWISE_THUMB_MOVEMENT",
                      range = Vec3(0, math.max(1, #item.values - 1), 0), step = 1, page = 1, fixedThumbSize = 24 },
            children = {
                Plain(path .. "_Prev", "btnPrev", end_, 0xFF2A3A5A),
                Plain(path .. "_Next", "btnNext", end_, 0xFF2A3A5A),
                Plain(path .. "_PagePrev", "pagePrev", Quat(0, 0, 1, h), 0xFFFFC020),
                Plain(path .. "_PageNext", "pageNext", Quat(0, 0, 1, h), 0xFF505A70),
                Plain(path .. "_Thumb", "thumb", Quat(0, 0, 24, h), 0xFFFFFFFF),
            },
        },
    }
    local t = UI[path]
    -- A click on the slider is the slider's: the button under it does not
    -- step the choice as well. The wheel over it steps it.
    function t:F_OnMouseLButtonClick(x, y, handle) return true end
    function t:F_OnMouseWheel(notches, x, y, handle)
        local index = (item.index or 1) + (notches > 0 and 1 or -1) * math.min(math.abs(notches), #item.values)
        UiMenu.WidgetChanged(menu, item, math.max(1, math.min(#item.values, index)))
        return true
    end
    function t:F_OnKeyboardKeyDown(key, handle) return UiMenu.Key(menu, key) end
    function t:F_OnJoystickKeyDown(key, handle) return UiMenu.Key(menu, key) end
end

-- A check box showing an off / on choice; the button it stands on takes
-- the clicks, so a click anywhere on the item toggles it once.
local function CheckDef(item, path, x, y)
    local function face(fill)
        return {
            { layerType = 1, texture = "white", color = 0xFF505A70, rect = Quat(0, 0, CHECK_SIZE, CHECK_SIZE) },
            { layerType = 1, texture = "white", color = fill, rect = Quat(8, 8, CHECK_SIZE - 16, CHECK_SIZE - 16) },
        }
    end
    UI[path] = {
        def = {
            className = "CheckButtonWnd",
            stretch = true,
            props = { name = "check", rect = Quat(x, y, CHECK_SIZE, CHECK_SIZE), style = 0x6, checkStyle = 0 },
            layers = { CBA_NORMAL_UNCHECKED = face(0xFF1C2A44), CBA_NORMAL_CHECKED = face(0xFFFFC020) },
        },
    }
end

-- A drop-down list of the choice's values, on the menu's panel over the
-- button's right part (a list opened inside the button could not be
-- clicked below it).
local function ComboDef(menu, item, path, rect)
    local text = {
        layerType = 8, color = "^White", formatFlags = "TF_LEFT TF_VCENTER TF_SINGLELINE",
        font = { patternName = "Default", height = 24, scaledForResolution = true },
    }
    local listPath = path .. "_List"
    UI[path] = {
        def = {
            className = "ComboBoxWnd",
            stretch = true,
            props = { name = "combo", rect = rect, style = 0x4, minListHeight = COMBO_ROW,
                      maxListHeight = COMBO_ROW * 12, spaceBwListAndBottom = 0, spaceBwDemoAndBottom = 0 },
            children = { "UI." .. path .. "_Demo", "UI." .. path .. "_Drop", "UI." .. listPath },
        },
    }
    UI[path .. "_Demo"] = { def = { className = "Wnd", stretch = true,
        props = { name = "demo", rect = Quat(0, 0, rect.z - rect.w, rect.w) },
        layers = { { layerType = 1, texture = "white", color = 0xFF1C2A44, layerStyle = "WLS_RESIZABLE" },
                   (function() local l = {} for k, v in pairs(text) do l[k] = v end
                       l.rect = Quat(10, 0, rect.z - rect.w - 20, rect.w) return l end)() } } }
    UI[path .. "_Drop"] = { def = { className = "CheckButtonWnd", stretch = true,
        props = { name = "dropBtn", rect = Quat(rect.z - rect.w, 0, rect.w, rect.w),
                  checkStyle = "CHS_CHECK_ON_MOUSE_UP" },
        layers = { CBA_NORMAL_UNCHECKED = { { layerType = 1, texture = "white", color = 0xFF505A70,
                                              layerStyle = "WLS_RESIZABLE" } },
                   CBA_NORMAL_CHECKED = { { layerType = 1, texture = "white", color = 0xFFFFC020,
                                            layerStyle = "WLS_RESIZABLE" } } } } }
    local listText = {}
    for k, v in pairs(text) do listText[k] = v end
    listText.layerStyle = "WLS_RESIZABLE"
    UI[listPath] = { def = { className = "StringList", stretch = true,
        props = { name = "list", rect = Quat(0, rect.w, rect.z, COMBO_ROW * 4), style = 0x40, itemsLayer = 1,
                  listStyle = "LS_VERTICAL LS_ACTIVATE_ITEM_BY_SINGLE_CLICK LS_SELECT_BY_MOUSE_MOVE" },
        layers = { { layerType = 1, texture = "white", color = 0xF0101828, layerStyle = "WLS_RESIZABLE" }, listText } } }
    local list = UI[listPath]
    function list:F_MeasureItem(i) return COMBO_ROW * 0.8 end
    -- In the open list: up, down and Enter choose (the pad's as well),
    -- Escape or B closes it and the menu has the keys again.
    local function listKey(key)
        if key == KEY_ESCAPE or key == PAD_B then
            UiMenu.CloseCombo(menu, item)
            return true
        end
        if key == KEY_ENTER or key == KEY_SPACE then
            -- Not the press that opened the list: one that came after a release.
            if list.armed then
                local w = list.w
                local chosen = w and w:GetSelectedItem() or -1
                UI[path].w:ActivateItem(chosen >= 0 and chosen or item.index - 1, 0)
            end
            return true
        end
        -- The list's own keys (up, down); no key goes on to the menu.
        if list.w then list.w:OnKeyboardKeyDown(key, -1) end
        return true
    end
    function list:F_OnKeyboardKeyDown(key, handle) return listKey(key) end
    function list:F_OnKeyboardKeyUp(key, handle)
        self.armed = true
        return true
    end
    function list:F_OnJoystickKeyUp(key, handle)
        self.armed = true
        return true
    end
    function list:F_OnJoystickKeyDown(key, handle)
        if key == PAD_B or key == PAD_A then return listKey(key == PAD_B and KEY_ESCAPE or KEY_ENTER) end
        return UiPad.OnJoystickKeyDown(self, key, handle)
    end
    local t = UI[path]
    function t:F_OnKeyboardKeyDown(key, handle) return UiMenu.Key(menu, key) end
    function t:F_OnJoystickKeyDown(key, handle) return UiMenu.Key(menu, key) end
end

-- The scroll bar of the menus' lists (a prototype: each list makes its own
-- from it, data/ui/Prototypes.txt).
UI.MenuScroll = {
    def = {
        className = "ScrollWnd",
        stretch = true,
        props = { name = "MenuScroll", isPrototype = true, rect = Quat(0, 0, 24, 240),
                  scrollStyle = "SWS_VERTICAL SWS_THUMB_RESIZABLE" },
        children = {
            Plain("MenuScroll_Prev", "btnPrev", Quat(0, 0, 24, 24), 0xFF2A3A5A),
            Plain("MenuScroll_Next", "btnNext", Quat(0, 0, 24, 24), 0xFF2A3A5A),
            Plain("MenuScroll_PagePrev", "pagePrev", Quat(0, 0, 24, 1), 0xFF505A70),
            Plain("MenuScroll_PageNext", "pageNext", Quat(0, 0, 24, 1), 0xFF505A70),
            Plain("MenuScroll_Thumb", "thumb", Quat(0, 0, 24, 24), 0xFFFFC020),
        },
    },
}

-- Opens a choice's drop-down list; the list takes the keys.
function UiMenu.OpenCombo(menu, item)
    local t = UI[item.widgetPath]
    if not (t and t.w) then return end
    UiMenu.ShowWidget(item, UiMenu.ValueText(item))
    local list = UI[item.widgetPath .. "_List"]
    if list then list.armed = false end
    t.w:Open(true)
    local m = Manager()
    if m and list and list.w then m:SetKeyboardFocus(list.w:GetUiHandle()) end
    Sound(item.path, "vd/ui/click")
end

function UiMenu.CloseCombo(menu, item)
    local t = UI[item.widgetPath]
    if t and t.w and t.w:IsOpen() then t.w:Close() end
    UiMenu.Focus(menu, menu.focus or 1)
end

-- The text of a choice's current value.
function UiMenu.ValueText(item)
    local v = item.values and item.values[item.index]
    if not v then return "" end
    return type(v.text) == "function" and v.text() or UiMenu.Text(v.text)
end

-- A menu opens sliding down into its place in about a tenth of a second:
-- short enough that a click meant for a button as it opens still lands on
-- it. The animation starts with the window in its place (menu.top, read
-- then: a new screen size may have moved it) and puts it back there when it
-- stops; a menu at the screen's top edge slides no higher than the edge.
-- A menu hidden or replaced closes sliding down out of its place in a tenth
-- of a second, then leaves the screen. While it closes it stays drawn but
-- takes no pointer, keys or pad (the interface passes over a window playing
-- its hide animation), and the menu shown in its place lies above it and
-- acts at once. Shown again while it closes, it stops closing and opens.
local OPEN_SECONDS, CLOSE_SECONDS, SLIDE = 0.12, 0.1, 12

local function MenuAnimations(menu)
    local function Place(owner)
        menu.opened = (menu.opened or 0) + 1
        if owner and owner.w then menu.top = owner.w:GetTop() end
        return menu.top or 0
    end
    local function From(owner)
        menu.closed = (menu.closed or 0) + 1
        if owner and owner.w then menu.top = owner.w:GetTop() end
        return menu.top or 0
    end
    local function Top() return menu.top or 0 end
    local function Below() return (menu.top or 0) + SLIDE end
    local function Back(anim, owner)
        if owner and owner.w and menu.top then owner.w:SetTop(menu.top) end
    end
    return {
        open = { length = OPEN_SECONDS, paramInfo = { y = { type = 1 } }, onStop = Back,
                 keys = { { time = 0, y = function(anim, owner) return math.max(0, Place(owner) - SLIDE) end },
                          { time = 1, y = Top } } },
        close = { length = CLOSE_SECONDS, paramInfo = { y = { type = 1 } }, onStop = Back,
                  keys = { { time = 0, y = function(anim, owner) return From(owner) end },
                           { time = 1, y = Below } } },
    }
end

function UiMenu.Define(name, layout)
    local menu = { name = name, path = "Menu_" .. name, items = {}, back = layout.back, onShow = layout.onShow }
    local rect = layout.rect
    local width = rect.z
    local children, widgetChildren = {}, {}
    -- A text body (the credits) stands between the title and the buttons.
    local first = TITLE_HEIGHT
    if layout.body then first = layout.body.rect.y + layout.body.rect.w + ITEM_GAP end
    local top = first - ITEM_HEIGHT - ITEM_GAP
    local lastHeight = ITEM_HEIGHT
    for i, item in ipairs(layout.items) do
        local path = menu.path .. "_" .. item.name
        top = top + lastHeight + ITEM_GAP
        lastHeight = item.height or ITEM_HEIGHT
        UI[path] = {
            def = {
                className = "ButtonWnd",
                stretch = true,
                props = { name = item.name, rect = Quat(40, top, width - 80, lastHeight), style = 64,
                          clickSound = "vd/ui/click",
                          tooltip = item.tooltip or (layout.tooltips and layout.tooltips[item.name]) },
                sounds = { { name = "vd/ui/click" }, { name = "vd/ui/hover" } },
                layers = item.values and {
                    { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, width - 80, lastHeight) },
                    TextLayer(item.text, 28, Quat(24, 0, width - 128, lastHeight), "TF_LEFT TF_VCENTER TF_SINGLELINE"),
                    TextLayer("", 28, Quat(24, 0, width - 128, lastHeight), "TF_RIGHT TF_VCENTER TF_SINGLELINE"),
                } or {
                    { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, width - 80, lastHeight) },
                    TextLayer(item.text, 30, Quat(0, 0, width - 80, lastHeight)),
                },
            },
        }
        local entry = { name = item.name, path = path, action = item.action, values = item.values,
                        index = item.index or 1, onChange = item.onChange, widget = item.values and item.widget }
        local itemWidth = width - 80
        if entry.widget == "slider" or entry.widget == "check" then
            -- The value's text moves right of the widget.
            entry.widgetPath = path .. "_" .. (entry.widget == "slider" and "Slider" or "Check")
            local layers = UI[path].def.layers
            layers[3].rect = Quat(itemWidth - 24 - WIDGET_VALUE_WIDTH, 0, WIDGET_VALUE_WIDTH, ITEM_HEIGHT)
            if entry.widget == "slider" then
                SliderDef(menu, entry, entry.widgetPath, itemWidth - 24 - WIDGET_VALUE_WIDTH - 32 - SLIDER_WIDTH,
                          (ITEM_HEIGHT - SLIDER_HEIGHT) / 2)
            else
                CheckDef(entry, entry.widgetPath, itemWidth - 24 - WIDGET_VALUE_WIDTH - 16 - CHECK_SIZE,
                         (ITEM_HEIGHT - CHECK_SIZE) / 2)
            end
            UI[path].def.children = { "UI." .. entry.widgetPath }
        elseif entry.widget == "combo" then
            entry.widgetPath = path .. "_Combo"
            UI[path].def.layers[3].visible = false
            ComboDef(menu, entry, entry.widgetPath,
                     Quat(40 + itemWidth - 16 - COMBO_WIDTH, top + (ITEM_HEIGHT - COMBO_ROW) / 2, COMBO_WIDTH, COMBO_ROW))
            widgetChildren[#widgetChildren + 1] = "UI." .. entry.widgetPath
        end
        local t = UI[path]
        function t:F_OnMouseLButtonClick(x, y, handle)
            -- Only the menu on screen acts on a click (a single click comes
            -- after the double click's time, when another may show).
            if UiMenu.current == menu then UiMenu.Choose(menu, ItemIndex(menu, path), true) end
            return true
        end
        function t:F_OnMouseIn(x, y, handle)
            local index = ItemIndex(menu, path)
            -- A menu just shown under a still pointer keeps its first item;
            -- one no longer on show (closing) takes no focus.
            if index and index ~= menu.focus and UiMenu.current == menu and UiMenu.PointerMoved() then
                UiMenu.Focus(menu, index)
                Sound(path, "vd/ui/hover")
            end
            return false
        end
        -- An item may take keys of its own first (a list's up and down).
        local onKey = item.onKey
        function t:F_OnKeyboardKeyDown(key, handle)
            if onKey and UiMenu.current == menu and onKey(key) then return true end
            return UiMenu.Key(menu, key)
        end
        function t:F_OnJoystickKeyDown(key, handle)
            if onKey and UiMenu.current == menu and onKey(key) then return true end
            return UiMenu.Key(menu, key)
        end
        entry.listPath, entry.focusPath = item.listPath, item.focusPath
        entry.onListSelected, entry.onListActivated = item.onListSelected, item.onListActivated
        menu.items[i] = entry
        children[#children + 1] = "UI." .. path
    end
    -- The drop-down lists come last: on top of the buttons below them.
    for _, c in ipairs(widgetChildren) do children[#children + 1] = c end
    UI[menu.path] = {
        def = {
            className = "Wnd",
            stretch = true,
            props = { name = menu.path, rect = rect, onShowAnimation = "open", onHideAnimation = "close",
                      style = 0x200 },  -- 0x200: frames while it animates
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
    panel.animations = MenuAnimations(menu)
    -- The widgets tell their changes as events.
    function panel:F_SubscribeOnEvents()
        local m = Manager()
        if not m then return end
        for _, id in ipairs({ 24, 25, 27, 28 }) do m:SubscribeUiObjOnEvent(self.w:GetUiHandle(), id) end
    end
    function panel:F_OnEventSliderChange(sender, reason, pos, old)
        -- The slider's position now (an event may come after a later step).
        local item = WidgetItem(menu, sender)
        local t = item and UI[item.widgetPath]
        if t and t.w then UiMenu.WidgetChanged(menu, item, math.floor(t.w:GetPos() + 0.5) + 1) end
        return false
    end
    -- A list on an item (the saves) tells its item: onListSelected(index),
    -- onListActivated(index), the index counting from 1.
    local function ListItem(sender)
        for _, item in ipairs(menu.items) do
            local t = item.listPath and UI[item.listPath]
            if t and t.w and t.w:GetUiHandle() == sender then return item, t.w end
        end
        return nil
    end
    function panel:F_OnEventListItemSelected(sender, source, index)
        -- A selection the scripts made (source -1) is no player's choice.
        local item, w = ListItem(sender)
        if item and item.onListSelected and source ~= -1 and UiMenu.current == menu then
            item.onListSelected(w:GetSelectedItem() + 1)
        end
        return false
    end
    function panel:F_OnEventListItemActivated(sender, source, index)
        local item = ListItem(sender)
        if item and item.onListActivated and UiMenu.current == menu then item.onListActivated(index + 1) end
        return false
    end
    function panel:F_OnEventComboItemActivated(sender, source, index)
        local item = WidgetItem(menu, sender)
        if not item then return false end
        UiMenu.WidgetChanged(menu, item, index + 1)
        if UiMenu.current == menu then UiMenu.Focus(menu, menu.focus or 1) end
        return false
    end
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

-- An edit box on a menu's item `item`: the menu's own keys (up, down, Enter,
-- Escape) and the pad drive the menu, any other key edits the text, and a
-- click in the box puts the caret there and keeps the menu's focus on the item.
local EDIT_MENU_KEYS = { [KEY_UP] = true, [KEY_DOWN] = true, [KEY_ENTER] = true, [KEY_ESCAPE] = true }
function UiMenu.MenuEditBox(edit, menuName, item)
    function edit:F_OnKeyboardKeyDown(key, handle)
        local menu = UiMenu.menus[menuName]
        if EDIT_MENU_KEYS[key] then return UiMenu.Key(menu, key) end
        if self.w then self.w:OnKeyboardKeyDown(key, handle) end
        return true
    end
    function edit:F_OnJoystickKeyDown(key, handle) return UiMenu.Key(UiMenu.menus[menuName], key) end
    function edit:F_OnMouseLButtonClick(x, y, handle)
        UiMenu.Focus(UiMenu.menus[menuName], item)
        return true
    end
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
    if menu.question then return UiMenu.ShowQuestion(menu) end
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
    if menu.question then return UiMenu.CloseQuestion(menu) end
    local t = UI[menu.path]
    local m = Manager()
    if t and t.w and m then m:HideWindow(t.w:GetUiHandle()) end
end

-- The name of the menu on screen, or nil.
function UiMenu.Shown()
    return UiMenu.current and UiMenu.current.name or nil
end

-- --- Questions ---------------------------------------------------------------
-- A question ("Quit the game?") shows in the interface's message box, in
-- place of the menu that asked:
--   UiMenu.Question("QuitAsk", {
--       caption = "^Key", message = "^Key",  -- the message is optional
--       items = { { name = "No", action = fn }, { name = "Yes", action = fn } },
--       back = fn,  -- Escape / pad B
--   })
-- The items are the box's buttons by name (OK, Yes, No, Cancel), shown left
-- to right in their order; the first has the focus when the box shows (No
-- first where Yes can lose a game). Show, Choose, Key, Shown and Hide take a
-- question as a menu: the keys and the pad move the focus (up, down, left,
-- right, Tab), Enter, Space or A answer, Escape or B go back, a click on a
-- button answers it. While it shows, UI.Menu_<name> is the box's table and
-- UI.Menu_<name>_<item> its buttons'.
local MSG_BUTTON = { OK = 0, Yes = 1, No = 2, Cancel = 3 }

function UiMenu.Question(name, layout)
    local menu = { name = name, path = "Menu_" .. name, question = true, items = {}, back = layout.back,
                   caption = layout.caption, message = layout.message }
    local has = {}
    for i, item in ipairs(layout.items) do
        local button = MSG_BUTTON[item.name]
        if not button then
            ScriptPrint("UI: the question '" .. name .. "' has an item '" .. tostring(item.name) ..
                        "' that is no message box button (OK, Yes, No, Cancel)")
        else
            has[item.name] = true
            menu.items[#menu.items + 1] = { name = item.name, path = menu.path .. "_" .. item.name,
                                            action = item.action, button = button }
        end
    end
    -- The box's buttons: OK alone, Yes and No, or Yes, No and Cancel; its
    -- default button is the first item's.
    local style = has.OK and 0x1 or (has.Cancel and 0x4 or 0x2)
    local first = menu.items[1] and menu.items[1].button or 0
    menu.style = style + (first == 2 and 0x10 or first == 3 and 0x20 or 0x8)
    UiMenu.menus[name] = menu
    return menu
end

-- The question's item whose button is the window `handle`.
local function QuestionItem(menu, handle)
    for i, item in ipairs(menu.items) do
        local t = UI[item.path]
        if t and t.w and t.w:GetUiHandle() == handle then return i end
    end
    return nil
end

-- Puts the buttons in the items' order, left to right, in the places the
-- box gave them.
local function OrderButtons(menu)
    local lefts, windows = {}, {}
    for _, item in ipairs(menu.items) do
        local w = UI[item.path] and UI[item.path].w
        if w then
            lefts[#lefts + 1] = w:GetLeft()
            windows[#windows + 1] = w
        end
    end
    table.sort(lefts)
    for i, w in ipairs(windows) do w:SetLeft(lefts[i]) end
end

function UiMenu.ShowQuestion(menu)
    local m = Manager()
    if not m or not CreateWStr then return false end
    local caption, message = CreateWStr(), CreateWStr()
    caption:FromMultiByte(UiMenu.Text(menu.caption))
    message:FromMultiByte(menu.message and UiMenu.Text(menu.message) or "")
    local box = m:MessageBox(caption, message, menu.style)
    local t = box and box ~= -1 and UI["Obj_" .. box]
    if not (t and t.w) then
        ScriptPrint("UI: the question '" .. menu.name .. "' can not be shown: no message box")
        return false
    end
    menu.box = box
    UI[menu.path] = t
    -- The buttons' words in the language shown ("^Yes", "^No", "^Ok", "^Cancel").
    local word = CreateWStr()
    for _, item in ipairs(menu.items) do
        UI[item.path] = UI["Obj_" .. box .. "_MsgBtn_" .. item.button]
        local w = UI[item.path] and UI[item.path].w
        if w then
            word:FromMultiByte(UiMenu.Text(item.name == "OK" and "^Ok" or "^" .. item.name))
            for appearance = 0, 2 do w:SetText(word, TEXT_LAYER, appearance) end
        end
    end
    OrderButtons(menu)
    -- The box answers through the menu's functions: the keys, the pad and
    -- the buttons' clicks reach it from the focused or clicked button.
    function t:F_OnKeyboardKeyDown(key, handle) return UiMenu.Key(menu, key) end
    function t:F_OnJoystickKeyDown(key, handle) return UiMenu.Key(menu, key) end
    function t:F_OnMouseLButtonDown(x, y, handle) return true end
    function t:F_OnMouseLButtonClick(x, y, handle)
        local index = QuestionItem(menu, handle)
        if index and UiMenu.current == menu then UiMenu.Choose(menu, index, false) end
        return true
    end
    function t:F_OnMouseIn(x, y, handle)
        local index = QuestionItem(menu, handle)
        if index and index ~= menu.focus and UiMenu.PointerMoved() then
            UiMenu.Focus(menu, index)
            GlobalSound("vd/ui/hover")
        end
        return false
    end
    -- A new screen size lays the box out again.
    function t:F_RecalcLayot()
        self.w:RecalcLayot()
        OrderButtons(menu)
        return true
    end
    GlobalSound("vd/ui/open")
    UiMenu.current = menu
    UiMenu.shownAt = { m:GetMouseX(), m:GetMouseY() }
    UiMenu.Focus(menu, 1)
    return true
end

function UiMenu.CloseQuestion(menu)
    local m = Manager()
    local box = menu.box
    menu.box = nil
    UI[menu.path] = nil
    for _, item in ipairs(menu.items) do UI[item.path] = nil end
    if m and box and m:IsWindowOnScreen(box) then m:RemoveUiObj(box) end
end
