#pragma once
// Saving a whole file so that a failed write never leaves the target half
// written: the data goes into "<target>.tmp" beside it, which is renamed
// over the target only once it is complete and flushed.
#include <cstdint>

#include "core/text/fixed_string.h"

namespace vk2 {

enum class ReplaceFileResult {
    kOk,
    kPathTooLong,   // the full path, or the temporary's, does not fit
    kOpenFailed,    // the temporary could not be created
    kWriteFailed,   // writing or flushing the temporary failed
    kRenameFailed,  // the temporary could not replace the target
};

// Resolves name to its full path in target and the temporary's in temp (for
// the caller's messages), then writes and renames as above. On a write or
// rename failure the temporary is deleted; the target stays as it was, and
// errno holds the reason of the failure.
ReplaceFileResult WriteFileReplacing(const char* name, const void* data, uint32_t size, PathString& target,
                                     PathString& temp);

}  // namespace vk2
