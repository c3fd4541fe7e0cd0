-- The chess mission's status line: a framed panel across the top of the
-- screen with one line of white text. The mission shows it and sets its
-- text (layer 1). Sizes are pixels of a 1280 x 960 screen whatever the
-- screen's shape ("stretch"): the panel covers (24, 16, 976, 40) of the
-- 1024 x 768 layout.
--
-- While the computer thinks, the sprite effect "StatusThink" (layer 2, an
-- effect layer following the panel) runs the child window "dot" along the
-- panel with a glow on it; at rest both are hidden. The mission starts the
-- effect's "think" and "rest" animations.
UI = UI or {}
UI.ChessStatusDot = {
    def = {
        className = "Wnd",
        stretch = true,
        props = { name = "dot", rect = Quat(0, 0, 20, 20) },
        layers = {
            { layerType = 1, texture = "status_dot", rect = Quat(0, 0, 20, 20) },
        },
    },
}
UI.ChessStatus = {
    def = {
        className = "Wnd",
        stretch = true,
        -- style 16: the window takes the new-frame event (its effect runs on it).
        props = { name = "ChessStatus", rect = Quat(30, 20, 1220, 50), style = 16 },
        layers = {
            { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, 1220, 50) },
            {
                layerType = 8,
                rect = Quat(15, 0, 1190, 50),
                color = "^White",
                formatFlags = "TF_LEFT TF_VCENTER TF_SINGLELINE",
                font = { patternName = "Default", height = 21, scaledForResolution = true },
            },
            {
                layerType = 64,
                -- The window draws a layer only inside its rectangle.
                rect = Quat(0, 0, 1220, 50),
                main = true,
                effects = {
                    {
                        defName = "StatusThink",
                        defaultAnimation = "rest",
                        -- 3: visibility and position of the object "dot".
                        links = { { objName = "dot", wnd = "UI.ChessStatusDot", animParams = 3 } },
                    },
                },
            },
        },
        children = { "UI.ChessStatusDot" },
    },
}
