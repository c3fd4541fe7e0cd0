-- The new game's network entries: hosting the chess level for a player on
-- the local network, and the list of the games found there to join. Each
-- turns the network's LAN setting on only for the step that makes its
-- sockets (the sockets keep it); otherwise the game stays on the loopback
-- address.
UI = UI or {}
LanMenu = LanMenu or {}

-- Runs console commands with the LAN setting on, then puts it back.
local function WithLan(commands)
    local old = tonumber(GetCvarValue and GetCvarValue("net_lan")) or 0
    RuleConsole("set net_lan 1; " .. commands .. "; set net_lan " .. old)
end

-- Hosts the chess game: this player plays white against whoever joins.
function LanMenu.Host(level)
    UiMenu.Hide()
    WithLan("sv_start " .. level)
end

local function GameItem()
    local menu = UiMenu.menus.LanGames
    return menu and menu.items[1]
end

-- The games of the last search as the list's values.
function LanMenu.ShowGames(games)
    local item = GameItem()
    if not item then return end
    local values = {}
    for i, g in ipairs(games or {}) do
        values[#values + 1] = {
            value = i,
            text = function()
                return string.format(UiMenu.Text("^Lan_GameLine"), tostring(g.serverName or "?"),
                                     tostring(g.address or "?"), tonumber(g.curPlayers) or 0, tonumber(g.maxPlayers) or 0)
            end,
        }
    end
    if #values == 0 then values[1] = { text = LanMenu.searching and "^Lan_Searching" or "^Lan_NoGames", value = nil } end
    item.values = values
    item.index = 1
    if UiMenu.Shown() == "LanGames" then UiMenu.ShowValue(item) end
end

-- The search's answers fill the list (and reach any earlier listener);
-- set up with the first search, once the network table exists.
local function Listen()
    if LanMenu.listening or not network then return end
    LanMenu.listening = true
    local earlier = network.OnServerReply
    network.OnServerReply = function(games)
        LanMenu.searching = false
        LanMenu.ShowGames(games)
        if earlier then earlier(games) end
    end
end

-- A new search; its answers arrive two seconds later.
function LanMenu.Search()
    Listen()
    LanMenu.searching = true
    LanMenu.ShowGames({})
    WithLan("findLanGames")
end

-- Joins the game `g` (an entry of the LAN list).
function LanMenu.Join(g)
    if not g or not g.address or not g.port then return false end
    UiMenu.Hide()
    WithLan("connect " .. tostring(g.address) .. " " .. tostring(g.port))
    return true
end

function LanMenu.JoinChosen()
    local index = UiMenu.Value("LanGames", "Game")
    LanMenu.Join(index and network and network.LANGames and network.LANGames[index])
end

UiMenu.Define("LanGames", {
    title = "^Lan_Title",
    rect = Quat((1280 - 860) / 2, (960 - UiMenu.PanelHeight(4)) / 2 + 60, 860, UiMenu.PanelHeight(4)),
    items = {
        { name = "Game", text = "^Lan_Game", values = { { text = "^Lan_NoGames", value = nil } } },
        { name = "Join", text = "^Lan_Join", action = LanMenu.JoinChosen },
        { name = "Search", text = "^Lan_Search", action = LanMenu.Search },
        { name = "Back", text = "^Menu_Back", action = function() UiMenu.Show("NewGame") end },
    },
    back = function() UiMenu.Show("NewGame") end,
    onShow = function() LanMenu.Search() end,
})
