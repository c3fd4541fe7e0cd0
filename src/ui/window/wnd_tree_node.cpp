/*
 * Keeps windows in a tree whose links sit in the nodes themselves: each parent knows its first and
 * last child, and siblings form a doubly linked list. LinkChild, the two Insert methods and
 * UnlinkChild change pointers without checks, while the Base, Add, Remove and Move methods test
 * the conditions first. Adding and removing also run hooks that can refuse unless the call is
 * forced. During a bulk removal m_locked blocks adding, reordering and a nested bulk removal, but
 * not the removal of single children.
 */
#include "ui/window/wnd_tree_node.h"

#include "ui/window/wnd.h"

namespace vk2 {

// The cast is unchecked, so each node must be the base part of a Wnd.
Wnd* WndTreeNode::Self() { return static_cast<Wnd*>(this); }

// Leaves the parent through UnlinkChild directly, so no removal hooks run; skipping it would leave
// the parent's list pointing at a destroyed node. m_deleteChildren decides whether the children
// are released or just detached.
WndTreeNode::~WndTreeNode() {
    // Windows clear both ends in their own destructor; this is the base rule
    // for what is left.
    if (m_parent) static_cast<WndTreeNode*>(m_parent)->UnlinkChild(Self());
    BaseRemoveAllChildren(m_deleteChildren);
}

bool WndTreeNode::IsDirectChild(const Wnd* w) const {
    return w && static_cast<const WndTreeNode*>(w)->m_parent == static_cast<const Wnd*>(this);
}

// Walks up through all ancestors and starts at the parent, so a window does not count as its own
// child.
bool WndTreeNode::IsChildOf(const Wnd* w) const {
    if (!w) return false;
    for (const Wnd* p = m_parent; p; p = static_cast<const WndTreeNode*>(p)->m_parent)
        if (p == w) return true;
    return false;
}

// The child must be unlinked beforehand. Appending C to A, B sets C's previous to B, B's next to C
// and the last child to C; in an empty list both ends become the child.
void WndTreeNode::LinkChild(Wnd* child, bool append) {
    WndTreeNode* c = child;
    c->m_parent = Self();
    if (append) {
        c->m_prevSibling = m_lastChild;
        c->m_nextSibling = nullptr;
        if (m_lastChild)
            static_cast<WndTreeNode*>(m_lastChild)->m_nextSibling = child;
        else
            m_firstChild = child;
        m_lastChild = child;
    } else {
        c->m_nextSibling = m_firstChild;
        c->m_prevSibling = nullptr;
        if (m_firstChild)
            static_cast<WndTreeNode*>(m_firstChild)->m_prevSibling = child;
        else
            m_lastChild = child;
        m_firstChild = child;
    }
}

// Expects an unlinked child and an other that is already in this list. other's previous link is
// overwritten last because the lines above still read it.
void WndTreeNode::InsertBefore(Wnd* child, Wnd* other) {
    WndTreeNode* c = child;
    WndTreeNode* o = other;
    c->m_parent = Self();
    c->m_nextSibling = other;
    c->m_prevSibling = o->m_prevSibling;
    if (o->m_prevSibling)
        static_cast<WndTreeNode*>(o->m_prevSibling)->m_nextSibling = child;
    else
        m_firstChild = child;
    o->m_prevSibling = child;
}

void WndTreeNode::InsertAfter(Wnd* child, Wnd* other) {
    WndTreeNode* c = child;
    WndTreeNode* o = other;
    c->m_parent = Self();
    c->m_prevSibling = other;
    c->m_nextSibling = o->m_nextSibling;
    if (o->m_nextSibling)
        static_cast<WndTreeNode*>(o->m_nextSibling)->m_prevSibling = child;
    else
        m_lastChild = child;
    o->m_nextSibling = child;
}

// An end pointer moves only if the child really is that end. Taking B out of A, B, C joins A and C
// and leaves both ends alone.
void WndTreeNode::UnlinkChild(Wnd* child) {
    WndTreeNode* c = child;
    if (c->m_prevSibling)
        static_cast<WndTreeNode*>(c->m_prevSibling)->m_nextSibling = c->m_nextSibling;
    else if (m_firstChild == child)
        m_firstChild = c->m_nextSibling;
    if (c->m_nextSibling)
        static_cast<WndTreeNode*>(c->m_nextSibling)->m_prevSibling = c->m_prevSibling;
    else if (m_lastChild == child)
        m_lastChild = c->m_prevSibling;
    // BaseAddChild rejects a child that has a parent, so clearing this is what allows it to be
    // added again.
    c->m_parent = nullptr;
    c->m_nextSibling = c->m_prevSibling = nullptr;
}

// A release callback, when set, replaces delete entirely and takes over disposing of the child.
void WndTreeNode::ReleaseChild(Wnd* child) {
    if (m_childRelease)
        m_childRelease(child);
    else
        delete child;
}

// A child that already has a parent is refused even with force; it must be removed from there
// first.
bool WndTreeNode::BaseAddChild(Wnd* child, bool force, bool append) {
    if (!child || m_locked || static_cast<WndTreeNode*>(child)->m_parent) return false;
    // The hook runs even when forced, and force merely overrides its refusal. The qualified call
    // bypasses overrides in derived classes.
    if (!WndTreeNode::OnBeforeAddChild(child, force) && !force) return false;
    LinkChild(child, append);
    WndTreeNode::OnAfterAddChild(child);
    return true;
}

// Does not test m_locked, because BaseRemoveAllChildren calls it while holding the lock.
bool WndTreeNode::BaseRemoveChild(Wnd* child, bool force) {
    if (!IsDirectChild(child)) return false;
    if (!WndTreeNode::OnBeforeRemoveChild(child, force) && !force) return false;
    UnlinkChild(child);
    WndTreeNode::OnAfterRemoveChild(child);
    return true;
}

void WndTreeNode::BaseRemoveAllChildren(bool deleteThem) {
    if (m_locked) return;
    m_locked = true;
    while (Wnd* child = m_firstChild) {
        if (!BaseRemoveChild(child, true)) {
            // A child that refuses even a forced removal is cut loose rather
            // than looped on.
            UnlinkChild(child);
        }
        // Released after unlinking, so the child's destructor finds no parent to detach from.
        if (deleteThem) ReleaseChild(child);
    }
    m_firstChild = m_lastChild = nullptr;
    m_locked = false;
}

bool WndTreeNode::AddChild(Wnd* child, bool force, bool append) { return BaseAddChild(child, force, append); }
bool WndTreeNode::RemoveChild(Wnd* child, bool force) { return BaseRemoveChild(child, force); }

void WndTreeNode::RemoveAllChildren(bool deleteThem) {
    if (m_locked) return;
    m_locked = true;
    while (Wnd* child = m_firstChild) {
        // The window's RemoveChild may refuse even a forced removal (a
        // callback can shut the gate): stop instead of retrying for ever.
        if (!RemoveChild(child, true)) break;
        if (deleteThem) ReleaseChild(child);
    }
    // After an early stop the remaining children are still linked and m_lastChild must keep
    // pointing at the last of them.
    if (!m_firstChild) m_lastChild = nullptr;
    m_locked = false;
}

// The Move methods relink without running the add or remove hooks, and return true when the child
// is already in place.
bool WndTreeNode::MoveChildToFirstPosition(Wnd* child) {
    if (m_locked || !IsDirectChild(child)) return false;
    if (m_firstChild == child) return true;
    UnlinkChild(child);
    LinkChild(child, false);
    return true;
}

bool WndTreeNode::MoveChildToLastPosition(Wnd* child) {
    if (m_locked || !IsDirectChild(child)) return false;
    if (m_lastChild == child) return true;
    UnlinkChild(child);
    LinkChild(child, true);
    return true;
}

// child == other must be refused: once unlinked, the node would be inserted next to itself. With
// A, B, C, moving C before A gives C, A, B.
bool WndTreeNode::MoveChildBefore(Wnd* child, Wnd* other) {
    if (m_locked || !IsDirectChild(child) || !IsDirectChild(other) || child == other) return false;
    if (static_cast<WndTreeNode*>(child)->m_nextSibling == other) return true;
    UnlinkChild(child);
    InsertBefore(child, other);
    return true;
}

bool WndTreeNode::MoveChildAfter(Wnd* child, Wnd* other) {
    if (m_locked || !IsDirectChild(child) || !IsDirectChild(other) || child == other) return false;
    if (static_cast<WndTreeNode*>(child)->m_prevSibling == other) return true;
    UnlinkChild(child);
    InsertAfter(child, other);
    return true;
}

// These hooks pass the question or notice on to the child. By the time OnAfterRemoveChild runs the
// child's parent link is cleared, so the former parent is handed over as an argument.
bool WndTreeNode::OnBeforeAddChild(Wnd* child, bool force) { return child->OnBeforeAddToParent(Self(), force); }
void WndTreeNode::OnAfterAddChild(Wnd* child) { child->OnAfterAddToParent(Self()); }
bool WndTreeNode::OnBeforeRemoveChild(Wnd* child, bool force) { return child->OnBeforeRemoveFromParent(force); }
void WndTreeNode::OnAfterRemoveChild(Wnd* child) { child->OnAfterRemoveFromParent(Self()); }

}  // namespace vk2
