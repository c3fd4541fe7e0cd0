-- Post effects of the bundled game: the scene colour target is brought to
-- the screen as it is. The engine calls these as methods of the table.
PostEffects = {}

function PostEffects:Initialize()
    self.scene = GetBackBufferTexture()
    self.copy = CreateMaterial("postEffects\\copy")
end

function PostEffects:Shutdown()
    if self.copy then DestroyMaterial(self.copy) end
    if self.scene then DestroyTexture(self.scene) end
    self.copy, self.scene = nil, nil
end

function PostEffects:Apply()
    if not self.copy then return end
    SetTexParam(self.copy, "DiffuseSampler", self.scene)
    DrawFullscreen(self.copy)
end
