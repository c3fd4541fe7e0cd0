// Pixels of textures: surface copies with conversion, reading and writing
// ARGB pixels, and export to BMP, TGA, JPEG and DDS files.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "render/device/render_device.h"
#include "render/texture/dds.h"
#include "render/texture/surface_copy.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace vk2::rend {

namespace {

using plat::GpuHandle;
using plat::kNoGpuHandle;

// Managed and system-memory surfaces pass, a default-pool one passes only when it is dynamic, and
// a render target is refused whatever its pool. WriteSurfaceArgb picks its route by this answer.
bool IsLockable(const plat::GpuResourceDesc& d) {
    return !(d.usage & plat::USAGE_RENDERTARGET) && (d.pool != plat::POOL_DEFAULT || (d.usage & plat::USAGE_DYNAMIC));
}

// Encodes argb into the surface's own format. The vector must hold desc.width * desc.height pixels
// in tight rows, since no size is checked here. Lockable surfaces are written directly, render
// targets through a temporary texture, and anything else returns GPUERR_INVALIDCALL.
uint32_t WriteSurfaceArgb(GpuHandle surface, const plat::GpuResourceDesc& desc, const std::vector<uint32_t>& argb) {
    plat::GpuDevice* d = GetDevice();
    if (!CanEncodeFormat(desc.format)) return plat::GPUERR_NOTAVAILABLE;
    if (IsLockable(desc)) {
        plat::GpuLockedRect lr;
        // Discard belongs to dynamic resources. IsLockable has already ensured that a default-pool
        // surface reaching this line is dynamic; the other pools lock with no flags.
        uint32_t flags = desc.pool == plat::POOL_DEFAULT ? plat::LOCK_DISCARD : 0u;
        uint32_t r = d->LockRect(surface, 0, 0, nullptr, flags, &lr);
        if (r != plat::GPU_OK) return r;
        EncodeFromArgb(desc.format, argb.data(), desc.width, desc.height, static_cast<uint8_t*>(lr.bits),
                       uint32_t(lr.pitch));
        return d->UnlockRect(surface, 0, 0);
    }
    if (!(desc.usage & plat::USAGE_RENDERTARGET)) return plat::GPUERR_INVALIDCALL;
    // A render target takes the pixels through a managed copy.
    GpuHandle temp = kNoGpuHandle, tempSurface = kNoGpuHandle;
    uint32_t r = d->CreateTexture(desc.width, desc.height, 1, 0, desc.format, plat::POOL_MANAGED, &temp);
    if (r != plat::GPU_OK) return r;
    r = d->GetSurfaceLevel(temp, 0, 0, &tempSurface);
    if (r == plat::GPU_OK) {
        plat::GpuResourceDesc td;
        d->GetDesc(tempSurface, &td);
        // The call recurses once at most: the temporary is managed and has no render target usage,
        // so IsLockable accepts it and the inner call takes the lock route.
        r = WriteSurfaceArgb(tempSurface, td, argb);
        if (r == plat::GPU_OK) r = d->StretchRect(tempSurface, nullptr, surface, nullptr, 0);
        d->Release(tempSurface);
    }
    d->Release(temp);
    return r;
}

// Appends the low bytes of x, lowest first, whatever the byte order of the host. The value 320
// (0x0140) in two bytes becomes 0x40, 0x01; bits above the requested bytes are dropped.
void PutLe(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// Builds an 18-byte header followed by uncompressed 32-bit pixels. Image type 2 means true colour
// without a palette. The sizes take two bytes each, so neither side can exceed 65535. The rows
// keep the order of px, as the descriptor byte announces.
std::vector<uint8_t> EncodeTga(const std::vector<uint32_t>& px, uint32_t w, uint32_t h) {
    std::vector<uint8_t> v = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLe(v, w, 2);
    PutLe(v, h, 2);
    v.push_back(32);
    v.push_back(0x28);  // 8 alpha bits, rows from the top
    for (uint32_t p : px) PutLe(v, p, 4);  // B, G, R, A
    return v;
}

std::vector<uint8_t> EncodeBmp(const std::vector<uint32_t>& px, uint32_t w, uint32_t h) {
    // The file header takes 14 bytes and the version 4 information header 108, so pixels start at
    // byte 122. A 2x2 image has 16 data bytes and a file size of 138. Rows need no padding,
    // because four-byte pixels already end on the four-byte boundary the format asks for.
    const uint32_t headerBytes = 14 + 108, dataBytes = w * h * 4;
    std::vector<uint8_t> v = {'B', 'M'};
    PutLe(v, headerBytes + dataBytes, 4);
    PutLe(v, 0, 4);
    PutLe(v, headerBytes, 4);
    PutLe(v, 108, 4);  // version 4 header: masks with alpha
    PutLe(v, w, 4);
    PutLe(v, h, 4);  // rows from the bottom
    PutLe(v, 1, 2);
    PutLe(v, 32, 2);
    PutLe(v, 3, 4);  // bit fields
    PutLe(v, dataBytes, 4);
    // Resolution in pixels per metre, about 72 dots per inch, across and down.
    PutLe(v, 2835, 4);
    PutLe(v, 2835, 4);
    PutLe(v, 0, 4);
    PutLe(v, 0, 4);
    PutLe(v, 0x00FF0000, 4);
    PutLe(v, 0x0000FF00, 4);
    PutLe(v, 0x000000FF, 4);
    PutLe(v, 0xFF000000u, 4);
    PutLe(v, 0x73524742, 4);  // "sRGB"
    // The remaining 48 bytes are the colour endpoints and gammas, which readers ignore for the
    // sRGB colour space. They must still be present to bring the header to the 108 bytes declared
    // above.
    v.resize(v.size() + 48, 0);
    // A positive height in the header promises the bottom row first, so y runs from h - 1 down to
    // 0. Testing before the decrement ends the unsigned loop after row 0 instead of wrapping
    // round.
    for (uint32_t y = h; y-- > 0;)
        for (uint32_t x = 0; x < w; ++x) PutLe(v, px[size_t(y) * w + x], 4);
    return v;
}

void AppendBytes(std::vector<uint8_t>* out, const void* data, int size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// Drops alpha and encodes at quality 95. px must hold exactly w * h pixels, because the loop runs
// over px while rgb is sized from w and h. If the encoder writes nothing the result stays empty,
// which ExportTexMap takes as a failure.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint32_t>& px, uint32_t w, uint32_t h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3), out;
    for (size_t i = 0; i < px.size(); ++i) {
        rgb[3 * i] = uint8_t(px[i] >> 16);
        rgb[3 * i + 1] = uint8_t(px[i] >> 8);
        rgb[3 * i + 2] = uint8_t(px[i]);
    }
    // The encoder delivers its output in several pieces, so the callback appends to the vector
    // instead of assigning it.
    stbi_write_jpg_to_func([](void* ctx, void* data, int size) { AppendBytes(static_cast<std::vector<uint8_t>*>(ctx), data, size); },
                           &out, int(w), int(h), 3, rgb.data(), 95);
    return out;
}

// The pixels of one face and level of a map's texture.
bool ReadMapLevel(const TexMap* map, uint32_t face, uint32_t level, std::vector<uint32_t>* px, uint32_t* w,
                  uint32_t* h) {
    // Maps that are not cubes come through here too, with face 0. The surface is a reference owned
    // by this function and is released whether or not the read succeeds.
    GpuHandle s = GetTexMapCubeSurface(map, face, level);
    if (!s) return false;
    uint32_t r = ReadSurfaceArgb(s, px, w, h);
    GetDevice()->Release(s);
    return r == plat::GPU_OK;
}

// True only when every byte was written and the flush succeeded. The handle is closed on both
// outcomes.
bool WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
    FileHandle fh;
    FileServer::OpenFile(path, fh, kStreamWrite);
    if (!fh.IsOpen()) return false;
    bool ok = fh.Write(bytes.data(), uint32_t(bytes.size())) == bytes.size() && fh.Flush();
    fh.Close();
    return ok;
}

}  // namespace

// Decodes a surface into tightly packed ARGB rows. The three outputs are changed only on success,
// so a caller must look at the result before using them.
uint32_t ReadSurfaceArgb(GpuHandle surface, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height) {
    plat::GpuDevice* d = GetDevice();
    if (!d) return plat::GPUERR_INVALIDCALL;
    plat::GpuResourceDesc desc;
    uint32_t r = d->GetDesc(surface, &desc);
    if (r != plat::GPU_OK) return r;
    // Checked before anything is created, so this return has nothing to release.
    if (!CanDecodeFormat(desc.format)) return plat::GPUERR_NOTAVAILABLE;
    GpuHandle readable = surface, copy = kNoGpuHandle;
    // A render target is first copied to system memory and read there. GetRenderTargetData needs a
    // destination of the same size and format, hence the values taken from desc.
    if (desc.usage & plat::USAGE_RENDERTARGET) {
        r = d->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format, plat::POOL_SYSTEMMEM, &copy);
        if (r != plat::GPU_OK) return r;
        r = d->GetRenderTargetData(surface, copy);
        if (r != plat::GPU_OK) {
            d->Release(copy);
            return r;
        }
        readable = copy;
    }
    plat::GpuLockedRect lr;
    r = d->LockRect(readable, 0, 0, nullptr, plat::LOCK_READONLY, &lr);
    if (r == plat::GPU_OK) {
        // The result has exactly desc.width pixels per row; the padding that the surface's pitch
        // may add is left behind in the decoding.
        pixels->assign(size_t(desc.width) * desc.height, 0);
        DecodeToArgb(desc.format, static_cast<const uint8_t*>(lr.bits), uint32_t(lr.pitch), desc.width, desc.height,
                     pixels->data());
        d->UnlockRect(readable, 0, 0);
        *width = desc.width;
        *height = desc.height;
    }
    if (copy) d->Release(copy);
    return r;
}

// Copies between surfaces of different formats and sizes by going through ARGB: decode the source,
// scale if the sizes differ, encode for the destination. Both formats must therefore be supported,
// the source by CanDecodeFormat and the destination by CanEncodeFormat. The caller keeps both
// surfaces.
uint32_t LoadSurfaceFromSurface(GpuHandle dest, GpuHandle source, bool) {
    plat::GpuDevice* d = GetDevice();
    if (!d) return plat::GPUERR_INVALIDCALL;
    plat::GpuResourceDesc dd;
    uint32_t r = d->GetDesc(dest, &dd);
    if (r != plat::GPU_OK) return r;
    std::vector<uint32_t> px;
    uint32_t sw = 0, sh = 0;
    r = ReadSurfaceArgb(source, &px, &sw, &sh);
    if (r != plat::GPU_OK) return r;
    if (sw != dd.width || sh != dd.height) {
        std::vector<uint32_t> scaled(size_t(dd.width) * dd.height);
        BoxFilterArgb(px.data(), sw, sh, scaled.data(), dd.width, dd.height);
        px.swap(scaled);
    }
    return WriteSurfaceArgb(dest, dd, px);
}

// Reads level 0 scaled to the requested size; a 256x256 map asked for at 64x64 is box filtered
// down. destination must have room for width * height pixels. Note the parameter order: height
// comes before width here, while WriteTexturePixels takes width first.
bool ReadTexturePixels(uint32_t* destination, uint32_t height, const Texture* handle, uint32_t width) {
    plat::GpuDevice* d = GetDevice();
    const TexMap* map = handle ? handle->texMap : nullptr;
    GpuHandle surface = GetTexMapSurface(map, 0);
    if (!d || !surface) {
        VK2_ERROR("Cannot get surface level");
        return false;
    }
    GpuHandle temp = kNoGpuHandle, surface2 = kNoGpuHandle;
    bool ok = false;
    // The temporary has the requested size and plain ARGB format, so LoadSurfaceFromSurface does
    // both the scaling and the format conversion.
    if (d->CreateTexture(width, height, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_SYSTEMMEM, &temp) != plat::GPU_OK) {
        VK2_ERROR("Cannot create temp texture");
    } else if (d->GetSurfaceLevel(temp, 0, 0, &surface2) != plat::GPU_OK) {
        VK2_ERROR("Cannot get surface2");
    } else if (LoadSurfaceFromSurface(surface2, surface, true) != plat::GPU_OK) {
        VK2_ERROR("Cannot get out texture");
    } else {
        plat::GpuLockedRect lr;
        if (d->LockRect(surface2, 0, 0, nullptr, plat::LOCK_READONLY, &lr) != plat::GPU_OK) {
            VK2_ERROR("cannot lock surf");
        } else {
            // Row by row, because the locked pitch may be larger than width * 4 while the
            // destination is packed.
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(destination + size_t(y) * width, static_cast<uint8_t*>(lr.bits) + size_t(y) * uint32_t(lr.pitch),
                            size_t(width) * 4);
            d->UnlockRect(surface2, 0, 0);
            ok = true;
        }
    }
    // Every path after the first check ends here, so each handle is tested: a failed step leaves
    // the later ones at none.
    if (surface2) d->Release(surface2);
    if (temp) d->Release(temp);
    d->Release(surface);
    return ok;
}

// Writes into level 0 from the top left corner, clipping instead of scaling. With a source 300
// wide and a map 256 wide, 256 pixels of each row are used and the next row still starts 300
// pixels on. Only the uncompressed 16- and 32-bit formats listed below are accepted; others return
// false.
bool WriteTexturePixels(const uint32_t* source, uint32_t width, const Texture* handle, uint32_t height) {
    plat::GpuDevice* d = GetDevice();
    const TexMap* map = handle ? handle->texMap : nullptr;
    if (!d || !map || !map->texture || !source) return false;
    SyncDeviceForThisThread();
    uint32_t w = std::min(width, map->desc.width), h = std::min(height, map->desc.height);
    // Discard gives up the old contents of a default-pool texture, so pixels outside a smaller
    // source cannot be relied on to keep their values.
    uint32_t flags = plat::LOCK_NOSYSLOCK | (map->pool == plat::POOL_DEFAULT ? uint32_t(plat::LOCK_DISCARD) : 0u);
    plat::GpuLockedRect lr;
    if (d->LockRect(map->texture, 0, 0, nullptr, flags, &lr) != plat::GPU_OK) {
        VK2_ERROR("cannot lock texture surface");
        return false;
    }
    using namespace plat;
    bool ok = false;
    switch (map->desc.format) {
        case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_R5G6B5: case FMT_X1R5G5B5: case FMT_A1R5G5B5:
        case FMT_A4R4G4B4: case FMT_X4R4G4B4:
            // Each row is encoded as an image one pixel high. EncodeFromArgb takes no source
            // stride, so a single call would misplace the rows whenever w is smaller than width.
            for (uint32_t y = 0; y < h; ++y)
                EncodeFromArgb(map->desc.format, source + size_t(y) * width, w, 1,
                               static_cast<uint8_t*>(lr.bits) + size_t(y) * uint32_t(lr.pitch), uint32_t(lr.pitch));
            ok = true;
            break;
        default: break;
    }
    d->UnlockRect(map->texture, 0, 0);
    return ok;
}

// Writes a map to disk, creating the directory if needed. DDS keeps all mip levels and cube faces,
// or all slices of a volume; the other types hold one image, from level 0 of face 0 or slice 0.
bool ExportTexMap(const TexMap* map, const char* path, uint32_t fileType) {
    plat::GpuDevice* d = GetDevice();
    if (!d || !map || !path) return false;
    uint32_t k = map->kind;
    bool always = k == kTexMapDynamic2D || k == kTexMapRenderTarget || k == kTexMapDynamicCube ||
                  k == kTexMapCubeRenderTarget || k == kTexMapDynamicVolume;
    // Outside the kinds listed above, a map in the default pool is refused. Like the argument
    // check before it, this return leaves DeviceLastResult as it was and logs nothing.
    if (!always && map->pool == plat::POOL_DEFAULT) return false;
    PathString dir = PathGetDirectory(PathString(path));
    if (!dir.IsEmpty()) FileServer::CreateDirectoryTree(dir.CStr());
    std::vector<uint8_t> file;
    bool ok = map->texture != kNoGpuHandle;
    if (ok && IsVolumeKind(k)) {
        // Level 0 of the volume, as A8R8G8B8 slices.
        GpuHandle volume = GetTexMapVolumeLevel(map);
        plat::GpuLockedBox box;
        ok = volume && map->desc.format == plat::FMT_A8R8G8B8 &&
             d->LockBox(volume, 0, plat::LOCK_READONLY, &box) == plat::GPU_OK;
        if (ok) {
            uint32_t w = map->desc.width, h = map->desc.height, depth = map->desc.depth;
            std::vector<uint32_t> px(size_t(w) * h * depth);
            // The slices are packed one after another, without the row and slice padding of the
            // locked box. For a 4x4 slice, row 2 of slice 1 starts at pixel (1 * 4 + 2) * 4 = 24.
            for (uint32_t z = 0; z < depth; ++z)
                for (uint32_t y = 0; y < h; ++y)
                    std::memcpy(&px[(size_t(z) * h + y) * w],
                                static_cast<uint8_t*>(box.bits) + size_t(z) * uint32_t(box.slicePitch) +
                                    size_t(y) * uint32_t(box.rowPitch),
                                size_t(w) * 4);
            d->UnlockBox(volume, 0);
            if (fileType == kExportDds) {
                file = BuildDdsHeader(plat::FMT_A8R8G8B8, w, h, depth, 1, false);
                AppendBytes(&file, px.data(), int(px.size() * 4));
            } else {
                // Shrinking keeps the first w * h pixels, which are slice 0.
                px.resize(size_t(w) * h);
                file = fileType == kExportTga ? EncodeTga(px, w, h) : fileType == kExportJpeg ? EncodeJpeg(px, w, h)
                                                                                                : EncodeBmp(px, w, h);
            }
        }
        if (volume) d->Release(volume);
    } else if (ok && (k <= kTexMapRenderTarget || IsCubeKind(k))) {
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        if (fileType == kExportDds) {
            uint32_t faces = IsCubeKind(k) ? 6 : 1, levels = GetTexMapLevels(map);
            file = BuildDdsHeader(plat::FMT_A8R8G8B8, map->desc.width, map->desc.height, 1, levels, faces == 6);
            // DDS stores a cube face by face, each with its whole mip chain, so the level loop
            // must be the inner one. The pixels are written as A8R8G8B8 whatever the map's own
            // format, matching the header built above.
            for (uint32_t f = 0; f < faces && ok; ++f)
                for (uint32_t l = 0; l < levels && ok; ++l)
                    if ((ok = ReadMapLevel(map, f, l, &px, &w, &h))) AppendBytes(&file, px.data(), int(px.size() * 4));
        } else if ((ok = ReadMapLevel(map, 0, 0, &px, &w, &h))) {
            // Any type that is not DDS, TGA or JPEG ends up as BMP.
            file = fileType == kExportTga ? EncodeTga(px, w, h) : fileType == kExportJpeg ? EncodeJpeg(px, w, h)
                                                                                            : EncodeBmp(px, w, h);
        }
    } else {
        ok = false;
    }
    // An encoder that produced no bytes counts as a failure, and no file is opened for it.
    ok = ok && !file.empty() && WriteFile(path, file);
    DeviceLastResult() = ok ? plat::GPU_OK : plat::GPUERR_INVALIDCALL;
    if (!ok) {
        VK2_ERROR("Cannot export texture '%s' to file '%s'", map->name.CStr(), path);
        return false;
    }
    // Reached only after a complete write, so the file server is not told of a file that failed.
    FileServer::AddDiskFile(path);
    return true;
}

}  // namespace vk2::rend
