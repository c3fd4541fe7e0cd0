-- The languages the game knows. Each entry: the Windows code page of its
-- texts and, for large character sets whose texts are UTF-8, isHieroglyphic.
-- "gamedata/locale.lua", when present, may replace or extend this table.
locale = {
    languages = {
        ENGLISH = { codePage = 1252 },
    },
}
