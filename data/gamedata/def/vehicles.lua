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
    -- A car above 50 km/h deals 8 and kills it in one pass; slower hits,
    -- 0.2 s apart at least, take two or more.
    health = 4,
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

-- ---------------------------------------------------------------------------
-- The race (models written by the vehicledata tool, effects in
-- particles/race, sounds in the vd project): four cars, the course's gates
-- and pick-ups, the flag, the road train and the zombies by the road.

-- A car's physics words: the test vehicle's, with its own mass, centre of
-- mass height, spring force, torque scale and top engine speed (words 1, 2,
-- 9, 37 and 38).
local function racePhysics(mass, comHeight, springForce, torqueScale, maxRpm)
    local words = {}
    for i, v in ipairs(testPhysics) do words[i] = v end
    words[2], words[3], words[10], words[38], words[39] = mass, comHeight, springForce, torqueScale, maxRpm
    return words
end

-- Each car: its kit {speed, acceleration, boost, off-road, durability},
-- its physics, the wheels' size and how its motor is pitched.
local raceCars = {
    -- The buggy: light, quick off the line, at home off the road.
    { kit = { 4, 7, 5, 8, 3 }, physics = racePhysics(800, -0.1, 50000, 8, 7500), wheel = 0.5,
      rpm = { 1000, 7500 }, handbrake_grip = 0.55 },
    -- The pickup: heavy and tough, slow to turn.
    { kit = { 5, 4, 4, 6, 8 }, physics = racePhysics(1400, 0.0, 75000, 11, 6500), wheel = 0.46,
      rpm = { 900, 6500 }, handbrake_grip = 0.65 },
    -- The rally coupe: the fastest on the road.
    { kit = { 8, 6, 6, 4, 4 }, physics = racePhysics(1000, -0.15, 65000, 9, 8000), wheel = 0.4,
      rpm = { 1000, 8000 }, handbrake_grip = 0.5 },
    -- The van: roomy and steady, boosts long.
    { kit = { 5, 5, 8, 4, 6 }, physics = racePhysics(1300, 0.1, 70000, 10, 6500), wheel = 0.42,
      rpm = { 800, 6500 }, handbrake_grip = 0.7 },
}

-- The motor: three on-load bands that overlap in thirds of the range and
-- an idle and a coasting band off load, over the race samples.
local function raceMotor(lo, hi)
    local span = hi - lo
    local function band(sample, from, to, natural)
        return { sample = sample, start = lo + span * from, length = span * (to - from), natural = lo + span * natural }
    end
    return {
        min_rpm = lo, max_rpm = hi,
        def_gear_up_lower = lo + span * 0.25,
        gear_up_lower_1_2 = lo + span * 0.4, gear_up_lower_2_3 = lo + span * 0.45,
        gear_up_lower_3_4 = lo + span * 0.5, gear_up_lower_4_5 = lo + span * 0.55,
        gear_up = lo + span * 0.85,
        on_load = {
            band("vd/vehicle/race_on_low", 0.0, 0.42, 0.2),
            band("vd/vehicle/race_on_mid", 0.33, 0.75, 0.55),
            band("vd/vehicle/race_on_high", 0.66, 1.0, 0.85),
        },
        off_load = {
            band("vd/vehicle/race_idle", 0.0, 0.45, 0.1),
            band("vd/vehicle/race_coast", 0.35, 1.0, 0.65),
        },
    }
end

local function raceWheel(model, radius)
    return {
        class = "VehiclePart",
        model = model,
        health = 60,
        damageable = true,
        hit_radius = radius,
        skidmark_width = 0.3,
        physics = { solid_type = 4, mass = 15 },
    }
end

for n, car in ipairs(raceCars) do
    local name = "RaceCar_" .. n
    VehicleSettings.entries[name] = {
        kit = car.kit,
        physics = car.physics,
        handbrake_grip = car.handbrake_grip,
        water_factor = 0.5,
    }
    _G[name .. "_Motor"] = raceMotor(car.rpm[1], car.rpm[2])
    for _, wheel in ipairs({ "FL", "FR", "RL", "RR" }) do
        Def[name .. "_Wheel_" .. wheel] = raceWheel("models/vehicles/" .. name .. "_Wheel_" .. wheel, car.wheel)
    end
    Def[name .. "_Engine"] = {
        class = "VehiclePart",
        model = "models/vehicles/" .. name .. "_Engine",
        health = 80,
        damageable = true,
        hit_box_scale = 1.1,
        physics = { solid_type = 2, mass = 40 },
    }
    Def[name .. "_Cabin"] = {
        class = "Cabin",
        model = "models/vehicles/" .. name .. "_Cabin",
    }
    Def[name] = {
        class = "Vehicle",
        model = "models/vehicles/" .. name,
        settings = name,
        health = 100,
        damageable = true,
        boost_accumulate = 10,
        boost_empty = 15,
        motor_snd = name .. "_Motor",
        horn_sound = "vd/vehicle/horn_race",
        crush_effect = "particles/race/crush",
        exhaust_effect = "particles/race/exhaust",
        boost_effect = "particles/race/boost",
        engine_smoke_effect = "particles/race/engine_smoke",
        insane_effect = "particles/race/alarm",
        alarm = { jointName = "root", effect = "particles/race/alarm" },
        glass = { effect = "particles/race/glass", impulse = 12 },
        headlight = { min_dist = 1, max_dist = 50, fov_x = 63, fov_y = 52, side_shift = 1 },
        driver_def = "Race_Driver",
        cabin_def = name .. "_Cabin",
        -- The wheels at their spin bones, the engine (slot 18, whose bones
        -- carry the exhausts) at the root.
        slot_bones = { "FL", "FR", "RL", "RR", "", "", "", "", "", "", "", "", "", "", "", "", "", "root" },
        default_parts = { name .. "_Wheel_FL", name .. "_Wheel_FR", name .. "_Wheel_RL", name .. "_Wheel_RR",
                          "", "", "", "", "", "", "", "", "", "", "", "", "", name .. "_Engine" },
    }
end

-- The driver in the seat (the buggy shows it under its cage).
Def.Race_Driver = {
    class = "VehicleDriver",
    model = "models/vehicles/race_driver",
}

-- The course: the checkpoint gate with its four signal lights.
Def.Race_Gate = {
    class = "CheckpointGate",
    model = "models/vehicles/race_gate",
    signal_def = "CheckpointGate_Signal",
    trigger_box_min = Vec3(-4.4, 0, -1.5),
    trigger_box_max = Vec3(4.4, 5, 1.5),
}

-- The pick-ups by the road: a boost that burns on the car for a while, a
-- repair, a supply drop under its parachute and the artifact.
local function raceBonus(kind)
    return {
        class = "Bonus",
        model = "models/vehicles/race_bonus",
        trigger_size = 2.5,
        respawn_rate = 15,
        bonus_type = kind,
        sound = "vd/bonus/take",
        work_effect = "particles/race/bonus_work",
        touch_effect = "particles/race/bonus_touch",
    }
end
Def.Race_Bonus_Boost = raceBonus("boost")
Def.Race_Bonus_Boost.expire_time = 5
Def.Race_Bonus_Boost.attach_effect = "particles/race/boost"
Def.Race_Bonus_Repair = raceBonus("repair")

Def.Race_PhysBonus = {
    class = "PhysBonus",
    model = "models/vehicles/race_phys_bonus",
    physics = { solid_type = 2, mass = 20 },
    gps_name = "Supply drop",
    minimap_color = "255 200 60 255",
    parachute_def = "PhysBonus_Parachute",
    flare_def = "PhysBonus_Flare",
    flare_bone = "Flare",
    bonus_type = "repair",
    sound = "vd/bonus/take",
    touch_effect = "particles/race/bonus_touch",
}

Def.Race_Artifact = {
    class = "Artifact",
    model = "models/vehicles/race_artifact",
    trigger_size = 2.5,
    bonus_type = "artifact",
    work_effect = "particles/race/artifact_work",
    touch_effect = "particles/race/artifact_touch",
    work_sound = "vd/artifact/work",
    touch_sound = "vd/artifact/take",
}

Def.Race_Flag = {
    class = "GameFlag",
    model = "models/vehicles/race_flag",
    onboard_model = "models/vehicles/race_flag_onboard",
    gps_name = "Flag",
}

Def.Race_RoadTrain = {
    class = "RoadTrain",
    model = "models/vehicles/road_train",
    work_sound = "vd/roadtrain/work",
}

-- The zombies by the road: their hits and deaths in the race's effects.
Def.Zombie.hit_sound = "vd/zombie/hit"
Def.Zombie.ignite_effect = "particles/race/zombie_fire"
Def.Zombie.ignite_effect_bone = "chest"
Def.Zombie.blood_splat = { { decal = "man_blood_01", size = 1.2 }, { decal = "man_blood_02", size = 1 } }
Def.ArmedZombie.hit_sound = "vd/zombie/hit"
Def.ArmedZombie.chop_gibs = Def.Zombie.chop_gibs
Def.ArmedZombie.blood_splat = Def.Zombie.blood_splat
Def.ArmedZombie.fire_effect = "particles/race/flame"
Def.ExplosiveZombie.chop_gibs = Def.Zombie.chop_gibs
Def.ExplosiveZombie.blood_splat = Def.Zombie.blood_splat
Def.ExplosiveZombie.detonation_effect = "particles/race/detonator"
Def.Zombie_Explosion.effect = "particles/race/explosion"
