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

-- Lens flares, beams and tracers.
Def.Flare = { class = "Flare" }
Def.BeamEntity = { class = "BeamEntity" }
Def.EnvBeam = { class = "EnvBeam" }
Def.Tracer = { class = "Tracer", model = "models/effects/tracer", shadowCaster = false }
-- The sky dome and the weather.
Def.SkyDome = { class = "SkyDome" }
Def.Tornado = { class = "Tornado" }
Def.Snowstorm = { class = "Snowstorm" }
Def.Lightning = { class = "Lightning" }
-- Environment effects, vegetation and animals.
Def.EnvShake = { class = "EnvShake" }
Def.EnvFade = { class = "EnvFade" }
Def.PhysPusher = { class = "PhysPusher" }
Def.BloodSplatDecal = { class = "BloodSplatDecal" }
Def.StaticShield = { class = "StaticShield" }
Def.Vegetation = { class = "Vegetation" }
Def.Animal = { class = "Animal" }
-- Doors, levers and valves, monster buttons and generators. The level file
-- names their models; the static bodies are boxes of the models' bounds.
Def.SimpleDoor = { class = "SimpleDoor" }
Def.SwitchLever = { class = "SwitchLever", physics = { solid_type = 2, static = true } }
Def.Valve = { class = "Valve", physics = { solid_type = 2, static = true } }
Def.MonsterButton = { class = "MonsterButton", physics = { solid_type = 2, static = true } }
Def.Generator = { class = "Generator", physics = { solid_type = 2, static = true } }
-- Point lights, projectors and sound entities.
Def.PointLight = { class = "PointLight" }
-- The explosions' flash (SpawnExplosionLight sets its radii, colour and play).
Def.Lights_PointLight = { class = "PointLight" }
Def.Projector = { class = "Projector" }
Def.AmbientSound = { class = "AmbientSound" }
Def.EnvSoundGroupVolume = { class = "EnvSoundGroupVolume" }
Def.EnvSoundscape = { class = "EnvSoundscape" }
