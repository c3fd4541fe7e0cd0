/*
 * Forwards the storage calls of the array template to the Global heap.
 */
#include "core/text/engine_array.h"

#include "core/kernel/heap.h"

namespace vk2::detail {

void* EngineArrayRealloc(void* items, size_t bytes) {
    return GlobalHeap().Realloc(items, bytes);
}

void EngineArrayFree(void* items) {
    GlobalHeap().Free(items);
}

}  // namespace vk2::detail
