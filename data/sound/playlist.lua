-- Music playlists: Music[<playlist name>] = { { sound = "<music event>", artist = "...", title = "..." }, ... }
-- The tracks are synthesised at build time by tools/soundsynth from its music.txt
-- and race_effects.txt.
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
    -- The race rules play it when a race starts (tools/soundsynth/race_effects.txt).
    GameMusic = {
        { sound = "vd/music/race", artist = "vk2chess", title = "Full Throttle" },
    },
}
