-- The interface's own control windows: the message box the UI manager opens
-- (UiManager:MessageBox), its four buttons and the tooltip window (handle 1).
-- Sizes are units of the 1024 x 768 layout (the "Abs" keys).
UI = UI or {}

-- The buttons' words; the menus' questions (UiMenu.Question) put the
-- string tables' words of the language shown on them, and colour the
-- focused one's.
local BUTTON_W, BUTTON_H = 150, 40

local function msgButton(name, word)
    local function face(colour)
        return {
            { layerType = 1, texture = "white", color = colour, rectAbs = Quat(0, 0, BUTTON_W, BUTTON_H) },
            {
                layerType = 8, text = word, color = 0xFFFFFFFF, rectAbs = Quat(0, 0, BUTTON_W, BUTTON_H),
                formatFlags = "TF_HCENTER TF_VCENTER TF_SINGLELINE",
                font = { patternName = "Default", height = 22, scaledForResolution = true },
            },
        }
    end
    return {
        def = {
            className = "ButtonWnd",
            props = {
                name = name, isPrototype = true, style = 0x2040, rectAbs = Quat(0, 0, BUTTON_W, BUTTON_H),
                btnStyle = "BS_ENTER_AS_CLICK BS_SPACE_AS_CLICK BS_JOY_OK_AS_CLICK",
            },
            layers = {
                BA_NORMAL = face(0xFF3A4A6A),
                BA_OVERROLED = face(0xFF5A6E96),
                BA_PRESSED = face(0xFF22304A),
            },
        },
    }
end

UI.MsgBtnOk = msgButton("MsgBtnOk", "OK")
UI.MsgBtnYes = msgButton("MsgBtnYes", "Yes")
UI.MsgBtnNo = msgButton("MsgBtnNo", "No")
UI.MsgBtnCancel = msgButton("MsgBtnCancel", "Cancel")

UI.MsgBox = {
    def = {
        className = "MsgBoxWnd",
        props = {
            name = "MsgBox", isPrototype = true, style = 0x20,
            bgLayerIdx = 0, captionLayerIdx = 1, msgLayerIdx = 2,
            minRectAbs = Quat(0, 0, 380, 150), maxRectAbs = Quat(0, 0, 760, 420),
            edgesAbs = Quat(24, 20, 24, 20),
            spaceBwCaptionAndMsgAbs = 12, spaceBwMsgAndBtnsAbs = 20, spaceBwBtnsAbs = 24,
            okBtnPrototype = "MsgBtnOk", yesBtnPrototype = "MsgBtnYes",
            noBtnPrototype = "MsgBtnNo", cancelBtnPrototype = "MsgBtnCancel",
        },
        layers = {
            { layerType = 1, texture = "white", color = 0xF01C2A44, rectAbs = Quat(0, 0, 380, 150) },
            {
                layerType = 8, color = 0xFFFFD070, formatFlags = "TF_HCENTER TF_TOP TF_WORDBREAK",
                font = { patternName = "SansBold", height = 26, scaledForResolution = true },
            },
            {
                layerType = 8, color = 0xFFFFFFFF, formatFlags = "TF_HCENTER TF_TOP TF_WORDBREAK",
                font = { patternName = "Default", height = 20, scaledForResolution = true },
            },
        },
    },
}

UI.Tooltip = {
    def = {
        className = "TooltipWnd",
        uiHandle = 1,
        props = {
            name = "Tooltip", style = 0x2, textLayer = 1,
            textEdgesAbs = Quat(6, 4, 6, 4), minSizeAbs = "24 20", maxSizeAbs = "300 120",
        },
        layers = {
            { layerType = 1, texture = "white", color = 0xF0303030, rectAbs = Quat(0, 0, 24, 20),
              layerStyle = "WLS_RESIZABLE" },
            {
                layerType = 8, color = 0xFFFFFFFF, formatFlags = "TF_LEFT TF_TOP TF_WORDBREAK",
                font = { patternName = "Default", height = 16, scaledForResolution = true },
            },
        },
    },
}
