-- Game materials: one table per surface kind; "phys" describes its physics.
Materials = {
    Default = { phys = { friction = 0.5, restitution = 0.0 } },
}
