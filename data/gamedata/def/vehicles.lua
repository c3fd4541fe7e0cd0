-- The racing game's vehicles: their entity defs and the global table
-- VehicleSettings, which the vehicle settings registry reads at its first
-- look-up after the game logic started or a level was cleared.
--
-- VehicleSettings holds the stat ranges and scales (a kit's stat points
-- spread over statScaleA * statScaleB points per range), the kits that the
-- body, engine and chassis upgrade grades 0..5, the teams 0..3 and the
-- award bits 0..4 add, and the named entries: each a base kit {spd, acc,
-- bst, ofr, drb}, the physics layer's 70 settings words, and the values the
-- driving reads beside them (ground_damping, handbrake_grip, water_factor,
-- the axle and wheel values).

local function zeroKits(n)
    local t = {}
    for i = 1, n do t[i] = { 0, 0, 0, 0, 0 } end
    return t
end

-- The words of the test vehicle: 1000 kg, soft springs, a 7000 rpm engine
-- with five gears (gears 3 to 5 come from the speed stat).
local testPhysics = {
    0, 1000, 0.0, 0.05,                 -- 0 unused, 1 mass, 2 centre of mass height, 3 linear damping
    0, 0, 0, 0,                         -- 4..6 chassis tuning, 7 chassis value
    50, 60000, 0, 0, 1.0,               -- 8..11 suspension (travel, force), 12 grip factor
    0, 0, 0,                            -- 13..15 unused
    20, 2.0, 0.1, 0.5, 40, 4.0,         -- 16..21 front wheel mass, friction slip, roll, rest length, stiffness, damping
    0,                                  -- 22 unused
    20, 0.5, 40, 4.0, 2.0, 0.1,         -- 23 rear wheel mass, 24 rest length, 25 stiffness, 26 damping, 27 friction slip, 28 roll
    35, 8, 10, 120, 120, 60, 180,       -- 29..35 steering angles, speeds and rates
    0.1, 8, 7000,                       -- 36 engine friction, 37 torque scale, 38 maximum engine speed (rpm)
    400, 420, 440, 460, 480, 500, 500, 500, 500, 500,   -- 39..58 torque curve
    500, 500, 490, 480, 470, 460, 450, 440, 430, 420,
    5,                                  -- 59 gear count
    5.5, 2.8, 2.0, 1.5, 1.2, -4.0,      -- 60..64 gear ratios, 65 reverse ratio
    6000, 2500, 1.0, 50,                -- 66 shift up, 67 shift down (rpm), 68 clutch coupling, 69 brake factor
}

VehicleSettings = {
    speedMin = 100, speedMax = 200,
    accelMin = 6, accelMax = 12,
    boostMin = 5, boostMax = 15, boostBase = 20,
    gripMin = 1.5, gripMax = 2.5,
    gripPercentMin = 0, gripPercentMax = 10,
    offroadBMin = 0, offroadBMax = 1,
    offroadCMin = 0, offroadCMax = 1,
    durabilityMin = 1, durabilityMax = 3,
    statScaleA = 5, statScaleB = 2,
    bodyUpgrades = zeroKits(6),
    engineUpgrades = zeroKits(6),
    chassisUpgrades = zeroKits(6),
    teamBonuses = zeroKits(4),
    awardBonuses = zeroKits(5),
    entries = {
        Vehicle_TEST1 = {
            kit = { 5, 5, 5, 5, 5 },
            physics = testPhysics,
            handbrake_grip = 0.6,
            water_factor = 0.5,
        },
    },
}

Def.Vehicle_TEST1 = {
    class = "Vehicle",
    model = "models/vehicles/Vehicle_TEST1",
    settings = "Vehicle_TEST1",
    health = 100,
    damageable = true,
    boost_accumulate = 10,
    boost_empty = 15,
    crush_effect = "default_effect",
    headlight = { min_dist = 1, max_dist = 50, fov_x = 63, fov_y = 52, side_shift = 1 },
    -- Part slots 1..26 (by position): the wheels at their spin bones, the
    -- engine (slot 18, whose bones carry the exhaust) at the root.
    slot_bones = { "FL", "FR", "RL", "RR", "", "", "", "", "", "", "", "", "", "", "", "", "", "root" },
    default_parts = { "Vehicle_TEST1_Wheel_FL", "Vehicle_TEST1_Wheel_FR", "Vehicle_TEST1_Wheel_RL",
                      "Vehicle_TEST1_Wheel_RR", "", "", "", "", "", "", "", "", "", "", "", "", "",
                      "Vehicle_TEST1_Engine" },
    cabin_def = "Vehicle_TEST1_Cabin",
}

-- The zombies of the racing game (models written by the vehicledata tool):
-- pedestrians the vehicles run over. They die as gibs, chopped pieces or a
-- ragdoll and come back at their spawn point once nobody looks.
local zombieGibs = {
    { model = "models/vehicles/zombie_gib", joint = "Head" },
    { model = "models/vehicles/zombie_gib", joint = "chest" },
    { model = "models/vehicles/zombie_gib", joint = "body" },
    { model = "models/vehicles/zombie_gib", joint = "arm_l" },
    { model = "models/vehicles/zombie_gib", joint = "arm_r" },
    { model = "models/vehicles/zombie_gib", joint = "leg_l" },
    { model = "models/vehicles/zombie_gib", joint = "leg_r" },
}

Def.Zombie_Ragdoll = {
    class = "RagdollEntity",
    model = "models/vehicles/zombie",
    mass = 60,
}

Def.Zombie = {
    class = "BaseZombie",
    model = "models/vehicles/zombie",
    health = 10,
    damageable = true,
    damage = 5,
    vehicle_look_radius = 35,
    ragdoll = "Zombie_Ragdoll",
    gibs = zombieGibs,
    gib_material = "Flesh",
    chop_gibs = { { def = "Zombie_Ragdoll" } },
    blood_splat = { { decal = "decal1", size = 1 } },
    artifact_approach_dist = 20,
}

Def.ArmedZombie = {
    class = "ArmedZombie",
    model = "models/vehicles/zombie",
    health = 10,
    damageable = true,
    ragdoll = "Zombie_Ragdoll",
    gibs = zombieGibs,
    gib_material = "Flesh",
    blood_splat = { { decal = "decal1", size = 1 } },
    fire_effect = "particles/rr_flame",
}

Def.ExplosiveZombie = {
    class = "ExplosiveZombie",
    model = "models/vehicles/zombie",
    health = 10,
    damageable = true,
    ragdoll = "Zombie_Ragdoll",
    gibs = zombieGibs,
    gib_material = "Flesh",
    blood_splat = { { decal = "decal1", size = 1 } },
    detonation_time = 3,
    detonation_effect = "particles/rr_flame",
    detonation_effect_bone = "Head",
    explosion = "Zombie_Explosion",
}

Def.Zombie_Explosion = {
    class = "PhysExplosion",
    blast_radius = 6,
    intensity = 400,
    damage_intensity = 60,
    apply_shake = false,
}

-- The test vehicle's parts (models written by the vehicledata tool): the
-- wheels, which break off and leave the wheel shrunk, the engine, the cabin
-- and a road train.
local function testWheel(bone)
    return {
        class = "VehiclePart",
        model = "models/vehicles/Vehicle_TEST1_Wheel_" .. bone,
        health = 50,
        damageable = true,
        hit_radius = 0.45,
        skidmark_width = 0.3,
        physics = { solid_type = 4, mass = 15 },
    }
end
Def.Vehicle_TEST1_Wheel_FL = testWheel("FL")
Def.Vehicle_TEST1_Wheel_FR = testWheel("FR")
Def.Vehicle_TEST1_Wheel_RL = testWheel("RL")
Def.Vehicle_TEST1_Wheel_RR = testWheel("RR")

Def.Vehicle_TEST1_Engine = {
    class = "VehiclePart",
    model = "models/vehicles/Vehicle_TEST1_Engine",
    health = 80,
    damageable = true,
    hit_box_scale = 1.1,
    physics = { solid_type = 2, mass = 40 },
}

Def.Vehicle_TEST1_Cabin = {
    class = "Cabin",
    model = "models/vehicles/Vehicle_TEST1_Cabin",
}

Def.RoadTrain_TEST1 = {
    class = "RoadTrain",
    model = "models/vehicles/road_train",
}

-- The test vehicle's motor sound (rpm 1000..7000: three on-load bands that
-- overlap by 500 rpm, an idle and a coasting band off load), its horn, and
-- its engine smoke once badly damaged.
Vehicle_TEST1_Motor = {
    min_rpm = 1000, max_rpm = 7000,
    def_gear_up_lower = 2500,
    gear_up_lower_1_2 = 3500, gear_up_lower_2_3 = 3800,
    gear_up_lower_3_4 = 4000, gear_up_lower_4_5 = 4200,
    gear_up = 6000,
    on_load = {
        { sample = "vd/vehicle/motor_low", start = 1000, length = 2500, natural = 2000 },
        { sample = "vd/vehicle/motor_mid", start = 3000, length = 2500, natural = 4000 },
        { sample = "vd/vehicle/motor_high", start = 5000, length = 2000, natural = 6000 },
    },
    off_load = {
        { sample = "vd/vehicle/motor_idle", start = 1000, length = 2500, natural = 1500 },
        { sample = "vd/vehicle/motor_coast", start = 3000, length = 4000, natural = 5000 },
    },
}
Def.Vehicle_TEST1.motor_snd = "Vehicle_TEST1_Motor"
Def.Vehicle_TEST1.horn_sound = "vd/vehicle/horn"
Def.Vehicle_TEST1.engine_smoke_effect = "default_effect"

-- The race rules' GPS arrow (the settings' "arrow_def" names another): a
-- plain model the rules draw themselves over the scene.
Def.Arrow = {
    class = "BaseEntity",
    model = "models/vehicles/gps_arrow",
    always_visible = true,
}

-- The race course (models written by the vehicledata tool): the checkpoint
-- gate with its four signal lights, the pick-ups, the flag and the driver.
Def.CheckpointGate_TEST = {
    class = "CheckpointGate",
    model = "models/vehicles/race_gate",
    signal_def = "CheckpointGate_Signal",
    -- The space under the arch, a little deeper than the beam.
    trigger_box_min = Vec3(-4.4, 0, -1.5),
    trigger_box_max = Vec3(4.4, 5, 1.5),
}
-- The lens flares of the gate's lights.
Def.CheckpointGate_Signal = {
    class = "Flare",
    base_size = 0.8,
    size_warp = 0.2,
    occl_size = 0.3,
    vis_angle = 80,
}

Def.Bonus_TEST = {
    class = "Bonus",
    model = "models/vehicles/race_bonus",
    trigger_size = 2.5,
    player_only = true,
    respawn_rate = 15,
    touch_effect = "default_effect",
    bonus_type = "repair",
}

Def.PhysBonus_Parachute = {
    class = "AnimatedEntity",
    model = "models/vehicles/race_parachute",
}
Def.PhysBonus_Flare = {
    class = "Flare",
    base_size = 1.5,
    base_color = "255 200 60 255",
    vis_angle = 180,
}
Def.PhysBonus_TEST = {
    class = "PhysBonus",
    model = "models/vehicles/race_phys_bonus",
    physics = { solid_type = 2, mass = 20 },
    gps_name = "Supply drop",
    minimap_color = "255 200 60 255",
    parachute_def = "PhysBonus_Parachute",
    flare_def = "PhysBonus_Flare",
    flare_bone = "Flare",
}

Def.Artifact_TEST = {
    class = "Artifact",
    model = "models/vehicles/race_artifact",
    trigger_size = 2.5,
    touch_effect = "default_effect",
    bonus_type = "artifact",
}

-- The flag's hidden onboard copy is an entity of this def.
Def.AnimatedEntity = { class = "AnimatedEntity" }
Def.GameFlag_TEST = {
    class = "GameFlag",
    model = "models/vehicles/race_flag",
    onboard_model = "models/vehicles/race_flag_onboard",
}

Def.VehicleDriver_TEST = {
    class = "VehicleDriver",
    model = "models/vehicles/race_driver",
}
