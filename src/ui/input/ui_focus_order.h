// The order in which the keyboard focus moves among a window's children:
// by activation order (ties go to the later child), or by child order
// alone, either way optionally wrapping around. Generic over the child type
// so that the rules stand apart from the window; `activatable(c)` and
// `order(c)` read a child.
#pragma once

#include <cstdint>
#include <vector>

namespace vk2 {

// The direction a navigation key asks for: +1 forward, -1 backward, 0 none
// (a key the table does not list, or a direction the style does not enable).
// Left and right need style 0x400, up and down 0x800; Tab always acts.
int32_t UiNavigationDirection(int32_t key, uint32_t style, bool shiftDown);

template <typename Node, typename Activatable, typename Order>
Node* UiOrderedNext(const std::vector<Node*>& children, Node* current, bool forward, bool wrap,
                    Activatable activatable, Order order) {
    if (!current) return nullptr;
    const int32_t c = order(current);
    if (c < 0) return nullptr;
    Node* best = nullptr;
    int32_t bestOrder = 0;
    for (Node* child : children) {
        if (child == current || !activatable(child)) continue;
        const int32_t h = order(child);
        if (h < 0) continue;
        if (forward ? (h >= c && (!best || h <= bestOrder)) : (h <= c && (!best || h >= bestOrder))) {
            best = child;
            bestOrder = h;
        }
    }
    if (best || !wrap) return best;
    for (Node* child : children) {
        if (child == current || !activatable(child)) continue;
        const int32_t h = order(child);
        if (h < 0) continue;
        if (!best || (forward ? h < bestOrder : h > bestOrder)) {
            best = child;
            bestOrder = h;
        }
    }
    return best;
}

template <typename Node, typename Activatable>
Node* UiSiblingNext(const std::vector<Node*>& children, Node* current, bool forward, bool wrap,
                    Activatable activatable) {
    if (!current) return nullptr;
    const int32_t n = static_cast<int32_t>(children.size());
    int32_t at = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (children[i] == current) at = i;
    }
    if (at < 0) return nullptr;
    int32_t i = at;
    for (int32_t steps = 0; steps < n; ++steps) {
        i += forward ? 1 : -1;
        if (i < 0 || i >= n) {
            if (!wrap) return nullptr;
            i = forward ? 0 : n - 1;
        }
        if (children[i] == current) return nullptr;
        if (activatable(children[i])) return children[i];
    }
    return nullptr;
}

// The child that takes the focus first: the default child when there is
// one, else the last activatable child of order 0, else walking from the last
// child the first activatable one of order 0 or above.
template <typename Node, typename Activatable, typename Order>
Node* UiFirstActivatable(const std::vector<Node*>& children, Node* defaultChild, Activatable activatable,
                         Order order) {
    if (defaultChild) return defaultChild;
    Node* zero = nullptr;
    for (Node* child : children) {
        if (order(child) == 0 && activatable(child)) zero = child;
    }
    if (zero) return zero;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (order(*it) >= 0 && activatable(*it)) return *it;
    }
    return nullptr;
}

}  // namespace vk2
