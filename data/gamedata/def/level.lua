-- Level entity definitions: one a class, named as the class.
Def = Def or {}
-- Logic entities, points, spawn spots, the camera entity and paths.
Def.LogicBase = { class = "LogicBase" }
Def.LogicCounter = { class = "LogicCounter" }
Def.LogicTimer = { class = "LogicTimer" }
Def.LogicMapLoad = { class = "LogicMapLoad" }
Def.LogicRelay = { class = "LogicRelay" }
Def.LogicBranch = { class = "LogicBranch" }
Def.LogicHudMessage = { class = "LogicHudMessage" }
Def.LogicConsoleCommand = { class = "LogicConsoleCommand" }
Def.LogicEvalScript = { class = "LogicEvalScript" }
Def.LogicChangeRelationship = { class = "LogicChangeRelationship" }
Def.LogicChangeLevel = { class = "LogicChangeLevel" }
Def.LogicAutoSave = { class = "LogicAutoSave" }
Def.LogicCorpseManager = { class = "LogicCorpseManager" }
Def.LogicLevelRules = { class = "LogicLevelRules" }
Def.TagPoint = { class = "TagPoint" }
Def.PointTeleport = { class = "PointTeleport" }
Def.SpawnSpot = { class = "SpawnSpot" }
Def.CameraEntity = { class = "CameraEntity" }
Def.PathObject = { class = "PathObject" }
Def.PathTrackedEntity = { class = "PathTrackedEntity" }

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

-- Blasts, explosions, breakables, gibs, ragdolls and joints.
Def.BlastWave = { class = "BlastWave" }
Def.PhysExplosion = { class = "PhysExplosion" }
Def.DirectedBlastWave = { class = "DirectedBlastWave" }
Def.BreakableEntity = { class = "BreakableEntity" }
Def.SimpleGib = { class = "SimpleGib" }
Def.simple_gib = { class = "SimpleGib" }
Def.RagdollEntity = { class = "RagdollEntity" }
Def.PhysJointEntity_Base = { class = "PhysJointEntity_Base" }
Def.PhysSphericalJointEntity = { class = "PhysSphericalJointEntity" }

-- Point lights, projectors and sound entities.
Def.PointLight = { class = "PointLight" }
-- The explosions' flash (SpawnExplosionLight sets its radii, colour and play).
Def.Lights_PointLight = { class = "PointLight" }
Def.Projector = { class = "Projector" }
Def.AmbientSound = { class = "AmbientSound" }
Def.EnvSoundGroupVolume = { class = "EnvSoundGroupVolume" }
Def.EnvSoundscape = { class = "EnvSoundscape" }
