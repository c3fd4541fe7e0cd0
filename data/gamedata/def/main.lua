-- Entity definitions.
Def = Def or {}
Def.ScenePhysicsEntity = { class = "ScenePhysicsEntity" }
Def.EffectEntity = { class = "EffectEntity" }
-- The effect of the particle preview (-p).
Def.particleCom = { class = "EffectEntity" }
-- The model of the model preview (-m), played and tuned by the preview
-- commands; it queues the animation of -a.
Def.modelPreview = { class = "AnimSequencer" }

-- The chess board and the two selection markers (skins "current" and
-- "piece" of one model); no collision model: picking tests the board's own
-- grid of boxes. The board is seen through the level's zone and casts no
-- shadow (it receives the pieces'); the markers are always drawn.
Def.chess_board = { class = "AnimatedEntity", model = "models/chess/board", shadowCaster = false }
Def.chess_marker = { class = "AnimatedEntity", model = "models/chess/marker", skin = "current", always_visible = true }

-- The twelve pieces: six kinds in two colours, one model a kind with the
-- skins "white" and "black"; seen through the level's zone, casting the
-- sun's shadow.
for _, kind in ipairs({ "pawn", "knight", "bishop", "rook", "queen", "king" }) do
    for _, side in ipairs({ "white", "black" }) do
        Def["chess_" .. side .. "_" .. kind] = {
            class = "ChessPieceEntity",
            model = "models/chess/" .. kind,
            skin = side,
        }
    end
end

-- What every fighter shares: the ground blobs under its feet (the
-- skeleton's "Foot_L" and "Foot_R"), and the effects of its blows and hurts
-- (particles/*.psys).
local function FighterCommon(def)
    def.occlusion = {
        { bone_name = "Foot_L", size = 0.9, base_height = 0.3 },
        { bone_name = "Foot_R", size = 0.9, base_height = 0.3 },
    }
    def.pain_effect = "particles/hit_sparks"
    -- The weapon's trail, started and stopped by the blows' frame commands:
    -- from the blade's middle ("SlashTail_01", whose -z runs up the weapon)
    -- out to its tip.
    def.slash_tail_count = 1
    def.slash_tail_bone_00 = "SlashTail_01"
    def.slash_tail_offset_00 = Vec3(0, 0, 0.4)
    def.slash_tail_width_00 = 1.1
    def.slash_tail_length_00 = 0.25
    def.slash_tail_color_00 = "255 236 190 150"
    return def
end

-- The quick-time fighters: "Anim_<Side><Kind>", the board models with their
-- skins. A capture between two pieces that have them is fought out.
for _, kind in ipairs({ "Pawn", "Knight", "Bishop", "Rook", "Queen", "King" }) do
    for _, side in ipairs({ "White", "Black" }) do
        Def["Anim_" .. side .. kind] = FighterCommon {
            class = "ChessPieceEntity",
            model = "models/chess/" .. string.lower(kind),
            skin = string.lower(side),
            always_visible = true,
            health = 2,
            damageable = true,
        }
    end
end

-- The battle fighters: "Battle_<Side><Kind>", the board models fighting on
-- the board itself. White is group 1, black group 2 (hostile in the level).
for _, kind in ipairs({ "Pawn", "Knight", "Bishop", "Rook", "Queen", "King" }) do
    for index, side in ipairs({ "White", "Black" }) do
        Def["Battle_" .. side .. kind] = FighterCommon {
            class = "ChessBattlePiece",
            model = "models/chess/" .. string.lower(kind),
            skin = string.lower(side),
            always_visible = true,
            health = 2,
            damageable = true,
            relationship_group = index,
            physics_radius = 2,
            physics_height = 4,
            attack_prob = 0.5,
            strong_attack_prob = 0.2,
            block_prob = 0.15,
            quick_damage = 1,
            strong_damage = 2,
            impact_type = "sword",
            -- The bodies' material names the hit and block cues of a sword.
            physics = { material = "Body" },
            -- The weapon's reach round "Weapon_01" (the hand), and the spark
            -- of a blow that lands.
            melee_box0_bone = "Weapon_01",
            melee_box0_min = Vec3(-0.3, -0.3, -0.3),
            melee_box0_max = Vec3(0.3, 1.8, 0.3),
            melee_damage0 = 1,
            melee_effect0 = "particles/hit_sparks",
            rage_orb_effect = "particles/rage_orb",
            health_orb_effect = "particles/health_orb",
        }
    end
end

-- The rune runner: the player's piece, the computer pieces by chess kind,
-- the rune, the breakable and the solid wall and the four pickups. The
-- level's zone (the table under the board) holds the whole board.
Def.RrPlayer = {
    class = "RuneRunnerPiece", model = "models/chess/pawn", skin = "white",
    health = 3, damageable = true, rune_radius = 2, rune_count = 1, rune_def = "RrRune",
}
Def.RrPawn = {
    class = "RuneRunnerPiece", model = "models/chess/pawn", skin = "black",
    health = 1, damageable = true, rune_def = "",
}
for _, kind in ipairs({ "Bishop", "Knight", "Rook", "Queen", "King" }) do
    Def["Rr" .. kind] = {
        class = "RuneRunnerPiece", model = "models/chess/" .. string.lower(kind), skin = "black",
        health = 1, damageable = true, rune_def = "",
        ai_behavior = string.lower(kind),
    }
end
Def.RrRune = {
    class = "RuneRunnerBomb", model = "models/chess/rune",
    timeout = 3, explosion_duration = 1,
    explosion_effect_center = "particles/rr_explosion", explosion_effect = "particles/rr_flame",
    spawn_sound = "vd/runerunner/rune_drop", explosion_sound = "vd/runerunner/rune_explode",
}
Def.RrWall = {
    class = "RuneRunnerWall", model = "models/chess/wall", brake_model = "models/chess/wall_broken",
    damageable = true, health = 1,
}
Def.RrWallSolid = { class = "RuneRunnerWall", model = "models/chess/wall" }
for _, name in ipairs({ "RrPickupHealth", "RrPickupRunes", "RrPickupReach", "RrPickupSpeed" }) do
    Def[name] = {
        class = "AnimatedEntity", model = "models/chess/marker", skin = "piece",
        pickup_sound = "vd/runerunner/pickup",
    }
end

-- The level entities.
dofile("GameData/def/level.lua")
-- The characters.
dofile("GameData/def/actors.lua")
-- The monsters.
dofile("GameData/def/monsters.lua")
-- The vehicles.
dofile("GameData/def/vehicles.lua")
-- The sound keys the definitions above leave unset.
dofile("GameData/def/sound_keys.lua")
