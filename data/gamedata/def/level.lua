-- Level entity definitions: one a class, named as the class.
Def = Def or {}

-- Triggers, filters, hurt triggers and clip volumes.
Def.Touchable = { class = "Touchable" }
Def.TriggerBase = { class = "TriggerBase" }
Def.Location = { class = "Location" }
Def.TriggerRemove = { class = "TriggerRemove" }
Def.CheckPoint = { class = "CheckPoint" }
Def.BaseFilter = { class = "BaseFilter" }
Def.FilterClass = { class = "FilterClass" }
Def.FilterName = { class = "FilterName" }
Def.FilterPlayer = { class = "FilterPlayer" }
Def.FilterPlayerVehicle = { class = "FilterPlayerVehicle" }
Def.TriggerHurt = { class = "TriggerHurt" }
Def.BaseClip = { class = "BaseClip" }
