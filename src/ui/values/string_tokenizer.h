// The tokenizer the UI reads numbers and vectors with, and its shared instance.
#pragma once

#include "core/text/tokenizer.h"

namespace vk2 {

using StringTokenizer = Tokenizer<2048, 128>;

// The shared UI tokenizer, splitting at space, tab, line feed and carriage
// return. Its tokens stay valid until its next split; main thread only.
StringTokenizer& GetUiTokenizer();

}  // namespace vk2
