-- Game materials: one table per surface kind; "phys" describes its physics.
-- Grass, Rock and Sand are the landscape surfaces' materials.

-- What a racing car finds on a surface: t.dust_color or t.muddy_color
-- (0..255) dirties a car driving over it, t.drench wets it; t.skid names
-- its tyre tracks (a decal), t.skid_sound the sound while a tyre skids,
-- t.crash_sound the sound of a car running into it; t.vehicle_fx what a
-- scraping car throws up.
function RaceSurface(m, t)
    m.dust_color = t.dust_color
    m.muddy_color = t.muddy_color
    m.drench = t.drench
    if t.skid then
        m.skidmark = t.skid
        m.blood_skidmark = "skidmark_blood"
    end
    m.skidding_sound = t.skid_sound
    m.vehicle_collision_sound = t.crash_sound
    if t.vehicle_fx then m["vehicle hit effect"] = t.vehicle_fx end
    m.vehicle_hit = m.vehicle_hit or { decal = "decal1" }
    m["vehicle hit effect"] = m["vehicle hit effect"] or "particles/hit_sparks"
    return m
end

-- A surface of the action game: its physics and, per impact kind, what a
-- hit plays. t.bullet is the bullet's particle effect, t.hole its decal,
-- t.step the surface's name in its sounds ("vd/impacts/<step>" for hits,
-- "vd/steps/<step>" for footsteps), t.violent marks the particles hidden
-- under low violence; t.sword_fx a blade's hit (the bullet's by default),
-- t.step_fx a footstep's puff. The impact kinds: "common_bullet" (rifles,
-- turrets, sentries), "plasma" (the bolts), "sword" (blades and claws) and
-- "explosion" (blasts: the mark left on the ground).
local function Surface(t)
    local m = { phys = t.phys }
    local hit = "vd/impacts/" .. t.step
    m.common_bullet = { particle_effect = t.bullet, violence = t.violent, sound = hit, decal = t.hole,
                        decal_size = 0.12 }
    m.plasma = { particle_effect = "particles/arena/impact_plasma", decal = "scorch_small", decal_size = 0.6 }
    m.sword = { particle_effect = t.sword_fx or t.bullet, violence = t.violent, sound = hit, hit_sound = hit }
    m.explosion = { decal = "scorch", decal_size = 3 }
    -- The heavy bolts burst where they strike.
    m.annihilator = { particle_effect = "particles/arena/explosion_annihilator", decal = "scorch", decal_size = 1.2 }
    m.colossus = { particle_effect = "particles/arena/explosion_colossus", decal = "scorch", decal_size = 2 }
    m["footstep_snd_<none>"] = "vd/steps/" .. t.step
    m["footstep_fx_<none>"] = t.step_fx
    -- A car that scrapes or runs into it.
    m["vehicle hit effect"] = t.vehicle_fx or "particles/hit_sparks"
    m.vehicle_hit = { decal = "decal1" }
    RaceSurface(m, t)
    return m
end

Materials = {
    -- common_bullet: what a bullet's impact plays (sparks, a scorch mark);
    -- sword: a melee blow's cues; plasma: a disrupter bolt's impact.
    Default = {
        phys = { friction = 0.5, restitution = 0.0 },
        common_bullet = { particle_effect = "particles/hit_sparks", decal = "decal1" },
        sword = { hit_sound = "vd/battle/hit", block_sound = "vd/battle/block" },
        plasma = { particle_effect = "particles/hit_sparks" },
        explosion = { decal = "decal1", decal_size = 3 },
        annihilator = { particle_effect = "particles/arena/explosion_annihilator", decal = "scorch", decal_size = 1.2 },
        colossus = { particle_effect = "particles/arena/explosion_colossus", decal = "scorch", decal_size = 2 },
        ["vehicle hit effect"] = "particles/hit_sparks",
        vehicle_hit = { decal = "decal1" },
    },
    Grass = Surface {
        phys = { friction = 0.7, restitution = 0.0 },
        bullet = "particles/arena/impact_grass", hole = "bullet_hole_dirt", step = "grass",
        step_fx = "particles/arena/step_dust",
        skid = "race_skid_grass",
        skid_sound = "vd/vehicle/skid_grass", crash_sound = "vd/vehicle/crash_grass",
        vehicle_fx = "particles/race/dust",
    },
    Rock = Surface {
        phys = { friction = 0.6, restitution = 0.1 },
        bullet = "particles/arena/impact_concrete", hole = "bullet_hole", step = "concrete",
    },
    Sand = Surface {
        phys = { friction = 0.8, restitution = 0.0 },
        bullet = "particles/arena/impact_dirt", hole = "bullet_hole_dirt", step = "dirt",
        step_fx = "particles/arena/step_dust",
    },
    -- Water clip volumes' surface.
    Water = RaceSurface({ phys = { friction = 0.1, restitution = 0.0 } },
                        { drench = true, vehicle_fx = "particles/race/water_splash" }),
    -- Living and torn bodies (the monsters', the player's and the gibs'
    -- material): blood instead of sparks, blood on the ground under them.
    Flesh = Surface {
        phys = { friction = 0.8, restitution = 0.1 },
        bullet = "particles/arena/blood", hole = "blood_small", step = "flesh", violent = true,
        sword_fx = "particles/arena/blood", vehicle_fx = "particles/arena/blood",
    },
    -- The arena's surfaces: the rooms' concrete, the metal of doors, lifts
    -- and machines, the crates' wood, the yard's dirt.
    Concrete = Surface {
        phys = { friction = 0.6, restitution = 0.05 },
        bullet = "particles/arena/impact_concrete", hole = "bullet_hole", step = "concrete",
        skid = "race_skid_asphalt",
        skid_sound = "vd/vehicle/skid_concrete", crash_sound = "vd/vehicle/crash_concrete",
    },
    Metal = Surface {
        phys = { friction = 0.4, restitution = 0.2 },
        bullet = "particles/arena/impact_metal", hole = "bullet_hole_metal", step = "metal",
        sword_fx = "particles/arena/sparks",
        skid_sound = "vd/vehicle/skid_metal", crash_sound = "vd/vehicle/crash_metal",
    },
    Wood = Surface {
        phys = { friction = 0.6, restitution = 0.1 },
        bullet = "particles/arena/impact_wood", hole = "bullet_hole_wood", step = "wood",
    },
    Dirt = Surface {
        phys = { friction = 0.75, restitution = 0.0 },
        bullet = "particles/arena/impact_dirt", hole = "bullet_hole_dirt", step = "dirt",
        step_fx = "particles/arena/step_dust",
        dust_color = Vec3(150, 122, 88), skid = "race_skid_dirt",
        skid_sound = "vd/vehicle/skid_dirt", crash_sound = "vd/vehicle/crash_dirt",
        vehicle_fx = "particles/race/dust",
    },
    -- The race's road.
    Asphalt = Surface {
        phys = { friction = 0.9, restitution = 0.0 },
        bullet = "particles/arena/impact_concrete", hole = "bullet_hole", step = "concrete",
        skid = "race_skid_asphalt",
        skid_sound = "vd/vehicle/skid_asphalt", crash_sound = "vd/vehicle/crash_asphalt",
    },
    -- The battle fighters' bodies: per impact type the cues of a blow that
    -- lands and of one that is blocked.
    Body = {
        phys = { friction = 0.5, restitution = 0.0 },
        sword = { hit_sound = "vd/battle/hit", block_sound = "vd/battle/block" },
    },
    -- The racing grounds: mud (a vehicle driving through it gets muddy) and
    -- dust; each with its tyre tracks, its skid and crash sounds and the
    -- effect a scraping vehicle throws.
    Mud = RaceSurface({ phys = { friction = 0.6, restitution = 0.0 } },
                      { muddy_color = Vec3(92, 70, 48), skid = "race_skid_mud",
                        skid_sound = "vd/vehicle/skid_mud", crash_sound = "vd/vehicle/crash_mud",
                        vehicle_fx = "particles/race/mud" }),
    Dust = RaceSurface({ phys = { friction = 0.7, restitution = 0.0 } },
                       { dust_color = Vec3(196, 178, 140), skid = "race_skid_dirt",
                         skid_sound = "vd/vehicle/skid_dirt", crash_sound = "vd/vehicle/crash_dirt",
                         vehicle_fx = "particles/race/dust" }),
    -- Barriers along a track: a hard wall that vehicles scrape and dent on.
    Barrier = {
        phys = { friction = 0.5, restitution = 0.1 },
        ["vehicle hit effect"] = "particles/hit_sparks",
        vehicle_hit = { decal = "decal1" },
    },
}

-- A surface without its own answer to one of the action game's impacts
-- (water, the fighters' bodies, the racing grounds) takes the default one,
-- so that no shot or bolt finds a surface that cannot answer it.
for _, m in pairs(Materials) do
    for _, kind in ipairs({ "common_bullet", "plasma", "sword", "explosion", "annihilator", "colossus" }) do
        if m[kind] == nil then m[kind] = Materials.Default[kind] end
    end
end
