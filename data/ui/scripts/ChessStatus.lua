-- The chess mission's status line: a framed panel across the top of the
-- screen with one line of white text. The mission shows it and sets its
-- text (layer 1). Sizes are pixels of a 1280 x 960 screen whatever the
-- screen's shape ("stretch"): the panel covers (24, 16, 976, 40) of the
-- 1024 x 768 layout.
UI = UI or {}
UI.ChessStatus = {
    def = {
        className = "Wnd",
        stretch = true,
        props = { name = "ChessStatus", rect = Quat(30, 20, 1220, 50) },
        layers = {
            { layerType = 4, frame = "StatusPanel", rect = Quat(0, 0, 1220, 50) },
            {
                layerType = 8,
                rect = Quat(15, 0, 1190, 50),
                color = "^White",
                formatFlags = "TF_LEFT TF_VCENTER TF_SINGLELINE",
                font = { patternName = "Default", height = 24, scaledForResolution = true },
            },
        },
    },
}
