-- The languages the game knows. Each entry: the Windows code page of its
-- texts, for large character sets whose texts are UTF-8, isHieroglyphic,
-- and the resource list of the interface's texts in that language.
-- "gamedata/locale.lua", when present, may replace or extend this table.
locale = {
    languages = {
        ENGLISH = { codePage = 1252, uiResources = "UI\\English\\UiResources.txt" },
        GERMAN = { codePage = 1252, uiResources = "UI\\German\\UiResources.txt" },
    },
}
