-- Post effects of the bundled game: none. Without an Apply method the
-- engine shows the scene colour target as it is (and may draw the scene
-- straight into the back buffer). The engine calls these as methods of the
-- table.
PostEffects = {}

function PostEffects:Initialize()
end

function PostEffects:Shutdown()
end
