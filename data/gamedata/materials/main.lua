-- Game materials: one table per surface kind; "phys" describes its physics.
-- Grass, Rock and Sand are the landscape surfaces' materials.
Materials = {
    -- common_bullet: what a bullet's impact plays (sparks, a scorch mark);
    -- sword: a melee blow's cues; plasma: a disrupter bolt's impact.
    Default = {
        phys = { friction = 0.5, restitution = 0.0 },
        common_bullet = { particle_effect = "particles/hit_sparks", decal = "decal1" },
        sword = { hit_sound = "vd/battle/hit", block_sound = "vd/battle/block" },
        plasma = { particle_effect = "particles/hit_sparks" },
        ["vehicle hit effect"] = "particles/hit_sparks",
        vehicle_hit = { decal = "decal1" },
    },
    Grass = { phys = { friction = 0.7, restitution = 0.0 } },
    Rock = { phys = { friction = 0.6, restitution = 0.1 } },
    Sand = { phys = { friction = 0.8, restitution = 0.0 } },
    -- Water clip volumes' surface.
    Water = { phys = { friction = 0.1, restitution = 0.0 } },
    -- Torn bodies: the gibs' material.
    Flesh = { phys = { friction = 0.8, restitution = 0.1 } },
    -- The battle fighters' bodies: per impact type the cues of a blow that
    -- lands and of one that is blocked.
    Body = {
        phys = { friction = 0.5, restitution = 0.0 },
        sword = { hit_sound = "vd/battle/hit", block_sound = "vd/battle/block" },
    },
    -- The racing grounds: mud (a vehicle driving through it gets muddy) and
    -- dust; each with its tyre tracks and the effect a scraping vehicle
    -- throws. A level that ships the vehicle sounds gives its materials a
    -- "collision_sound" and "vehicle_collision_sound" ("vd/vehicle/hit").
    Mud = {
        phys = { friction = 0.6, restitution = 0.0 },
        muddy_color = Vec3(92, 70, 48),
        skidmark = "skidmark_mud",
        blood_skidmark = "skidmark_blood",
        ["vehicle hit effect"] = "particles/hit_sparks",
        vehicle_hit = { decal = "decal1" },
    },
    Dust = {
        phys = { friction = 0.7, restitution = 0.0 },
        dust_color = Vec3(196, 178, 140),
        skidmark = "skidmark_dust",
        blood_skidmark = "skidmark_blood",
        ["vehicle hit effect"] = "particles/hit_sparks",
        vehicle_hit = { decal = "decal1" },
    },
    -- Barriers along a track: a hard wall that vehicles scrape and dent on.
    Barrier = {
        phys = { friction = 0.5, restitution = 0.1 },
        ["vehicle hit effect"] = "particles/hit_sparks",
        vehicle_hit = { decal = "decal1" },
    },
}
