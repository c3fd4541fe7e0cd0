-- Music playlists: Music[<playlist name>] = { { sound = "<music event>", artist = "...", title = "..." }, ... }
Music = {
}
