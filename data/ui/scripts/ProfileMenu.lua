-- The player's profile, from Options: Player shows the profile's name in an
-- edit box. Enter takes the typed name: a profile of that name (in any
-- case) becomes the current one, or a new one is made with it; the
-- profile keeps the player's settings. A name the profiles cannot take
-- (empty, longer than 16 characters) is told in a message box.
UI = UI or {}
ProfileMenu = ProfileMenu or {}

ProfileMenu.NAME_LIMIT = 16

local NAME_PATH = "Menu_Profile_Name_Edit"

local function Wide(text)
    local w = CreateWStr()
    w:FromMultiByte(text)
    return w
end

local function ToOptions()
    UiMenu.Show("Options")
end

-- The current profile's name ("" without the profile natives).
function ProfileMenu.Current()
    return GetProfileName and GetProfileName() or ""
end

-- The listed profile named `name` in any case, or nil.
local function Listed(name)
    local lower = string.lower(name)
    for _, listed in pairs(GetProfiles and GetProfiles() or {}) do
        if string.lower(listed) == lower then return listed end
    end
    return nil
end

-- Takes the name in the edit box.
function ProfileMenu.Apply()
    local t = UI[NAME_PATH]
    local text = t and t.w and t.w:GetEditText()
    local name = text and text:ToMultiByte() or ""
    name = string.gsub(string.gsub(name, "^%s+", ""), "%s+$", "")
    if name == ProfileMenu.Current() then
        ToOptions()
        return
    end
    if not (IsProfileNameValid and IsProfileNameValid(name)) then
        ScriptPrint("Game: '" .. name .. "' can not be a player's name (1 to " .. ProfileMenu.NAME_LIMIT ..
                    " characters)")
        UiMenu.Show("ProfileBadName")
        return
    end
    local listed = Listed(name)
    local ok
    if listed then ok = ChooseProfileAsCurrent(listed) else ok = CreateProfile(name) end
    if ok then
        ScriptPrint("Game: the player is '" .. (listed or name) .. "'" .. (listed and "" or " (a new profile)"))
    else
        ScriptPrint("Game: the player '" .. name .. "' can not be chosen")
    end
    ToOptions()
end

function ProfileMenu.Open()
    local edit = UI[NAME_PATH] and UI[NAME_PATH].w
    if edit then
        edit:SetTextLimit(ProfileMenu.NAME_LIMIT)
        edit:SetEditText(Wide(ProfileMenu.Current()), 0)
    end
    return UiMenu.Show("Profile")
end

UiMenu.Define("Profile", {
    title = "^Profile_Title",
    rect = Quat((1280 - 900) / 2, (960 - UiMenu.PanelHeight(2)) / 2, 900, UiMenu.PanelHeight(2)),
    items = {
        { name = "Name", text = "^Profile_Name", action = function() ProfileMenu.Apply() end, focusPath = NAME_PATH },
        { name = "Back", text = "^Menu_Back", action = ToOptions },
    },
    back = ToOptions,
})

UiMenu.Question("ProfileBadName", {
    caption = "^Profile_BadName",
    items = { { name = "OK", action = function() ProfileMenu.Open() end } },
    back = function() ProfileMenu.Open() end,
})

-- The edit box at the right of the Name button: typed text and Backspace
-- edit it; up, down, Enter and Escape (and the pad) drive the menu.
do
    local inner = 900 - 80
    local button = UI["Menu_Profile_Name"]
    button.def.layers[2].rect = Quat(0, 0, inner * 0.35, 64)
    UI[NAME_PATH] = { def = { className = "EditWnd", stretch = true,
        props = { name = "name", style = 0x40, rect = Quat(inner * 0.35, 12, inner * 0.65 - 16, 40),
                  textLayer = 1, cursorLayer = 2, textLayerEdgesAbs = Quat(6, 4, 6, 4) },
        layers = { { layerType = 1, texture = "white", color = 0xFF101828, layerStyle = "WLS_RESIZABLE" },
                   { layerType = 8, color = "^White", formatFlags = "TF_LEFT TF_VCENTER TF_SINGLELINE",
                     layerStyle = "WLS_RESIZABLE",
                     font = { patternName = "Default", height = 24, scaledForResolution = true } },
                   { layerType = 1, texture = "white", color = 0xFFFFC020, rectAbs = Quat(0, 0, 2, 18) } } } }
    button.def.children = { "UI." .. NAME_PATH }
    UiMenu.MenuEditBox(UI[NAME_PATH], "Profile", 1)
end
