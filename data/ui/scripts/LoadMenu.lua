-- The lists of saved games. Load game (from the title or the pause menu)
-- lists the saves of the save folder, newest first, each with its date, its
-- players and the move it stands at; choosing one marks it (the newest is
-- marked first), and choosing it again or Load goes on from it; Delete asks
-- first and removes the marked one; Back returns to the menu that opened
-- the list. A save whose file is damaged is listed as damaged, and choosing
-- it shows a message instead of loading. Save game (the pause menu) writes a new save when there is
-- none yet; else it lists New save and the saves, and asks before it
-- overwrites a listed one. Saves from before the list (the slot "game")
-- list and load as the others do.
UI = UI or {}
LoadMenu = LoadMenu or {}

-- New saves are the folders "save_1", "save_2", ...
LoadMenu.PREFIX = "save_"


-- The summary the mission keeps beside a save: who plays each side, the
-- computer's strength and the move number.
function LoadMenu.Summary(pos, humanSide, twoPlayers, difficulty)
    local move = tonumber(string.match(pos:Fen(), "(%d+)%s*$")) or 1
    local white = (twoPlayers or humanSide == 0) and "local" or "ai"
    local black = (twoPlayers or humanSide == 1) and "local" or "ai"
    local text = string.format("white=%s\nblack=%s\nstrength=%d\nmove=%d\n", white, black, difficulty or 0, move)
    -- The save being written names itself, so that its arrival can be told
    -- from an older save under the same name.
    local pending = LoadMenu.pendingSave
    if pending then text = text .. "saved=" .. pending.token .. "\n" end
    return text
end

local function Parse(text)
    local fields = {}
    for key, value in string.gmatch(text or "", "(%w+)=([^\n]*)") do fields[key] = value end
    return fields
end

local function StrengthName(d)
    local types = chess_ai and chess_ai.difficultTypes or {}
    local t = types[(tonumber(d) or 0) + 1]
    return t and UiMenu.Text("^Strength_" .. t.name) or tostring(d)
end

-- The players of a summary as a text.
local function Players(fields)
    if fields.white == "local" and fields.black == "local" then return UiMenu.Text("^Save_TwoPlayers") end
    if fields.white == "local" and fields.black == "ai" then
        return string.format(UiMenu.Text("^Save_YouWhite"), StrengthName(fields.strength))
    end
    if fields.white == "ai" and fields.black == "local" then
        return string.format(UiMenu.Text("^Save_YouBlack"), StrengthName(fields.strength))
    end
    return nil
end

-- A save's line in the list.
function LoadMenu.Line(save)
    if save.state ~= "ok" then return string.format(UiMenu.Text("^Save_DamagedLine"), save.date) end
    local players = Players(save.fields)
    local move = tonumber(save.fields.move)
    if not players or not move then return string.format(UiMenu.Text("^Save_PlainLine"), save.date) end
    return string.format(UiMenu.Text("^Save_Line"), save.date, players, move)
end

-- The saves of the save folder, newest first (by name when two have the
-- same time): { name, date, state ("ok" or "damaged"), fields }.
function LoadMenu.Saves()
    local saves = {}
    for _, f in ipairs(GetSaveFolders and GetSaveFolders() or {}) do
        local state, summary = GetSavedGameInfo(f.dirName)
        if state ~= "missing" then
            local y, mo, d, h, mi = FileTimeToLocalTime(f.lowTime, f.highTime)
            saves[#saves + 1] = {
                name = f.dirName, low = f.lowTime, high = f.highTime, state = state, fields = Parse(summary),
                date = string.format("%04d-%02d-%02d %02d:%02d", y, mo, d, h, mi),
            }
        end
    end
    table.sort(saves, function(a, b)
        local c = CompareFileTime(a.low, a.high, b.low, b.high)
        if c ~= 0 then return c > 0 end
        return a.name > b.name
    end)
    return saves
end

-- The name for a new save: one past the highest "save_N".
function LoadMenu.NewName()
    local highest = 0
    for _, f in ipairs(GetSaveFolders and GetSaveFolders() or {}) do
        local n = tonumber(string.match(f.dirName, "^" .. LoadMenu.PREFIX .. "(%d+)$"))
        if n and n > highest then highest = n end
    end
    return LoadMenu.PREFIX .. (highest + 1)
end

-- The save lines are smaller than the menus' texts (they are longer).
local LINE_FONT_HEIGHT = 18

local function Centred(width, count)
    local h = UiMenu.PanelHeight(count)
    return Quat((1280 - width) / 2, (960 - h) / 2, width, h)
end

-- Goes back to the menu that opened the lists.
local function Back()
    UiMenu.Show(LoadMenu.from or "Title")
end

-- Loading -------------------------------------------------------------------

function LoadMenu.LoadSave(save)
    if not save then return end
    if save.state ~= "ok" then
        ScriptPrint("Game: the saved game '" .. save.name .. "' is damaged and is not loaded")
        UiMenu.Show("SaveDamaged")
        return
    end
    UiMenu.Hide()
    ScriptPrint("Game: loading '" .. save.name .. "'")
    RuleConsole("testLoad " .. save.name)
end

-- The list of the saves: every save, newest first, in a scrolling list with
-- the marked save's details beside it; Load, Delete and Back below. On the
-- list, up and down (keys, pad, wheel) move the mark, Enter or A on it
-- loads the marked save, left and right leave the list for the buttons; a
-- click marks a row and a double click loads it.
local LIST_ROWS = 7
local ROW_HEIGHT = 36
local LIST_HEIGHT = LIST_ROWS * ROW_HEIGHT + 16
local LIST_WIDTH = 1180

local function ListPath(menuName) return "Menu_" .. menuName .. "_Saves_List" end
local function DetailsPath(menuName) return "Menu_" .. menuName .. "_Saves_Details" end

local function TextLayerDef(height, flags)
    return { layerType = 8, color = "^White", formatFlags = flags, layerStyle = "WLS_RESIZABLE",
             font = { patternName = "Default", height = height, scaledForResolution = true } }
end

local function AddListWidgets(menuName, withDetails)
    local button = UI["Menu_" .. menuName .. "_Saves"]
    local inner = LIST_WIDTH - 80
    local listWidth = withDetails and math.floor(inner * 0.62) or inner - 16
    local listPath = ListPath(menuName)
    UI[listPath] = { def = { className = "StringList", stretch = true,
        props = { name = "list", rect = Quat(8, 8, listWidth, LIST_HEIGHT - 16), style = 0x4, itemsLayer = 1,
                  scrollPrototype = "MenuScroll", scrollWheelStep = ROW_HEIGHT,
                  listStyle = "LS_VERTICAL LS_CHANGE_SELECTION_BY_WHEEL" },
        layers = { { layerType = 1, texture = "white", color = 0xF0101828, layerStyle = "WLS_RESIZABLE" },
                   TextLayerDef(LINE_FONT_HEIGHT, "TF_LEFT TF_VCENTER TF_SINGLELINE") } } }
    UI[listPath].F_MeasureItem = function(self, i) return ROW_HEIGHT * 0.8 end
    button.def.children = { "UI." .. listPath }
    if withDetails then
        local detailsPath = DetailsPath(menuName)
        UI[detailsPath] = { def = { className = "TextBoxWnd", stretch = true,
            props = { name = "details", rect = Quat(listWidth + 24, 8, inner - listWidth - 32, LIST_HEIGHT - 16),
                      style = 0x6, textLayer = 1, scrollPrototype = "MenuScroll",
                      textBoxStyle = "TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL", clientLeft = 10, clientTop = 8,
                      clientRight = 10, clientBottom = 8 },
            layers = { { layerType = 1, texture = "white", color = 0xF0101828, layerStyle = "WLS_RESIZABLE" },
                       TextLayerDef(20, "TF_LEFT TF_TOP TF_WORDBREAK") } } }
        table.insert(button.def.children, "UI." .. detailsPath)
    end
end

-- The details of a save: its name, date, players, strength and move.
function LoadMenu.Details(save)
    if not save then return "" end
    -- The list's line, one part a line ("|" breaks a line of the text).
    local parts = string.gsub(LoadMenu.Line(save), "   +", "|")
    return save.name .. "|" .. parts
end

local function Wide(text)
    LoadMenu.text = LoadMenu.text or CreateWStr()
    LoadMenu.text:FromMultiByte(text)
    return LoadMenu.text
end

-- The list's rows (the marked one with a mark when `marked`) and the
-- marked save's details.
function LoadMenu.ShowLines(menuName, marked)
    local t = UI[ListPath(menuName)]
    local w = t and t.w
    if not w or not CreateWStr then return end
    local saves = LoadMenu.saves or {}
    if w:GetNumItems() ~= #saves then
        w:RemoveAllItems()
        for _ = 1, #saves do w:AddItem(Wide("")) end
    end
    for i, save in ipairs(saves) do
        local mark = not marked and "" or (i == LoadMenu.chosen and "> " or "   ")
        w:SetItem(i - 1, Wide(mark .. LoadMenu.Line(save)))
    end
    if marked and LoadMenu.chosen then
        local i = LoadMenu.chosen - 1
        w:SelectItem(i, -1)
        -- The list scrolls to keep the marked row in view.
        if i < w:GetTopItem() then w:SetTopItem(i) end
        local top = w:GetTopItem()
        while not w:IsItemVisible(i) and top < i do
            top = top + 1
            w:SetTopItem(top)
        end
    end
    local d = UI[DetailsPath(menuName)]
    if d and d.w then d.w:SetScrollText(Wide(LoadMenu.Details(saves[LoadMenu.chosen]))) end
end

-- Marks save `i` of a list.
function LoadMenu.Mark(menuName, i)
    if not (LoadMenu.saves and LoadMenu.saves[i]) then return end
    LoadMenu.chosen = i
    LoadMenu.ShowLines(menuName, true)
    local m = SystemGetGlobalObject("UiManager")
    if m then m:PlayGlobalSound("vd/ui/hover", false, true) end
end

-- The list's keys: up and down move the mark (past the ends the menu's
-- focus moves on), Enter or A chooses the marked save, left and right
-- leave the list.
local KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_SPACE = 38, 40, 37, 39, 13, 32
local PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_A = 231, 232, 233, 234, 243
local function ListKeys(menuName, choose)
    return function(key)
        local menu = UiMenu.menus[menuName]
        local i, n = LoadMenu.chosen or 1, #(LoadMenu.saves or {})
        if key == KEY_UP or key == PAD_UP then
            if i <= 1 then return false end
            LoadMenu.Mark(menuName, i - 1)
        elseif key == KEY_DOWN or key == PAD_DOWN then
            if i >= n then return false end
            LoadMenu.Mark(menuName, i + 1)
        elseif key == KEY_ENTER or key == KEY_SPACE or key == PAD_A then
            choose(i)
        elseif key == KEY_LEFT or key == PAD_LEFT then
            UiMenu.Focus(menu, (menu.focus or 1) - 1)
        elseif key == KEY_RIGHT or key == PAD_RIGHT then
            UiMenu.Focus(menu, (menu.focus or 1) + 1)
        else
            return false
        end
        return true
    end
end

-- The list item of a menu: a click on a row marks it (and focuses the
-- list), a double click chooses it.
local function ListItem(menuName, choose)
    return {
        name = "Saves", text = "", height = LIST_HEIGHT, listPath = ListPath(menuName),
        onKey = ListKeys(menuName, choose),
        onListSelected = function(i)
            if i ~= LoadMenu.chosen then LoadMenu.Mark(menuName, i) end
            local menu = UiMenu.menus[menuName]
            for k, item in ipairs(menu.items) do
                if item.name == "Saves" and menu.focus ~= k then UiMenu.Focus(menu, k) end
            end
        end,
        onListActivated = function(i) choose(i) end,
    }
end

local function PanelRect(buttons)
    local h = UiMenu.PanelHeight(buttons) + LIST_HEIGHT + 14
    return Quat((1280 - LIST_WIDTH) / 2, math.max(10, (960 - h) / 2), LIST_WIDTH, h)
end

UiMenu.Define("LoadGame", {
    title = "^Menu_LoadGame",
    rect = PanelRect(3),
    items = {
        ListItem("LoadGame", function(i) LoadMenu.LoadSave(LoadMenu.saves[i]) end),
        { name = "Load", text = "^Save_Load", action = function() LoadMenu.LoadSave(LoadMenu.saves[LoadMenu.chosen]) end },
        { name = "Delete", text = "^Save_Delete", action = function() LoadMenu.AskDelete() end },
        { name = "Back", text = "^Menu_Back", action = Back },
    },
    back = Back,
    onShow = function() LoadMenu.ShowLines("LoadGame", true) end,
})
AddListWidgets("LoadGame", true)

-- Choosing a save marks it for Load and Delete; choosing the marked one
-- again loads it.
function LoadMenu.Choose(i)
    if LoadMenu.chosen == i then return LoadMenu.LoadSave(LoadMenu.saves[i]) end
    LoadMenu.Mark(UiMenu.Shown(), i)
end

-- Shows the saves; with none, nothing but a line in the log. `from` is the
-- menu Back returns to.
function LoadMenu.Open(from)
    if from then LoadMenu.from = from end
    local saves = LoadMenu.Saves()
    if #saves == 0 then
        ScriptPrint("Game: no saved game to load")
        return false
    end
    LoadMenu.saves = saves
    -- A list shown again (after a question) keeps its mark where it can.
    if from or not LoadMenu.chosen or LoadMenu.chosen > #saves then LoadMenu.chosen = 1 end
    return UiMenu.Show("LoadGame")
end

function LoadMenu.AskDelete()
    if not (LoadMenu.saves and LoadMenu.saves[LoadMenu.chosen]) then return end
    UiMenu.Show("DeleteAsk")
end

-- The file natives take paths inside the user folder.
local function Folder(name)
    return "Saves/" .. name
end

function LoadMenu.Delete()
    local save = LoadMenu.saves and LoadMenu.saves[LoadMenu.chosen]
    if not save then return end
    if DeleteFolder(Folder(save.name)) then
        ScriptPrint("Game: deleted the saved game '" .. save.name .. "'")
    end
    if not LoadMenu.Open() then Back() end
end

UiMenu.Question("DeleteAsk", {
    caption = "^Save_DeleteAsk",
    items = {
        { name = "No", action = function() LoadMenu.Open() end },
        { name = "Yes", action = function() LoadMenu.Delete() end },
    },
    back = function() LoadMenu.Open() end,
})

-- The message for a damaged save; OK goes back to the list.
UiMenu.Question("SaveDamaged", {
    caption = "^Save_DamagedCaption",
    message = "^Save_DamagedText",
    items = { { name = "OK", action = function() LoadMenu.Open() end } },
    back = function() LoadMenu.Open() end,
})

-- Saving --------------------------------------------------------------------

-- The game is saved on the next frame: until its file shows, the save is
-- pending; the board then says whether it was written.
LoadMenu.SAVE_WAIT = 5.0  -- seconds a save may take before it counts as failed

function LoadMenu.SaveAs(name)
    LoadMenu.saveCount = (LoadMenu.saveCount or 0) + 1
    LoadMenu.pendingSave = { name = name, waited = 0,
                             token = string.format("%d-%d", LoadMenu.saveCount, math.random(1, 999999999)) }
    RuleConsole("testSave " .. name)
    GameMenu.Resume()
end

-- Called every frame on the board: "Game saved" once the save's file holds
-- this save, or a failure once it did not come in time.
function LoadMenu.CheckSaved(dt)
    local pending = LoadMenu.pendingSave
    if not pending then return nil end
    local state, summary = "missing", nil
    if GetSavedGameInfo then state, summary = GetSavedGameInfo(pending.name) end
    if state == "ok" and Parse(summary).saved == pending.token then
        LoadMenu.pendingSave = nil
        ScriptPrint("Game: saved in '" .. pending.name .. "'")
        return "^Save_Done"
    end
    pending.waited = pending.waited + (tonumber(dt) or 0)
    if pending.waited < LoadMenu.SAVE_WAIT then return nil end
    LoadMenu.pendingSave = nil
    ScriptPrint("Game: the game could not be saved in '" .. pending.name .. "'")
    return "^Save_Failed"
end

-- A save's folder name from what the player typed: letters, digits, "-"
-- and "_" (a space becomes "_"), at most 32; nil when nothing is left.
LoadMenu.NAME_LIMIT = 32
function LoadMenu.CleanName(text)
    local name = string.gsub(string.gsub(tostring(text or ""), "%s+", "_"), "[^%w_%-]", "")
    name = string.sub(name, 1, LoadMenu.NAME_LIMIT)
    if name == "" or name == "." or name == ".." then return nil end
    return name
end

local NAME_PATH = "Menu_SaveGame_New_Name"

-- New save with the name in the edit box (the next "save_N" when it is
-- empty); a name a listed save has asks before overwriting that one.
function LoadMenu.SaveNew()
    local t = UI[NAME_PATH]
    local text = t and t.w and t.w:GetEditText()
    local typed = text and text:ToMultiByte() or ""
    local name = LoadMenu.CleanName(typed)
    if typed ~= "" and not name then ScriptPrint("Game: the save name '" .. typed .. "' has no usable letters") end
    name = name or LoadMenu.NewName()
    for i, save in ipairs(LoadMenu.saves or {}) do
        if string.lower(save.name) == string.lower(name) then return LoadMenu.AskOverwrite(i) end
    end
    LoadMenu.SaveAs(name)
end

-- The save list: New save (its name in an edit box on the button), then
-- every save (to overwrite, asked first).
UiMenu.Define("SaveGame", {
    title = "^Menu_SaveGame",
    rect = PanelRect(2),
    items = {
        { name = "New", text = "^Save_New", action = function() LoadMenu.SaveNew() end, focusPath = NAME_PATH },
        ListItem("SaveGame", function(i) LoadMenu.AskOverwrite(i) end),
        { name = "Back", text = "^Menu_Back", action = function() UiMenu.Show(GameMenu.PauseMenu()) end },
    },
    back = function() UiMenu.Show(GameMenu.PauseMenu()) end,
    onShow = function() LoadMenu.ShowLines("SaveGame", true) end,
})
AddListWidgets("SaveGame", false)

-- The name's edit box, at the right of New save: typed text and Backspace
-- edit it; up, down, Enter and Escape (and the pad) drive the menu.
do
    local inner = LIST_WIDTH - 80
    local button = UI["Menu_SaveGame_New"]
    button.def.layers[2].rect = Quat(0, 0, inner * 0.45, 64)
    UI[NAME_PATH] = { def = { className = "EditWnd", stretch = true,
        props = { name = "name", style = 0x40, rect = Quat(inner * 0.45, 12, inner * 0.55 - 16, 40),
                  textLayer = 1, cursorLayer = 2, textLayerEdgesAbs = Quat(6, 4, 6, 4) },
        layers = { { layerType = 1, texture = "white", color = 0xFF101828, layerStyle = "WLS_RESIZABLE" },
                   TextLayerDef(24, "TF_LEFT TF_VCENTER TF_SINGLELINE"),
                   { layerType = 1, texture = "white", color = 0xFFFFC020, rectAbs = Quat(0, 0, 2, 18) } } } }
    button.def.children = { "UI." .. NAME_PATH }
    UiMenu.MenuEditBox(UI[NAME_PATH], "SaveGame", 1)
end

-- Save game of the pause menu.
function LoadMenu.OpenSave()
    local saves = LoadMenu.Saves()
    if #saves == 0 then
        LoadMenu.SaveAs(LoadMenu.NewName())
        return true
    end
    LoadMenu.saves = saves
    LoadMenu.chosen = 1
    local edit = UI[NAME_PATH] and UI[NAME_PATH].w
    if edit then
        edit:SetTextLimit(LoadMenu.NAME_LIMIT)
        edit:SetEditText(Wide(LoadMenu.NewName()), 0)
    end
    return UiMenu.Show("SaveGame")
end

function LoadMenu.AskOverwrite(i)
    LoadMenu.overwrite = LoadMenu.saves and LoadMenu.saves[i]
    if LoadMenu.overwrite then UiMenu.Show("OverwriteAsk") end
end

UiMenu.Question("OverwriteAsk", {
    caption = "^Save_OverwriteAsk",
    items = {
        { name = "No", action = function() LoadMenu.OpenSave() end },
        { name = "Yes", action = function() LoadMenu.SaveAs(LoadMenu.overwrite.name) end },
    },
    back = function() LoadMenu.OpenSave() end,
})
