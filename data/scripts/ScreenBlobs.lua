-- Screen blob descriptions: name = { texture = "...", time = seconds,
-- u_scale = 1, v_scale = 1 }. The bundled game has none yet.
ScreenBlobs = {}
