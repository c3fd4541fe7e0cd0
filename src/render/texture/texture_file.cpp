/*
 * Fills texture maps with device textures: read from DDS files, created empty by type number, or
 * recreated after a device reset, with copies between surfaces and a memory estimate beside them.
 * A file load parses the header, creates a managed texture, then decodes, reads at once or streams
 * its levels. A streamed load is shared between the map's streaming pointer and a heap job
 * pointing back at the map; whichever side ends first must clear the other's pointer. Default-pool
 * maps are released before a reset and rebuilt afterwards from the description, kind and mip flags
 * still held in the map.
 */
#include "render/texture/texture_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/texture/dds.h"
#include "render/texture/surface_copy.h"
#include "render/texture/texture.h"

namespace vk2::rend {

// The reads of one streamed load. It holds a reference on the device
// texture, so the locked levels stay valid until the last completion ran
// even when the map lets go of the texture first.
struct StreamedLoad {
    // Counted separately from the map's own reference; FinishStreamedLoad gives it back.
    plat::GpuHandle texture = plat::kNoGpuHandle;
    // Accepted asynchronous reads whose completion has not run yet; levels read at once are not
    // counted.
    uint32_t pending = 0;
    TexMap* map = nullptr;  // none once the map let go
    // Keeps the job alive when early completions leave nothing pending while the loading loop
    // still uses it.
    bool queueing = true;   // levels are still being queued
};

namespace {

using plat::GpuHandle;
using plat::kNoGpuHandle;

// Clearing the lowest set bit of a power of two leaves nothing: 64 & 63 is 0, but 96 & 95 is 64.
// Zero is rejected by the first test.
bool IsPow2(uint32_t v) { return v && !(v & (v - 1)); }

// Called after each completion and once when queueing ends; only the call that finds both
// conditions met frees the job. Callers must not touch the job afterwards.
void FinishStreamedLoad(StreamedLoad* job) {
    if (job->pending || job->queueing) return;
    // The map must forget the job before it is deleted, or a later release of the map would write
    // into freed memory.
    if (job->map) job->map->streaming = nullptr;
    if (plat::GpuDevice* d = GetDevice()) d->Release(job->texture);
    delete job;
}

// Ends one level, whether its read was asynchronous or done at once. The unlock comes first, so
// the level of detail moves to this level only after its memory has been handed back to the
// device.
void CompleteLevel(StreamedLoad* job, uint32_t face, uint32_t level) {
    if (plat::GpuDevice* d = GetDevice()) {
        d->UnlockRect(job->texture, face, level);
        // A map that was released or given another texture no longer cares about this one; the
        // level is still unlocked, but its detail setting is left alone.
        if (job->map && job->map->texture == job->texture) d->SetLOD(job->texture, level);
    }
}

// Completion callback of ReadAsync. The value packs the face above the low eight bits and the
// level within them: face 2, level 3 arrives as 515, and 515 >> 8 is 2 while 515 & 0xFF is 3.
void OnLevelRead(void* context, intptr_t value) {
    auto* job = static_cast<StreamedLoad*>(context);
    CompleteLevel(job, uint32_t(value >> 8), uint32_t(value & 0xFF));
    --job->pending;
    FinishStreamedLoad(job);
}

// Reads one level into locked memory, row by row when the pitches differ.
bool ReadLevelInto(Stream* s, const DdsLevel& lv, const plat::GpuLockedRect& lr) {
    // A size equal to the pitch means a single row, so the device's row spacing does not matter
    // and one direct read is enough.
    if (uint32_t(lr.pitch) == lv.pitch || lv.size == lv.pitch) return s->ReadAt(lr.bits, lv.offset, lv.size) == lv.size;
    std::vector<uint8_t> temp(lv.size);
    if (s->ReadAt(temp.data(), lv.offset, lv.size) != lv.size) return false;
    // Rows are counted in units of the file's pitch: 4096 bytes at a pitch of 256 make 16 rows.
    uint32_t rows = lv.size / lv.pitch;
    // Copying the smaller of the two pitches keeps each row inside both buffers; a negative device
    // pitch turns into 0 and copies nothing.
    uint32_t copy = std::min<uint32_t>(lv.pitch, uint32_t(std::max(lr.pitch, 0)));
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t(r) * uint32_t(lr.pitch), temp.data() + size_t(r) * lv.pitch,
                    copy);
    return true;
}

// In Direct3D 9 terms, the first flag avoids holding a system-wide lock while a level is locked.
// That matters for streaming, where levels stay locked until their reads complete.
const uint32_t kLockFlags = plat::LOCK_NOSYSLOCK | plat::LOCK_NO_DIRTY_UPDATE;

// Reads every level of the file decoded into a texture of an uncompressed format.
bool ReadConverted(plat::GpuDevice* d, Stream* s, const DdsInfo& info, GpuHandle tex, uint32_t format) {
    // Each level goes from file bytes to 32-bit ARGB and from there into the target format. The
    // lock is taken only after reading and decoding succeed, so a failure leaves no level locked
    // and the caller can simply release the texture.
    for (uint32_t f = 0; f < (info.cube ? 6u : 1u); ++f) {
        for (uint32_t l = 0; l < info.levels; ++l) {
            const DdsLevel& lv = info.level[f][l];
            std::vector<uint8_t> bytes(lv.size);
            if (s->ReadAt(bytes.data(), lv.offset, lv.size) != lv.size) return false;
            std::vector<uint32_t> argb(size_t(lv.width) * lv.height);
            if (!DecodeToArgb(info.format, bytes.data(), lv.pitch, lv.width, lv.height, argb.data())) return false;
            plat::GpuLockedRect lr;
            if (d->LockRect(tex, f, l, nullptr, kLockFlags, &lr) != plat::GPU_OK) return false;
            EncodeFromArgb(format, argb.data(), lv.width, lv.height, static_cast<uint8_t*>(lr.bits), uint32_t(lr.pitch));
            d->UnlockRect(tex, f, l);
        }
    }
    return true;
}

// Whether every texel of the file's level 0 (face 0) has full alpha: by the
// format, or for a 32-bit picture of at most 64 KB by its texels; a larger
// or compressed one is taken as not.
bool DdsLevelZeroOpaque(Stream* s, const DdsInfo& info) {
    // The answer covers one face only, so a cube is reported as not opaque whatever its format.
    if (info.cube) return false;
    if (info.format == plat::FMT_X8R8G8B8 || info.format == plat::FMT_R8G8B8 || info.format == plat::FMT_R5G6B5)
        return true;
    const DdsLevel& lv = info.level[0][0];
    // The limit admits a 128 x 128 picture, exactly 65536 bytes, but not 256 x 128. The pitch must
    // hold a full row of four-byte texels, or the scan below would run into the next row.
    if (info.format != plat::FMT_A8R8G8B8 || lv.size == 0 || lv.size > 65536 || lv.pitch < lv.width * 4u) return false;
    std::vector<uint8_t> bytes(lv.size);
    if (s->ReadAt(bytes.data(), lv.offset, lv.size) != lv.size) return false;
    for (uint32_t y = 0; y < lv.height; ++y) {
        // Guards the buffer when the level's size is smaller than its height and pitch imply; such
        // a picture counts as not opaque.
        if (size_t(y) * lv.pitch + size_t(lv.width) * 4u > bytes.size()) return false;
        const uint8_t* row = bytes.data() + size_t(y) * lv.pitch;
        // Alpha is the fourth byte of a little-endian A8R8G8B8 texel, and a single value below 255
        // settles the answer.
        for (uint32_t x = 0; x < lv.width; ++x)
            if (row[x * 4u + 3u] != 0xFFu) return false;
    }
    return true;
}

// Each text is a format string taking the file name as its one argument, so a new text must keep
// exactly one %s. The default logs the bare name.
const char* DdsStatusText(DdsStatus s) {
    switch (s) {
        case DdsStatus::kNotDds: return "File '%s' not a properly DDS file";
        case DdsStatus::kUnknownFormat: return "Unknown DDS format of file '%s'";
        case DdsStatus::kUnsupportedType: return "Unsupported type of texture '%s'";
        case DdsStatus::kBadCube: return "Cube map of file '%s' is not square";
        case DdsStatus::kTooManyLevels: return "Too many mip levels in texture '%s'";
        case DdsStatus::kTruncated: return "DDS data of file '%s' is truncated";
        default: return "%s";
    }
}

// Accepts a missing device or handle. The none handle it returns lets a caller clear its variable
// in the same statement; the failure paths below use it only for the release.
GpuHandle ReleaseAndNone(plat::GpuDevice* d, GpuHandle h) {
    if (d && h) d->Release(h);
    return kNoGpuHandle;
}

}  // namespace

// ---------------------------------------------------------------------------
// Files

bool LoadTexMapFromDds(TexMap* map, uint32_t flags) {
    // Returns true once the texture exists and its levels are read or queued, so a streamed map
    // may still be filling when the caller gets it. On failure the texture created here is
    // released.
    plat::GpuDevice* d = GetDevice();
    if (!map || !d) return false;
    // Cleared first so that a failed load does not keep the answer of an earlier picture.
    map->opaque = false;
    SyncDeviceForThisThread();
    // Map names are kept without an extension, so it is added for the file lookup only.
    PathString file = map->name;
    file.Append(".dds");
    FileHandle fh;
    FileServer::OpenFile(file.CStr(), fh, kStreamRead);
    if (!fh.IsOpen()) return false;
    Stream* s = fh.GetStream();
    uint8_t header[kDdsHeaderSize] = {};
    uint32_t size = s->GetSize();
    DdsInfo info;
    // A file too short to hold a whole header is reported as not being DDS, without parsing the
    // zeroed remainder.
    DdsStatus status = s->ReadAt(header, 0, kDdsHeaderSize) == kDdsHeaderSize ? ParseDdsHeader(header, size, &info)
                                                                              : DdsStatus::kNotDds;
    if (status != DdsStatus::kOk) {
        Log(LogLevel::ERROR, __FILE__, __LINE__, DdsStatusText(status), file.CStr());
        return false;
    }
    // On a device with only conditional support for other sizes, one side that is no power of two
    // is enough: 300 x 256 takes this path, 512 x 256 does not.
    bool convert = GetDeviceFeatures().conditionalNonPow2 && (!IsPow2(info.width) || !IsPow2(info.height));
    if (convert) flags |= kTexLoadSynchronous;
    uint32_t format = info.format;
    // Only compressed pictures change format: DXT1 goes to 24 bits without alpha, the others to 32
    // bits with alpha. An uncompressed one keeps its format and is merely loaded synchronously.
    if (convert && info.compressed) format = info.format == plat::FMT_DXT1 ? plat::FMT_R8G8B8 : plat::FMT_A8R8G8B8;
    GpuHandle tex = kNoGpuHandle;
    uint32_t r = info.cube ? d->CreateCubeTexture(info.width, info.levels, 0, format, plat::POOL_MANAGED, &tex)
                           : d->CreateTexture(info.width, info.height, info.levels, 0, format, plat::POOL_MANAGED, &tex);
    DeviceLastResult() = r;
    if (r != plat::GPU_OK && convert && format == plat::FMT_R8G8B8) {
        // A device without a 24-bit format takes the 32-bit one.
        format = plat::FMT_X8R8G8B8;
        r = info.cube ? d->CreateCubeTexture(info.width, info.levels, 0, format, plat::POOL_MANAGED, &tex)
                      : d->CreateTexture(info.width, info.height, info.levels, 0, format, plat::POOL_MANAGED, &tex);
    }
    if (r != plat::GPU_OK) {
        VK2_FATAL("Texture create error: %s file: %s", GetDeviceErrorText(r), file.CStr());
        return false;
    }
    uint32_t faces = info.cube ? 6 : 1;
    // The format comparison, not the convert flag, selects decoding, because an uncompressed
    // picture of an odd size can be read directly.
    if (format != info.format) {
        if (!ReadConverted(d, s, info, tex, format)) {
            VK2_ERROR("Cannot convert texture '%s'", file.CStr());
            ReleaseAndNone(d, tex);
            return false;
        }
    } else if (flags & kTexLoadSynchronous) {
        for (uint32_t f = 0; f < faces; ++f) {
            for (uint32_t l = 0; l < info.levels; ++l) {
                plat::GpuLockedRect lr;
                if (d->LockRect(tex, f, l, nullptr, kLockFlags, &lr) != plat::GPU_OK) {
                    VK2_ERROR("Cannot lock level %u of texture '%s'", l, file.CStr());
                    ReleaseAndNone(d, tex);
                    return false;
                }
                bool ok = ReadLevelInto(s, info.level[f][l], lr);
                // Unlocked before the result is looked at, so the failure path releases a texture
                // with no level locked.
                d->UnlockRect(tex, f, l);
                if (!ok) {
                    VK2_ERROR("DDS data of file '%s' is truncated", file.CStr());
                    ReleaseAndNone(d, tex);
                    return false;
                }
            }
        }
    } else {
        // Drawing starts limited to the smallest level; CompleteLevel moves the limit as levels
        // are finished.
        d->SetLOD(tex, info.levels - 1);
        auto* job = new StreamedLoad();
        job->texture = tex;
        job->map = map;
        // From here there are two references: the one from creation, which passes to the map, and
        // the job's.
        d->AddRef(tex);
        map->streaming = job;
        map->texture = tex;  // completions check that the map still draws with it
        bool failed = false;
        // Levels are queued from smallest to largest, 4, 3, 2, 1, 0 for five levels, so that a
        // coarse picture is requested first. The failed flag ends this loop, since the breaks
        // below leave only the face loop.
        for (int l = int(info.levels) - 1; l >= 0 && !failed; --l) {
            for (uint32_t f = 0; f < faces; ++f) {
                const DdsLevel& lv = info.level[f][l];
                plat::GpuLockedRect lr;
                if (d->LockRect(tex, f, uint32_t(l), nullptr, kLockFlags, &lr) != plat::GPU_OK) {
                    VK2_ERROR("Cannot lock level %d of texture '%s'", l, file.CStr());
                    failed = true;
                    break;
                }
                // The same test as in ReadLevelInto: differing pitches matter only when the level
                // has more than one row.
                bool pitchDiffers = uint32_t(lr.pitch) != lv.pitch && lv.size != lv.pitch;
                // Unlike the synchronous path, streaming accepts a differing pitch only from level
                // 5 on, such as the 8-texel-wide level 5 of a 256-wide picture, and copies that
                // level by rows.
                if (pitchDiffers && l <= 4) {
                    VK2_ERROR("Pitch of texture '%s' level-%d do not correspond internal pitch value", file.CStr(), l);
                    d->UnlockRect(tex, f, uint32_t(l));
                    failed = true;
                    break;
                }
                // Must match the unpacking in OnLevelRead; the level has to fit in eight bits.
                intptr_t value = intptr_t(f) << 8 | intptr_t(l);
                // An accepted read writes straight into the locked memory, so the level stays
                // locked until OnLevelRead unlocks it.
                if (!pitchDiffers && s->ReadAsync(lr.bits, lv.offset, lv.size, OnLevelRead, job, value)) {
                    ++job->pending;
                    continue;
                }
                // A refused read (or a row copy) is done at once; a level
                // it cannot read fails the load rather than drawing garbage.
                if (!ReadLevelInto(s, lv, lr)) {
                    VK2_ERROR("DDS data of file '%s' is truncated", file.CStr());
                    d->UnlockRect(tex, f, uint32_t(l));
                    failed = true;
                    break;
                }
                CompleteLevel(job, f, uint32_t(l));
            }
        }
        // Must be cleared before either FinishStreamedLoad call below, which would otherwise
        // refuse to free the job.
        job->queueing = false;
        // Reads already queued cannot be taken back, so the job is detached from the map and lives
        // until the last of them completes. Its own reference keeps their target memory valid
        // while the creation reference is dropped here.
        if (failed) {
            job->map = nullptr;
            map->streaming = nullptr;
            map->texture = kNoGpuHandle;
            FinishStreamedLoad(job);
            ReleaseAndNone(d, tex);
            return false;
        }
        // Frees the job at once when no read is outstanding; otherwise the last completion does
        // it.
        FinishStreamedLoad(job);
    }
    map->texture = tex;
    map->pool = plat::POOL_MANAGED;
    // Stores the flags with any synchronous bit added above; the mip mode in the low bits is used
    // later by the memory estimate.
    map->loadFlags = flags;
    d->GetDesc(tex, &map->desc);
    map->kind = info.cube ? kTexMapCube : kTexMap2D;
    // Examines the file rather than the texture, because a streamed level 0 may not have arrived
    // yet.
    map->opaque = DdsLevelZeroOpaque(s, info);
    return true;
}

// Picks kind, format and pool from a table by type number and creates the texture without
// contents. The map's handle is overwritten, not released, so a map still owning a texture must go
// through ReleaseTexMapDeviceTexture first.
bool CreateDynamicTexMap(TexMap* map, uint32_t width, uint32_t height, bool mips, uint32_t type) {
    plat::GpuDevice* d = GetDevice();
    if (!map) return false;
    // A texture made on a thread without the device would have no storage
    // and draw black.
    SyncDeviceForThisThread();
    struct Row {
        uint32_t kind;
        int slot;  // format slot of the device, or -1
        // The format is 0 in rows that name a slot, where the device supplies it instead.
        uint32_t format, pool;
        bool target;
    };
    using namespace plat;
    // The row index is the type number callers pass, so the order must not change. Types 0 to 8
    // are render targets, 9 to 14 dynamic default-pool textures, 15 to 17 managed and 18 to 19
    // system memory.
    static const Row kRows[20] = {
        {kTexMapRenderTarget, 7, 0, POOL_DEFAULT, true},
        {kTexMapCubeRenderTarget, 4, 0, POOL_DEFAULT, true},
        {kTexMapRenderTarget, 5, 0, POOL_DEFAULT, true},
        {kTexMapRenderTarget, 6, 0, POOL_DEFAULT, true},
        {kTexMapRenderTarget, -1, FMT_A8R8G8B8, POOL_DEFAULT, true},
        {kTexMapRenderTarget, -1, FMT_X8R8G8B8, POOL_DEFAULT, true},
        {kTexMapRenderTarget, -1, FMT_R32F, POOL_DEFAULT, true},
        {kTexMapRenderTarget, 7, 0, POOL_DEFAULT, true},
        {kTexMapRenderTarget, 8, 0, POOL_DEFAULT, true},
        {kTexMapDynamic2D, -1, FMT_A8R8G8B8, POOL_DEFAULT, false},
        {kTexMapDynamic2D, -1, FMT_DXT1, POOL_DEFAULT, false},
        {kTexMapDynamic2D, -1, FMT_DXT5, POOL_DEFAULT, false},
        {kTexMapDynamicCube, -1, FMT_DXT1, POOL_DEFAULT, false},
        {kTexMapDynamicCube, -1, FMT_DXT5, POOL_DEFAULT, false},
        {kTexMapDynamicVolume, -1, FMT_A8R8G8B8, POOL_DEFAULT, false},
        {kTexMapDynamic2D, -1, FMT_L8, POOL_MANAGED, false},
        {kTexMapDynamic2D, -1, FMT_A8R8G8B8, POOL_MANAGED, false},
        {kTexMapDynamic2D, -1, FMT_R32F, POOL_MANAGED, false},
        {kTexMapDynamic2D, -1, FMT_A8R8G8B8, POOL_SYSTEMMEM, false},
        {kTexMapDynamic2D, -1, FMT_R32F, POOL_SYSTEMMEM, false},
    };
    // A type of 20 or more falls back to row 0, a 2D render target.
    const Row& row = kRows[type < 20 ? type : 0];
    uint32_t format = row.slot >= 0 ? RenderTargetFormat(row.slot) : row.format;
    // Direct3D 9 does not allow dynamic usage in the managed pool, so type 15 gets no usage flag,
    // while type 9 gets dynamic and type 4 render target.
    uint32_t usage = row.target ? USAGE_RENDERTARGET : row.pool == POOL_MANAGED ? 0u : uint32_t(USAGE_DYNAMIC);
    map->kind = row.kind;
    map->opaque = false;
    map->pool = row.pool;
    // Remembered as the mip mode, from which RestoreTexMapAfterReset decides between one level and
    // a full chain.
    map->loadFlags = mips ? 1 : 0;
    // Zero levels asks Direct3D for the whole chain down to 1 x 1, which is 7 levels for 64 x 64.
    uint32_t levels = mips ? 0 : 1;
    GpuHandle tex = kNoGpuHandle;
    // Stands as the result when there is no device, so that case is logged and fails like a
    // refused creation.
    uint32_t r = GPUERR_INVALIDCALL;
    if (d) {
        // Cubes and volumes use the width for every edge and ignore the height.
        if (IsCubeKind(row.kind))
            r = d->CreateCubeTexture(width, levels, usage, format, row.pool, &tex);
        else if (IsVolumeKind(row.kind))
            r = d->CreateVolumeTexture(width, width, width, levels, usage, format, row.pool, &tex);
        else
            r = d->CreateTexture(width, height, levels, usage, format, row.pool, &tex);
    }
    DeviceLastResult() = r;
    if (r != GPU_OK) {
        const char* use = IsRenderTargetKind(row.kind) ? "rt" : "generic";
        const char* pool = row.pool == POOL_MANAGED ? "managed" : "default";
        if (IsCubeKind(row.kind))
            VK2_ERROR("Failed to create dynamic cube texture:size = %d usage = %s fmt = %s pool = %s error = %s",
                      int(width), use, GetFormatName(format), pool, GetDeviceErrorText(r));
        else if (IsVolumeKind(row.kind))
            VK2_ERROR("Failed to create dynamic volume texture:size = %d usage = %s fmt = %s pool = %s error = %s",
                      int(width), use, GetFormatName(format), pool, GetDeviceErrorText(r));
        else
            VK2_ERROR("Failed to create dynamic 2d texture:sx = %d sy = %d usage = %s fmt = %s pool = %s error = %s",
                      int(width), int(height), use, GetFormatName(format), pool, GetDeviceErrorText(r));
        map->texture = kNoGpuHandle;
        return false;
    }
    map->texture = tex;
    // The description is what a restore after reset works from, so it has to be taken while the
    // texture exists.
    d->GetDesc(tex, &map->desc);
    return true;
}

// Lets go of the texture but keeps kind, description and flags. A running stream is only detached:
// its job holds its own reference, so pending reads still have valid memory to finish in.
void ReleaseTexMapDeviceTexture(TexMap* map) {
    if (!map) return;
    if (map->streaming) {
        map->streaming->map = nullptr;
        map->streaming = nullptr;
    }
    if (map->texture) {
        if (plat::GpuDevice* d = GetDevice()) d->Release(map->texture);
        map->texture = kNoGpuHandle;
    }
}

// Direct3D 9 refuses a reset while default-pool resources exist; managed and system memory
// textures survive it and are skipped here.
void ReleaseTexMapBeforeReset(TexMap* map) {
    if (!map || !map->texture || map->pool != plat::POOL_DEFAULT) return;
    ReleaseTexMapDeviceTexture(map);
    map->restorePending = true;
}

// Acts only on maps marked by ReleaseTexMapBeforeReset and recreates the storage, not the picture,
// which has to be drawn or written again.
void RestoreTexMapAfterReset(TexMap* map) {
    if (!map || !map->restorePending) return;
    // Cleared before the attempt, so a failed restore is not repeated by the next call.
    map->restorePending = false;
    plat::GpuDevice* d = GetDevice();
    uint32_t levels = (map->loadFlags & 3) == 0 ? 1 : 0;
    // Managed maps never get the pending mark, so only render target and dynamic usage have to be
    // told apart.
    uint32_t usage = IsRenderTargetKind(map->kind) ? plat::USAGE_RENDERTARGET : plat::USAGE_DYNAMIC;
    const plat::GpuResourceDesc& desc = map->desc;
    uint32_t r = plat::GPUERR_INVALIDCALL;
    GpuHandle tex = kNoGpuHandle;
    if (d) {
        if (map->kind <= kTexMapRenderTarget)
            r = d->CreateTexture(desc.width, desc.height, levels, usage, desc.format, plat::POOL_DEFAULT, &tex);
        else if (IsCubeKind(map->kind))
            r = d->CreateCubeTexture(desc.width, levels, usage, desc.format, plat::POOL_DEFAULT, &tex);
        else if (IsVolumeKind(map->kind))
            r = d->CreateVolumeTexture(desc.width, desc.height, desc.depth, levels, usage, desc.format,
                                       plat::POOL_DEFAULT, &tex);
    }
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) {
        VK2_ERROR("Cannot restore texmap %s", map->name.CStr());
        map->texture = kNoGpuHandle;
        return;
    }
    map->texture = tex;
}

// ---------------------------------------------------------------------------
// Levels and copies

GpuHandle GetTexMapSurface(const TexMap* map, uint32_t level) { return GetTexMapCubeSurface(map, 0, level); }

// The returned surface carries a reference that the caller must release. The face counts only for
// cubes; volumes have no such surfaces and give none.
GpuHandle GetTexMapCubeSurface(const TexMap* map, uint32_t face, uint32_t level) {
    plat::GpuDevice* d = GetDevice();
    if (!d || !map || !map->texture || IsVolumeKind(map->kind)) return kNoGpuHandle;
    GpuHandle s = kNoGpuHandle;
    uint32_t r = d->GetSurfaceLevel(map->texture, IsCubeKind(map->kind) ? face : 0, level, &s);
    DeviceLastResult() = r;
    return r == plat::GPU_OK ? s : kNoGpuHandle;
}

// Hands out the volume texture itself with an added reference, so callers release it just as they
// would a surface.
GpuHandle GetTexMapVolumeLevel(const TexMap* map) {
    plat::GpuDevice* d = GetDevice();
    if (!d || !map || !map->texture || !IsVolumeKind(map->kind)) return kNoGpuHandle;
    d->AddRef(map->texture);
    return map->texture;
}

// Width and height come from the stored description and stay readable while the texture is
// released for a reset; the level count below needs a live texture.
uint32_t GetTexMapWidth(const TexMap* map) { return map ? map->desc.width : 0; }
uint32_t GetTexMapHeight(const TexMap* map) { return map ? map->desc.height : 0; }
uint32_t GetTexMapLevels(const TexMap* map) { return map && map->texture ? std::max(1u, map->desc.levels) : 0; }

bool CopyTexMap(uint32_t sourceLevel, uint32_t destLevel, TexMap* dest, TexMap* source, uint32_t face) {
    plat::GpuDevice* d = GetDevice();
    if (!d || !dest || !source || IsVolumeKind(dest->kind) || IsVolumeKind(source->kind)) return false;
    if (!dest->texture || !source->texture) return false;
    // Levels beyond the chain are clamped: level 9 of a 7-level map becomes 6. The texture check
    // above guarantees at least one level, so the subtraction cannot wrap.
    sourceLevel = std::min(sourceLevel, GetTexMapLevels(source) - 1);
    destLevel = std::min(destLevel, GetTexMapLevels(dest) - 1);
    GpuHandle ds = GetTexMapCubeSurface(dest, face, destLevel);
    GpuHandle ss = GetTexMapCubeSurface(source, face, sourceLevel);
    uint32_t r = plat::GPUERR_INVALIDCALL;
    if (ds && ss) {
        // The device copies between default-pool surfaces when the destination is a render target,
        // and reads a render target back into system memory. Other pairs go through the general
        // surface copy.
        if (IsRenderTargetKind(dest->kind) && source->pool == plat::POOL_DEFAULT)
            r = d->StretchRect(ss, nullptr, ds, nullptr, 0);
        else if (IsRenderTargetKind(source->kind) && dest->pool == plat::POOL_SYSTEMMEM)
            r = d->GetRenderTargetData(ss, ds);
        else
            r = LoadSurfaceFromSurface(ds, ss, false);
    }
    // Either surface may have been obtained without the other, so each is released on its own.
    if (ds) d->Release(ds);
    if (ss) d->Release(ss);
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) {
        VK2_ERROR("texcopy failed, result = %s", GetDeviceErrorText(r));
        return false;
    }
    return true;
}

void CopyRenderTargetToTexMap(TexMap* map, uint32_t level, uint32_t face, int x, int y, int width, int height,
                              bool stretch) {
    plat::GpuDevice* d = GetDevice();
    if (!d || !map) return;
    GpuHandle rt = kNoGpuHandle;
    // The returned target carries a reference, given back at the end on both the copying and the
    // failing path.
    uint32_t r = d->GetRenderTarget(0, &rt);
    if (r != plat::GPU_OK) {
        DeviceLastResult() = r;
        return;
    }
    GpuHandle dst = GetTexMapCubeSurface(map, face, level);
    if (!dst) {
        r = plat::GPUERR_INVALIDCALL;
    } else if (map->pool == plat::POOL_SYSTEMMEM) {
        // The readback takes no rectangles, so the position, size and stretch arguments have no
        // effect for a system memory map.
        r = d->GetRenderTargetData(rt, dst);
    } else if (x == 0 && y == 0 && width == 0 && height == 0) {
        r = d->StretchRect(rt, nullptr, dst, nullptr, 0);
    } else {
        // Position and size become edges: x 10, y 20, width 100, height 50 give 10, 20, 110, 70.
        // With stretch the area fills the whole level; without it, it lands at the same
        // coordinates.
        plat::GpuRect src{x, y, x + width, y + height};
        r = d->StretchRect(rt, &src, dst, stretch ? nullptr : &src, 0);
    }
    DeviceLastResult() = r;
    if (dst) d->Release(dst);
    d->Release(rt);
}

// The four zeros select the whole render target.
void CopyRenderTargetToTexture(Texture* handle) {
    if (handle && handle->texMap) CopyRenderTargetToTexMap(handle->texMap, 0, 0, 0, 0, 0, 0, false);
}

// Fills level 0 with the given area, scaled to fit; passing four zeros copies the whole target.
void CopyRenderTargetRectToTexture(Texture* handle, int x, int y, int width, int height) {
    if (handle && handle->texMap) CopyRenderTargetToTexMap(handle->texMap, 0, 0, x, y, width, height, true);
}

// ---------------------------------------------------------------------------
// Estimates and names

uint32_t GetTexMapMemorySize(const TexMap* map) {
    // An estimate from the description, not a device query: a 256 x 256 DXT1 map with mip mode 1
    // has 65536 texels, 32768 bytes at level 0 and 42598 with the mip allowance.
    if (!map) return 0;
    const plat::GpuResourceDesc& d = map->desc;
    uint64_t pixels = 0;
    if (map->kind <= kTexMapRenderTarget || IsCubeKind(map->kind))
        pixels = uint64_t(d.width) * d.height;
    else if (IsVolumeKind(map->kind))
        pixels = uint64_t(d.width) * d.height * d.depth;
    using namespace plat;
    uint64_t bytes;
    switch (d.format) {
        case FMT_A16B16G16R16: case FMT_A16B16G16R16F: case FMT_G32R32F: bytes = pixels * 8; break;
        case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_A2B10G10R10: case FMT_G16R16: case FMT_A2R10G10B10:
        case FMT_D24S8: case FMT_D24X8: case FMT_G16R16F: case FMT_R32F: bytes = pixels * 4; break;
        case FMT_R5G6B5: case FMT_A1R5G5B5: case FMT_A4R4G4B4: case FMT_A8L8: case FMT_R16F: bytes = pixels * 2; break;
        case FMT_A8: case FMT_L8: case FMT_DXT3: case FMT_DXT5: bytes = pixels; break;
        case FMT_DXT1: bytes = pixels >> 1; break;
        // Formats not listed count as 0 bytes, so a total over many maps can be too low.
        default: bytes = 0; break;
    }
    if (IsCubeKind(map->kind)) bytes *= 6;
    // The sum is made in 64 bits and capped, so a huge description does not wrap to a small
    // number.
    uint32_t b = uint32_t(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
    uint32_t mode = map->loadFlags & 3;
    // A flat factor stands for the smaller levels, close to the 4/3 of a full chain.
    if (mode == 1 || mode == 2) b = uint32_t(float(b) * 1.3f);
    return b;
}

// Meant for log texts: the result is a string constant, never null and not to be freed.
const char* GetFormatName(uint32_t format) {
    using namespace plat;
    switch (format) {
        case FMT_R8G8B8: return "R8G8B8";
        case FMT_A8R8G8B8: return "A8R8G8B8";
        case FMT_X8R8G8B8: return "X8R8G8B8";
        case FMT_R5G6B5: return "R5G6B5";
        case FMT_X1R5G5B5: return "X1R5G5B5";
        case FMT_A1R5G5B5: return "A1R5G5B5";
        case FMT_A4R4G4B4: return "A4R4G4B4";
        case FMT_R3G3B2: return "R3G3B2";
        case FMT_A8: return "A8";
        case FMT_A8R3G3B2: return "A8R3G3B2";
        case FMT_X4R4G4B4: return "X4R4G4B4";
        case FMT_G16R16: return "G16R16";
        case FMT_A16B16G16R16: return "A16B16G16R16";
        case FMT_A8P8: return "A8P8";
        case FMT_P8: return "P8";
        case FMT_L8: return "L8";
        case FMT_A8L8: return "A8L8";
        case FMT_A4L4: return "A4L4";
        case FMT_V8U8: return "V8U8";
        case FMT_L6V5U5: return "L6V5U5";
        case FMT_X8L8V8U8: return "X8L8V8U8";
        case FMT_Q8W8V8U8: return "Q8W8V8U8";
        case FMT_V16U16: return "V16U16";
        case FMT_D16_LOCKABLE: return "D16_LOCKABLE";
        case FMT_D32: return "D32";
        case FMT_D15S1: return "D15S1";
        case FMT_D24S8: return "D24S8";
        case FMT_D24X8: return "D24X8";
        case FMT_D24X4S4: return "D24X4S4";
        case FMT_D16: return "D16";
        case 100: return "VERTEXDATA";
        case FMT_INDEX16: return "INDEX16";
        case FMT_INDEX32: return "INDEX32";
        case FMT_R16F: return "R16F";
        case FMT_G16R16F: return "G16R16F";
        case FMT_A16B16G16R16F: return "A16B16G16R16F";
        case FMT_R32F: return "R32F";
        case FMT_G32R32F: return "G32R32F";
        case FMT_DXT1: return "DXT1";
        case FMT_DXT2: return "DXT2";
        case FMT_DXT3: return "DXT3";
        case FMT_DXT4: return "DXT4";
        case FMT_DXT5: return "DXT5";
        // Four-character codes are packed into one integer, which lets them share the switch with
        // the plain format numbers.
        case MakeFourCC('Y', 'U', 'Y', '2'): return "YUY2";
        case MakeFourCC('U', 'Y', 'V', 'Y'): return "UYVY";
        default: return "unknown";
    }
}

}  // namespace vk2::rend
