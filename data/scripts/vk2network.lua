-- Start-up script of the game logic: network game helpers. The engine keeps
-- the table `network` up to date: isServer, isClient, isMultiplayer, and
-- LANGames (the answers of the last LAN search, handed to OnServerReply).
vk2network = vk2network or {}

network = network or {}
network.isServer = network.isServer or false
network.isClient = network.isClient or false
network.isMultiplayer = network.isMultiplayer or false
network.LANGames = network.LANGames or {}

-- Called two seconds after a LAN search with the list of games found; the
-- menus replace it with their own.
network.OnServerReply = network.OnServerReply or function(games)
    network.lastReplyCount = #games
end
