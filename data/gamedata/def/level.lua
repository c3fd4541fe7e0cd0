-- Level entity definitions: one a class, named as the class.
Def = Def or {}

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
