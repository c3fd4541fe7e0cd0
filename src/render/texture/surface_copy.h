#pragma once
// Surface-to-surface copies with format conversion, the system's own in
// place of the image library's: the source is read back (through a system
// copy for render targets), decoded to ARGB, resampled with a box filter
// when the sizes differ, encoded into the destination's format and written
// (through a managed copy and StretchRect for render targets).
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace vk2::rend {

// A device result: GPU_OK, or the failure of the step that failed
// (GPUERR_NOTAVAILABLE for a format without conversion).
uint32_t LoadSurfaceFromSurface(plat::GpuHandle dest, plat::GpuHandle source, bool boxFilter);
// The pixels of a surface as ARGB rows.
uint32_t ReadSurfaceArgb(plat::GpuHandle surface, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height);

}  // namespace vk2::rend
