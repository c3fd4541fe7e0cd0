-- The credits, from the title's Credits (console: displayCredits): three
-- cross-fading pictures of text on a transparent ground, drawn at build
-- time by tools/slidemaker, over the clip "video/credits.ogv" that the
-- title starts with them. Any key ends them, back on the title.
LogoSlideshow = {
    { pic = "textures/slides/credits_1.dds", time_to_show = 5 },
    { pic = "textures/slides/credits_2.dds", time_to_show = 5 },
    { pic = "textures/slides/credits_3.dds", time_to_show = 5 },
}
