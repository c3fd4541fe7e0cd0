-- Post effects of the bundled game: the scene colour target is brought to
-- the screen as it is. The engine calls these as methods of the table.
PostEffects = {}

function PostEffects:Initialize()
    self.copy = CreateMaterial("postEffects\\copy")
end

function PostEffects:Shutdown()
    if self.copy then DestroyMaterial(self.copy) end
    self.copy = nil
end

function PostEffects:Apply()
    if not self.copy then return end
    -- Taken each frame: the target follows the screen size.
    local scene = GetBackBufferTexture()
    SetTexParam(self.copy, "DiffuseSampler", scene)
    DrawFullscreen(self.copy)
    DestroyTexture(scene)
end
