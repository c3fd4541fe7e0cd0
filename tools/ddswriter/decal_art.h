#pragma once
// Pictures for decals (see decal_art.cpp).

namespace ddswriter {

// "--splat" in argv[1]: writes the splat it describes and answers the exit
// status (0 written, 1 not written, 2 bad arguments); -1 for any other mode.
int WriteDecalArt(int argc, char** argv);

}  // namespace ddswriter
