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
  { label = "Close" },
}
