-- The start-up logo slides (fading through black), drawn at build time by
-- tools/slidemaker. Any key skips them; "-skiplogos" or
-- "set cl_skipStartupLogos 1" leaves them out.
LogoSlideshow = {
    { pic = "textures/slides/logo_engine.dds", time_to_show = 2.5 },
    { pic = "textures/slides/logo_game.dds", time_to_show = 3.0 },
}
