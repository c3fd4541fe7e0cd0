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

-- At most this many saves are listed (the newest).
LoadMenu.ROWS = 6
-- New saves are the folders "save_1", "save_2", ...
LoadMenu.PREFIX = "save_"

local TEXT_LAYER = 1 -- a button's text layer (after its frame layer)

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

local function SetButtonText(menuName, itemName, text)
    local w = UI["Menu_" .. menuName .. "_" .. itemName] and UI["Menu_" .. menuName .. "_" .. itemName].w
    if not w or not CreateWStr then return end
    LoadMenu.text = LoadMenu.text or CreateWStr()
    LoadMenu.text:FromMultiByte(text)
    w:SetText(LoadMenu.text, TEXT_LAYER, 0)
end

-- The save lines' buttons get a smaller font than the menus' (their text is
-- longer); set on the definitions before the start-up list makes the
-- windows.
local LINE_FONT_HEIGHT = 18
local function SmallLines(menuName, count)
    for i = 1, count do
        local t = UI["Menu_" .. menuName .. "_Save" .. i]
        local layer = t and t.def and t.def.layers and t.def.layers[TEXT_LAYER + 1]
        if layer and layer.font then layer.font.height = LINE_FONT_HEIGHT end
    end
end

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

-- The list of `count` saves (the windows of each count are made at
-- start-up, data/ui/Objects.txt).
local function DefineLoadList(count)
    local name = "LoadGame" .. count
    local items = {}
    for i = 1, count do
        items[i] = { name = "Save" .. i, text = "^Menu_LoadGame", action = function() LoadMenu.Choose(i) end }
    end
    items[#items + 1] = { name = "Load", text = "^Save_Load",
                          action = function() LoadMenu.LoadSave(LoadMenu.saves[LoadMenu.chosen]) end }
    items[#items + 1] = { name = "Delete", text = "^Save_Delete", action = function() LoadMenu.AskDelete() end }
    items[#items + 1] = { name = "Back", text = "^Menu_Back", action = Back }
    UiMenu.Define(name, {
        title = "^Menu_LoadGame",
        rect = Centred(1180, count + 3),
        items = items,
        back = Back,
        onShow = function() LoadMenu.ShowLines(name, true) end,
    })
end

-- The lines of a list's saves; with `marked` the chosen one is marked.
function LoadMenu.ShowLines(menuName, marked)
    for i, save in ipairs(LoadMenu.saves or {}) do
        local mark = not marked and "" or (i == LoadMenu.chosen and "> " or "   ")
        SetButtonText(menuName, "Save" .. i, mark .. LoadMenu.Line(save))
    end
end

-- Choosing a save marks it for Load and Delete; choosing the marked one
-- again loads it.
function LoadMenu.Choose(i)
    if LoadMenu.chosen == i then return LoadMenu.LoadSave(LoadMenu.saves[i]) end
    LoadMenu.chosen = i
    LoadMenu.ShowLines(UiMenu.Shown(), true)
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
    while #saves > LoadMenu.ROWS do table.remove(saves) end
    LoadMenu.saves = saves
    -- A list shown again (after a question) keeps its mark where it can.
    if from or not LoadMenu.chosen or LoadMenu.chosen > #saves then LoadMenu.chosen = 1 end
    return UiMenu.Show("LoadGame" .. #saves)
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

UiMenu.Define("DeleteAsk", {
    title = "^Save_DeleteAsk",
    rect = Centred(1000, 2),
    items = {
        { name = "No", text = "^No", action = function() LoadMenu.Open() end },
        { name = "Yes", text = "^Yes", action = function() LoadMenu.Delete() end },
    },
    back = function() LoadMenu.Open() end,
})

-- The message for a damaged save; OK goes back to the list.
UiMenu.Define("SaveDamaged", {
    title = "^Save_DamagedCaption",
    rect = Quat(140, 300, 1000, 270),
    items = { { name = "OK", text = "^Save_OK", action = function() LoadMenu.Open() end } },
    back = function() LoadMenu.Open() end,
    body = { lines = { "^Save_DamagedText" }, rect = Quat(40, 90, 920, 70) },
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

-- The save list: New save, then `count` saves to overwrite (made at
-- start-up as the load lists are).
local function DefineSaveList(count)
    local name = "SaveGame" .. count
    local items = { { name = "New", text = "^Save_New", action = function() LoadMenu.SaveAs(LoadMenu.NewName()) end } }
    for i = 1, count do
        items[#items + 1] = { name = "Save" .. i, text = "^Menu_SaveGame",
                              action = function() LoadMenu.AskOverwrite(i) end }
    end
    items[#items + 1] = { name = "Back", text = "^Menu_Back", action = function() UiMenu.Show("Pause") end }
    UiMenu.Define(name, {
        title = "^Menu_SaveGame",
        rect = Centred(1180, count + 2),
        items = items,
        back = function() UiMenu.Show("Pause") end,
        onShow = function() LoadMenu.ShowLines(name, false) end,
    })
end

for count = 1, LoadMenu.ROWS do
    DefineLoadList(count)
    DefineSaveList(count)
    SmallLines("LoadGame" .. count, count)
    SmallLines("SaveGame" .. count, count)
end

-- Save game of the pause menu.
function LoadMenu.OpenSave()
    local saves = LoadMenu.Saves()
    if #saves == 0 then
        LoadMenu.SaveAs(LoadMenu.NewName())
        return true
    end
    while #saves > LoadMenu.ROWS do table.remove(saves) end
    LoadMenu.saves = saves
    return UiMenu.Show("SaveGame" .. #saves)
end

function LoadMenu.AskOverwrite(i)
    LoadMenu.overwrite = LoadMenu.saves and LoadMenu.saves[i]
    if LoadMenu.overwrite then UiMenu.Show("OverwriteAsk") end
end

UiMenu.Define("OverwriteAsk", {
    title = "^Save_OverwriteAsk",
    rect = Centred(1180, 2),
    items = {
        { name = "No", text = "^No", action = function() LoadMenu.OpenSave() end },
        { name = "Yes", text = "^Yes", action = function() LoadMenu.SaveAs(LoadMenu.overwrite.name) end },
    },
    back = function() LoadMenu.OpenSave() end,
})
