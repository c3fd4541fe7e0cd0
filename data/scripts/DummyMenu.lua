-- The debug menu (shown while dummyMenu is 1; up, down and enter drive it).
-- Each entry shows a console variable or runs a command; `hide = false`
-- keeps the menu open after the command.
DummyMenu = {
  { label = "Crosshair", cvar = "g_showCrosshair", enum = { "off", "on" }, cmd = "toggle g_showCrosshair", hide = false },
  { label = "Chess board", cvar = "chess_draw", enum = { "off", "on" }, cmd = "toggle chess_draw", hide = false },
  { label = "Sound info", cvar = "s_showInfo", enum = { "off", "on" }, cmd = "toggle s_showInfo", hide = false },
  { label = "Pad state", cvar = "joy_showState", enum = { "off", "on" }, cmd = "toggle joy_showState", hide = false },
  { label = "Trace stats", cvar = "cl_showTraceStats", enum = { "off", "on" }, cmd = "toggle cl_showTraceStats", hide = false },
  { label = "Wireframe", cvar = "g_wireframe", enum = { "off", "on" }, cmd = "toggle g_wireframe", hide = false },
  -- The statistics overlays.
  { label = "Frame rate", cvar = "g_showFpsStats", enum = { "off", "on", "more" }, cmd = "toggle g_showFpsStats 0 1 2", hide = false },
  { label = "Render stats", cvar = "r_showStats", enum = { "off", "on" }, cmd = "toggle r_showStats", hide = false },
  { label = "Scene stats", cvar = "scene_showStats", enum = { "off", "on" }, cmd = "toggle scene_showStats", hide = false },
  { label = "Render memory", cvar = "r_showMemStats", enum = { "off", "on" }, cmd = "toggle r_showMemStats", hide = false },
  { label = "View stats", cvar = "g_showViewStats", enum = { "off", "on" }, cmd = "toggle g_showViewStats", hide = false },
  { label = "Particles stats", cvar = "g_showParticlesStats", enum = { "off", "on" }, cmd = "toggle g_showParticlesStats", hide = false },
  { label = "Decals stats", cvar = "g_showDecalsStats", enum = { "off", "on" }, cmd = "toggle g_showDecalsStats", hide = false },
  { label = "Grass stats", cvar = "g_showGrassStats", enum = { "off", "on" }, cmd = "toggle g_showGrassStats", hide = false },
  { label = "Script stats", cvar = "script_showStats", enum = { "off", "on" }, cmd = "toggle script_showStats", hide = false },
  { label = "Network stats", cvar = "net_showStats", enum = { "off", "on" }, cmd = "toggle net_showStats", hide = false },
  { label = "Physics stats", cvar = "ph_showStats", enum = { "off", "on" }, cmd = "toggle ph_showStats", hide = false },
  -- The loaded models' menu.
  { label = "Models...", cmd = "selector_models" },
  { label = "Close" },
}
