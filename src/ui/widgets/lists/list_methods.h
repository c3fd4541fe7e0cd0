// The script methods both lists share, for a list class L with its record.
#pragma once

#include "core/math/quat.h"
#include "script/script_method_args.h"
#include "ui/widgets/lists/list_base.h"

namespace vk2::list_methods {

using A = ScriptMethodArgs;

// Each method below tests this result for null. Without a list, a getter pushes a neutral value
// (0, false or -1) and a setter does nothing, so a script call on a wrong object still leaves a
// defined result.
template <typename L>
L* Self(A* a) {
    return a->Self<L>(L::s_classInfo);
}

// The int returned by each method matches what it pushed: 1 after a Push call, 0 when there is no
// result. Keep the two in step when adding a method.
template <typename L>
int GetNumItems(A* a) {
    L* l = Self<L>(a);
    a->PushInt(l ? l->GetNumItems() : 0);
    return 1;
}
// An index out of range also gives 0, so a script cannot tell it from an item whose stored data is
// 0.
template <typename L>
int GetItemData(A* a) {
    L* l = Self<L>(a);
    a->PushInt(l ? l->GetItemData(a->GetInt(1)) : 0);
    return 1;
}
// Argument 1 is the index and argument 2 the value. The list ignores an index out of range.
template <typename L>
int SetItemData(A* a) {
    if (L* l = Self<L>(a)) l->SetItemData(a->GetInt(1), a->GetInt(2));
    return 0;
}
template <typename L>
int GetItemsSummarySize(A* a) {
    L* l = Self<L>(a);
    a->PushFloat(l ? l->GetItemsSummarySize() : 0.0f);
    return 1;
}
// One body serves four script names: Which picks x, y, width or height, so GetItemWidth is Which =
// 2 and pushes r.w. Which indexes v without a check, so it must stay within 0 to 3.
template <typename L, int Which>
int GetItemRectPart(A* a) {
    L* l = Self<L>(a);
    const UiRect r = l ? l->GetItemRect(a->GetInt(1)) : UiRect{};
    const float v[4] = {r.x, r.y, r.w, r.h};
    a->PushFloat(v[Which]);
    return 1;
}
// Which follows the same numbering as in GetItemRectPart. GetClientRect is virtual, so a list
// class that overrides it also changes what scripts read here.
template <typename L, int Which>
int GetClientPart(A* a) {
    L* l = Self<L>(a);
    const UiRect r = l ? l->GetClientRect() : UiRect{};
    const float v[4] = {r.x, r.y, r.w, r.h};
    a->PushFloat(v[Which]);
    return 1;
}
// The point is given as x, then y. Without a list the answer is -1, because 0 would name the first
// item.
template <typename L>
int GetItemAtPoint(A* a) {
    L* l = Self<L>(a);
    a->PushInt(l ? l->GetItemAtPoint(a->GetFloat(1), a->GetFloat(2)) : -1);
    return 1;
}
template <typename L>
int IsItemVisible(A* a) {
    L* l = Self<L>(a);
    a->PushBool(l && l->IsItemVisible(a->GetInt(1)));
    return 1;
}
template <typename L>
int GetTopItem(A* a) {
    L* l = Self<L>(a);
    a->PushInt(l ? l->GetTopItem() : -1);
    return 1;
}
// The index is checked before EnsureItemVisible is reached, so -1 or the item count leaves the
// scroll position alone. The false argument is toEnd.
template <typename L>
int SetTopItem(A* a) {
    L* l = Self<L>(a);
    if (l && l->IsValidIndex(a->GetInt(1))) l->EnsureItemVisible(a->GetInt(1), false);
    return 0;
}
template <typename L>
int GetSpaceBetweenItems(A* a) {
    L* l = Self<L>(a);
    a->PushFloat(l ? l->GetSpaceBetweenItems() : 0.0f);
    return 1;
}
template <typename L>
int SetSpaceBetweenItems(A* a) {
    if (L* l = Self<L>(a)) l->SetSpaceBetweenItems(a->GetFloat(1));
    return 0;
}
template <typename L>
int GetScrollPos(A* a) {
    L* l = Self<L>(a);
    a->PushFloat(l ? l->GetScrollPos() : 0.0f);
    return 1;
}
template <typename L>
int GetScrollStep(A* a) {
    L* l = Self<L>(a);
    a->PushFloat(l ? l->GetScrollStep() : 0.0f);
    return 1;
}
template <typename L>
int SetScrollStep(A* a) {
    if (L* l = Self<L>(a)) l->SetScrollStep(a->GetFloat(1));
    return 0;
}
template <typename L>
int GetScrollWheelStep(A* a) {
    L* l = Self<L>(a);
    a->PushFloat(l ? l->GetScrollWheelStep() : 0.0f);
    return 1;
}
template <typename L>
int SetScrollWheelStep(A* a) {
    if (L* l = Self<L>(a)) l->SetScrollWheelStep(a->GetFloat(1));
    return 0;
}
// The handle goes out as a plain integer, with -1 standing for no list.
template <typename L>
int GetScrollHandle(A* a) {
    L* l = Self<L>(a);
    a->PushInt(l ? l->GetScrollHandle() : -1);
    return 1;
}
template <typename L>
int GetListStyle(A* a) {
    L* l = Self<L>(a);
    a->PushInt(l ? int(l->GetListStyle()) : 0);
    return 1;
}
// The argument is the complete new style word, not a change to it. Passing 0x8 to a list that
// holds 0x1 asks for wheel selection and drops the vertical bit; AddListStyle keeps it.
template <typename L>
int SetListStyle(A* a) {
    if (L* l = Self<L>(a)) l->SetListStyle(a->GetUInt(1));
    return 0;
}
// Merges the bits into the current word and goes through the virtual SetListStyle, so a list class
// reacts as it does to a full change. Style 0x1 with argument 0x80 becomes 0x81.
template <typename L>
int AddListStyle(A* a) {
    if (L* l = Self<L>(a)) l->SetListStyle(l->GetListStyle() | a->GetUInt(1));
    return 0;
}
// Clears just the given bits: 0x85 with argument 0x4 becomes 0x81. Bits that were not set make no
// difference, but SetListStyle is still called.
template <typename L>
int RemoveListStyle(A* a) {
    if (L* l = Self<L>(a)) l->SetListStyle(l->GetListStyle() & ~a->GetUInt(1));
    return 0;
}
// True when at least one of the given bits is set, not when all are: 0x3 on a list with style 0x1
// gives true. An argument of 0 gives false.
template <typename L>
int HasListStyle(A* a) {
    L* l = Self<L>(a);
    a->PushBool(l && (l->GetListStyle() & a->GetUInt(1)) != 0);
    return 1;
}
// Calls the virtual measurement, which is 0 in the base class, and returns the size without
// storing it in the item.
template <typename L>
int MeasureItem(A* a) {
    L* l = Self<L>(a);
    a->PushFloat(l ? l->MeasureItem(a->GetInt(1)) : 0.0f);
    return 1;
}
// Takes the index and eight floats: left, top, width and height of the whole item, then the same
// four for its visible part. The base version of this overload packs them into ListItemDrawRects
// and calls the two-argument DrawItem.
template <typename L>
int DrawItem(A* a) {
    if (L* l = Self<L>(a))
        l->DrawItem(a->GetInt(1), a->GetFloat(2), a->GetFloat(3), a->GetFloat(4), a->GetFloat(5), a->GetFloat(6),
                    a->GetFloat(7), a->GetFloat(8), a->GetFloat(9));
    return 0;
}
// Reaches the virtual DeleteItem directly, whose base version is empty. This wrapper takes nothing
// out of the list; RemoveItem is the call for that.
template <typename L>
int DeleteItem(A* a) {
    if (L* l = Self<L>(a)) l->DeleteItem(a->GetInt(1));
    return 0;
}
// RecalcLayot is also the string in the method table, so scripts call it by exactly this spelling.
template <typename L>
int RecalcLayot(A* a) {
    if (L* l = Self<L>(a)) l->RecalcLayot();
    return 0;
}
template <typename L>
int RemoveItem(A* a) {
    if (L* l = Self<L>(a)) l->RemoveItem(a->GetInt(1));
    return 0;
}
template <typename L>
int RemoveAllItems(A* a) {
    if (L* l = Self<L>(a)) l->RemoveAllItems();
    return 0;
}
template <typename L>
int GetSelectedItem(A* a) {
    L* l = Self<L>(a);
    a->PushInt(l ? l->GetSelectedItem() : -1);
    return 1;
}
// Argument 2 is the source of the change, handed on as given without a range check here.
template <typename L>
int SelectItem(A* a) {
    if (L* l = Self<L>(a)) l->SelectItem(a->GetInt(1), a->GetInt(2));
    return 0;
}
template <typename L>
int ActivateItem(A* a) {
    if (L* l = Self<L>(a)) l->ActivateItem(a->GetInt(1), a->GetInt(2));
    return 0;
}
template <typename L>
int GetOverroledItem(A* a) {
    L* l = Self<L>(a);
    a->PushInt(l ? l->GetOverroledItem() : -1);
    return 1;
}
// The order is new index, old index, source. The wrapper runs the change handler with whatever the
// script passes and does not itself set the selection.
template <typename L>
int OnChangeSelectedItem(A* a) {
    if (L* l = Self<L>(a)) l->OnChangeSelectedItem(a->GetInt(1), a->GetInt(2), a->GetInt(3));
    return 0;
}
// Takes new index, old index and source in the same order as OnChangeSelectedItem, for the hovered
// item.
template <typename L>
int OnChangeOverroledItem(A* a) {
    if (L* l = Self<L>(a)) l->OnChangeOverroledItem(a->GetInt(1), a->GetInt(2), a->GetInt(3));
    return 0;
}

}  // namespace vk2::list_methods

// The shared entries of a list class's method table.
#define VK2_LIST_COMMON_METHODS(L)                                                   \
    {"GetNumItems", vk2::list_methods::GetNumItems<L>},                              \
        {"GetItemData", vk2::list_methods::GetItemData<L>},                          \
        {"SetItemData", vk2::list_methods::SetItemData<L>},                          \
        {"GetItemsSummarySize", vk2::list_methods::GetItemsSummarySize<L>},          \
        {"GetItemLeft", vk2::list_methods::GetItemRectPart<L, 0>},                   \
        {"GetItemTop", vk2::list_methods::GetItemRectPart<L, 1>},                    \
        {"GetItemWidth", vk2::list_methods::GetItemRectPart<L, 2>},                  \
        {"GetItemHeight", vk2::list_methods::GetItemRectPart<L, 3>},                 \
        {"GetClientLeft", vk2::list_methods::GetClientPart<L, 0>},                   \
        {"GetClientTop", vk2::list_methods::GetClientPart<L, 1>},                    \
        {"GetClientWidth", vk2::list_methods::GetClientPart<L, 2>},                  \
        {"GetClientHeight", vk2::list_methods::GetClientPart<L, 3>},                 \
        {"GetItemAtPoint", vk2::list_methods::GetItemAtPoint<L>},                    \
        {"IsItemVisible", vk2::list_methods::IsItemVisible<L>},                      \
        {"GetTopItem", vk2::list_methods::GetTopItem<L>},                            \
        {"SetTopItem", vk2::list_methods::SetTopItem<L>},                            \
        {"GetSpaceBetweenItems", vk2::list_methods::GetSpaceBetweenItems<L>},        \
        {"SetSpaceBetweenItems", vk2::list_methods::SetSpaceBetweenItems<L>},        \
        {"GetScrollPos", vk2::list_methods::GetScrollPos<L>},                        \
        {"GetScrollStep", vk2::list_methods::GetScrollStep<L>},                      \
        {"SetScrollStep", vk2::list_methods::SetScrollStep<L>},                      \
        {"GetScrollWheelStep", vk2::list_methods::GetScrollWheelStep<L>},            \
        {"SetScrollWheelStep", vk2::list_methods::SetScrollWheelStep<L>},            \
        {"GetScrollHandle", vk2::list_methods::GetScrollHandle<L>},                  \
        {"GetListStyle", vk2::list_methods::GetListStyle<L>},                        \
        {"SetListStyle", vk2::list_methods::SetListStyle<L>},                        \
        {"AddListStyle", vk2::list_methods::AddListStyle<L>},                        \
        {"RemoveListStyle", vk2::list_methods::RemoveListStyle<L>},                  \
        {"HasListStyle", vk2::list_methods::HasListStyle<L>},                        \
        {"MeasureItem", vk2::list_methods::MeasureItem<L>},                          \
        {"DrawItem", vk2::list_methods::DrawItem<L>},                                \
        {"DeleteItem", vk2::list_methods::DeleteItem<L>},                            \
        {"RecalcLayot", vk2::list_methods::RecalcLayot<L>},                          \
        {"RemoveItem", vk2::list_methods::RemoveItem<L>},                            \
        {"RemoveAllItems", vk2::list_methods::RemoveAllItems<L>},                    \
        {"GetSelectedItem", vk2::list_methods::GetSelectedItem<L>},                  \
        {"SelectItem", vk2::list_methods::SelectItem<L>},                            \
        {"ActivateItem", vk2::list_methods::ActivateItem<L>},                        \
        {"GetOverroledItem", vk2::list_methods::GetOverroledItem<L>},                \
        {"OnChangeSelectedItem", vk2::list_methods::OnChangeSelectedItem<L>},        \
        {"OnChangeOverroledItem", vk2::list_methods::OnChangeOverroledItem<L>}
