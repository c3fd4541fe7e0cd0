// Texture maps kept for a number of level unloads.
#include <vector>

#include "render/texture/texture.h"

namespace vk2::rend {

void KeepTexMapFor(TexMap* map, int32_t levels)
{
    if (!map)
        return;
    if (map->life <= 0)
        ++map->refCount;  // the counter's own reference
    map->life = levels > 0 ? levels : 1;
}

void ReleaseExpiredTextures()
{
    // Releasing reorders the map list: the expired maps are gathered first.
    std::vector<TexMap*> expired;
    for (int i = 0; i < TexMapCount(); ++i) {
        TexMap* map = TexMapAt(i);
        if (map && map->life > 0 && --map->life == 0)
            expired.push_back(map);
    }
    for (TexMap* map : expired)
        ReleaseTexMap(map);
}

}  // namespace vk2::rend
