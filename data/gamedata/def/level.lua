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
Def.Tornado = { class = "Tornado", effect = "particles/arena/tornado" }
Def.Snowstorm = { class = "Snowstorm" }
Def.Lightning = { class = "Lightning", effect = "particles/arena/lightning", sound = "vd/level/thunder" }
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

-- The arena's props: the actordata tool's models below models/objects/arena.
-- The door slides open over OPEN and reports "open" at its end; it has no
-- body of its own (a level that must stop walkers puts a clip in the
-- doorway and takes it away on "OnFullyOpen").
Def.Arena_Door = { class = "SimpleDoor", model = "models/objects/arena/door", dps = 0 }
-- The lever, the valve, the button and the generator stand on static boxes
-- of their models' bounds. The valve completes after 720 value units:
-- 12 seconds of turning at 60 a second. The button's trigger is a cube, so
-- that it fits the plate on a wall of any facing.
Def.Arena_Lever = {
    class = "SwitchLever",
    model = "models/objects/arena/lever",
    physics = { solid_type = 2, static = true },
}
Def.Arena_Valve = {
    class = "Valve",
    model = "models/objects/arena/valve",
    physics = { solid_type = 2, static = true },
    increase_speed = 60,
    decrease_speed = 30,
    start_value = -180,
    max_value = 540,
    min_pose_value = -180,
    max_pose_value = 180,
}
Def.Arena_Button = {
    class = "MonsterButton",
    model = "models/objects/arena/button",
    physics = { solid_type = 2, static = true },
    trigger = Vec3(0.7, 0.7, 0.7),
    trigger_pos = Vec3(0, 0, 0),
}
Def.Arena_Generator = {
    class = "Generator",
    model = "models/objects/arena/generator",
    physics = { solid_type = 2, static = true },
    damageable = true,
    health = 150,
    work_effect = "particles/arena/machine_sparks",
    effect_joint = "exhaust",
    work_sound = "vd/level/machine_hum",
    death_effect = "particles/death_dust",
}
-- The crate breaks into six planks that fall apart and fade out; its body
-- and the planks' come from their models' collision boxes. It hides what
-- is behind it, so that fighters can take cover there.
Def.Arena_CrateGib = {
    class = "SimpleGib",
    model = "models/objects/arena/crate_gib",
    physics = { solid_type = 1, mass = 2 },
}
Def.Arena_Crate = {
    class = "BreakableEntity",
    model = "models/objects/arena/crate",
    physics = { solid_type = 1, mass = 20 },
    damageable = true,
    health = 30,
    block_los = true,
    become_debris = true,
    velocity_scale = 1,
    break_effect = "particles/arena/wood_debris",
    broken_defs = {
        { def = "Arena_CrateGib", pos = Vec3(0, 0.96, 0) },
        { def = "Arena_CrateGib", pos = Vec3(0, 0.04, 0) },
        { def = "Arena_CrateGib", pos = Vec3(0.46, 0.5, 0), rot = Quat(0, 0, 0.7071068, 0.7071068) },
        { def = "Arena_CrateGib", pos = Vec3(-0.46, 0.5, 0), rot = Quat(0, 0, 0.7071068, 0.7071068) },
        { def = "Arena_CrateGib", pos = Vec3(0, 0.5, 0.46), rot = Quat(0.7071068, 0, 0, 0.7071068) },
        { def = "Arena_CrateGib", pos = Vec3(0, 0.5, -0.46), rot = Quat(0.7071068, 0, 0, 0.7071068) },
    },
}
-- The hanging lamp: a dynamic body whose origin is the top of its cord. A
-- level hangs it by a PhysSphericalJointEntity at the lamp's position with
-- "entity1" naming the lamp and its limits given (twist 90, swing1 and
-- swing2 60: the level file's defaults of 1 degree are refused).
Def.Arena_Lamp = {
    class = "BaseEntity",
    model = "models/objects/arena/lamp",
    physics = { solid_type = 1, mass = 4, damping = 0.05, rot_damping = 0.1 },
}
-- A tree whose trunk stops walkers and vehicles alike.
Def.Arena_Plant = {
    class = "Vegetation",
    model = "models/objects/arena/plant",
    trunk_radius = 0.15,
    trunk_len = 1.3,
    hard_physic = true,
    flexible = false,
}
-- A ground bird on a box body that keeps itself upright.
Def.Arena_Bird = {
    class = "Animal",
    model = "models/objects/arena/bird",
    physics = { mass = 2 },
    phys_box_min = Vec3(-0.2, 0, -0.45),
    phys_box_max = Vec3(0.2, 0.65, 0.45),
}
Def.Arena_SkyDome = { class = "SkyDome", model = "models/objects/arena/skydome", shadowCaster = false }
