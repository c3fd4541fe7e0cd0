-- Start-up script of the game logic: network game helpers. The engine keeps
-- the table `network` up to date: isServer, isClient, isMultiplayer, and
-- LANGames (the answers of the last LAN search, handed to OnServerReply).
vk2network = vk2network or {}

network = network or {}
network.isServer = network.isServer or false
network.isClient = network.isClient or false
network.isMultiplayer = network.isMultiplayer or false
network.LANGames = network.LANGames or {}

-- One line for a game of the LAN list.
function vk2network.GameLine(i, g)
    return string.format("%d. %s at %s:%s, %s, %s/%s players%s", i, tostring(g.serverName), tostring(g.address),
        tostring(g.port), tostring(g.mapName), tostring(g.curPlayers), tostring(g.maxPlayers),
        g.gameStarted and ", playing" or "")
end

-- Called two seconds after a LAN search with the list of games found: the
-- console lists them (a search typed there shows its answer); the menus
-- put their own listener in front.
network.OnServerReply = network.OnServerReply or function(games)
    network.lastReplyCount = #games
    ScriptPrint("LAN games found: " .. #games)
    for i, g in ipairs(games) do ScriptPrint("  " .. vk2network.GameLine(i, g)) end
end
