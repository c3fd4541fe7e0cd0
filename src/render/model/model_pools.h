#pragma once
// The record pools of the model manager: render model records carved from
// 64 KB pages and animation records from 4 KB pages, both taken from the
// "Global" heap, with free lists that are used first.
#include <cstddef>

namespace vk2::rend {

class RenderModel;
struct SourceAnimation;

// Each pool gets its first page when it has none.
void InitModelPools();
// Returns every page to the heap and empties both free lists.
void FreeModelPools();

// A constructed record (null never: a refused page is the heap's fatal end).
RenderModel* AllocModelRecord();
void FreeModelRecord(RenderModel* model);
SourceAnimation* AllocAnimationRecord();
void FreeAnimationRecord(SourceAnimation* animation);

// Pages held (tests, statistics).
size_t ModelPoolPageCount();
size_t AnimationPoolPageCount();

}  // namespace vk2::rend
