// The node every window holds of the window tree: the parent and the doubly
// linked list of children (child order is drawing order), adding, removing
// and moving children, and the notifications around adding and removing.
// Windows override the notifications with their screen presence rules.
#pragma once

#include "ui/objects/ui_interface.h"

namespace vk2 {

class Wnd;

class WndTreeNode : public virtual IUiInterface {
public:
    static constexpr int32_t kInterfaceId = kUiTreeNodeInterface;
    using ChildReleaseFn = void (*)(Wnd* child);

    WndTreeNode() = default;
    WndTreeNode(const WndTreeNode&) = delete;
    WndTreeNode& operator=(const WndTreeNode&) = delete;

    void* QueryInterface(int32_t id) override {
        if (id == kUiTreeNodeInterface || id == kUiAnyInterface) return static_cast<WndTreeNode*>(this);
        return nullptr;
    }
    // Unlinks from a remaining parent and releases remaining children, with
    // the base operations only (no gate, no scripts).
    ~WndTreeNode() override;

    virtual bool AddChild(Wnd* child, bool force, bool append);
    virtual bool RemoveChild(Wnd* child, bool force);
    virtual void RemoveAllChildren(bool deleteThem);
    virtual Wnd* GetParent() const { return m_parent; }
    virtual Wnd* GetFirstChild() const { return m_firstChild; }
    virtual Wnd* GetLastChild() const { return m_lastChild; }
    virtual Wnd* GetNextSibling() const { return m_nextSibling; }
    virtual Wnd* GetPrevSibling() const { return m_prevSibling; }
    virtual bool IsDirectChild(const Wnd* w) const;
    // w is an ancestor of this node.
    virtual bool IsChildOf(const Wnd* w) const;
    virtual bool MoveChildToFirstPosition(Wnd* child);
    virtual bool MoveChildToLastPosition(Wnd* child);
    virtual bool MoveChildBefore(Wnd* child, Wnd* other);
    virtual bool MoveChildAfter(Wnd* child, Wnd* other);
    virtual bool OnBeforeAddChild(Wnd* child, bool force);
    virtual void OnAfterAddChild(Wnd* child);
    virtual bool OnBeforeRemoveChild(Wnd* child, bool force);
    virtual void OnAfterRemoveChild(Wnd* child);
    virtual bool OnBeforeAddToParent(Wnd* parent, bool force) {
        (void)parent, (void)force;
        return true;
    }
    virtual void OnAfterAddToParent(Wnd* parent) { (void)parent; }
    virtual bool OnBeforeRemoveFromParent(bool force) {
        (void)force;
        return true;
    }
    virtual void OnAfterRemoveFromParent(Wnd* parent) { (void)parent; }

    bool IsLocked() const { return m_locked; }
    void SetChildRelease(ChildReleaseFn fn) { m_childRelease = fn; }
    void SetDeleteChildren(bool d) { m_deleteChildren = d; }

protected:
    // This node as the window it is part of.
    Wnd* Self();
    void LinkChild(Wnd* child, bool append);
    void InsertBefore(Wnd* child, Wnd* other);
    void InsertAfter(Wnd* child, Wnd* other);
    void UnlinkChild(Wnd* child);
    void ReleaseChild(Wnd* child);
    // The base forms, without names, gate or scripts.
    bool BaseAddChild(Wnd* child, bool force, bool append);
    bool BaseRemoveChild(Wnd* child, bool force);
    void BaseRemoveAllChildren(bool deleteThem);

    bool m_locked = false;
    Wnd* m_parent = nullptr;
    Wnd* m_firstChild = nullptr;
    Wnd* m_lastChild = nullptr;
    Wnd* m_nextSibling = nullptr;
    Wnd* m_prevSibling = nullptr;
    bool m_deleteChildren = true;
    ChildReleaseFn m_childRelease = nullptr;
};

}  // namespace vk2
