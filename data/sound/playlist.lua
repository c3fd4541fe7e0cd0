-- Music playlists: Music[<playlist name>] = { { sound = "<music event>", artist = "...", title = "..." }, ... }
-- The tracks are synthesised at build time by tools/soundsynth from its music.txt.
Music = {
    Title = {
        { sound = "vd/music/title", artist = "vk2chess", title = "Opening" },
    },
    Game = {
        { sound = "vd/music/game", artist = "vk2chess", title = "Middlegame" },
    },
    Battle = {
        { sound = "vd/music/battle", artist = "vk2chess", title = "Exchange" },
    },
}
