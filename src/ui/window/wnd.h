// The base window: a rectangle relative to its parent in the virtual
// 1024 x 768 screen, a place in the window tree under "Root" (handle 0),
// layers per appearance, typed user data, an optional script table whose F_
// functions replace its default behaviour, and the interfaces by id that
// the UI manager, the dispatcher and the natives reach it through.
//
// A window answers: -1 and 0 the tree node, 1 the screen object, 3 the
// property holder, 4 the event receiver, 5 the definition loader, 6 the
// script object; any other id null.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "script/script_dict.h"
#include "ui/events/ui_callbacks.h"
#include "ui/layers/wnd_layer.h"
#include "ui/locale/wstr.h"
#include "ui/objects/ui_obj.h"
#include "ui/values/ui_value.h"
#include "ui/window/wnd_interfaces.h"
#include "ui/window/wnd_tree_node.h"

namespace vk2 {

class Animation;
class UiSound;

enum WndStyle : uint32_t {
    kWndNoLayers = 0x1,
    kWndIgnoreMouse = 0x2,
    kWndNoFocus = 0x4,
    kWndGrayed = 0x8,
    kWndNewFrame = 0x10,
    kWndFocusToChild = 0x20,
    kWndFocusOnLButton = 0x40,
    kWndFocusOnRButton = 0x80,
    kWndFocusOnMButton = 0x100,
    kWndNewFrameWhileAnimating = 0x200,
    kWndHorzFocusKeys = 0x400,
    kWndVertFocusKeys = 0x800,
    kWndFocusWraps = 0x1000,
    kWndAppearances = 0x2000,
};

enum WndAppearance : int32_t {
    WA_NORMAL = 0,
    WA_FOCUSED = 1,
    WA_GRAYED = 2,
};

// Callback ids of the window's F_ functions that the base calls.
enum WndCallbackId : int32_t {
    kCbDrawLayer = 2,
    kCbOnBeforeAddChild = 31,
    kCbOnAfterAddChild = 32,
    kCbOnBeforeRemoveChild = 33,
    kCbOnAfterRemoveChild = 34,
    kCbOnBeforeShowOnScreen = 35,
    kCbOnAfterShowOnScreen = 36,
    kCbOnBeforeHideFromScreen = 37,
    kCbOnAfterHideFromScreen = 38,
    kCbSubscribeOnEvents = 39,
    kCbUnsubscribeFromEvents = 40,
    kCbOnResetDevice = 43,
    kCbOnBeforeAddToParent = 44,
    kCbOnAfterAddToParent = 45,
    kCbOnBeforeRemoveFromParent = 46,
    kCbOnAfterRemoveFromParent = 47,
    kCbUpdateAppearance = 53,
    kCbCanUnlinkNow = 54,
    kCbOnScreenPosChanged = 55,
    kCbOnSizeChanged = 56,
    kCbDraw = 57,
};

struct WndUserData {
    UiValue value;
    int32_t saveType = 0;
};

class Wnd : public UiObj,
            public WndTreeNode,
            public IUiScreenObject,
            public IUiPropertyHolder,
            public IUiDefLoader,
            public IUiScriptObject,
            public IUiEventReceiver {
public:
    static constexpr int kMaxAppearanceLists = 14;
    static constexpr uint32_t kScriptTableNameCapacity = 123;
    // "Wnd": parent UiObj; its script methods come with the window natives.
    static ClassInfo s_classInfo;

    Wnd();
    ~Wnd() override;

    void* QueryInterface(int32_t id) override;

    // --- The window's virtual operations, in order. ------------------------
    const ClassInfo* GetClass() const override { return GetClassInfo(); }
    // Refused while the parent has another child of that name.
    void SetName(const char* name) override;
    bool Init() override;
    void Shutdown() override;
    virtual bool HasKind2Properties() const { return false; }
    virtual bool InitFromPrototype(Wnd* prototype);
    virtual void SetStyle(uint32_t bits);
    virtual int32_t GetNumAppearances() const { return (m_style & kWndAppearances) ? 3 : 1; }
    virtual void UpdateAppearance();
    virtual const char* GetAppearanceName(int32_t id) const;
    virtual int32_t GetAppearanceByName(const char* name) const;
    virtual int32_t GetNumLayers() const { return static_cast<int32_t>(m_layers[WA_NORMAL].size()); }

    virtual bool SetColor(uint32_t colour, int32_t layer, int32_t appearance);
    virtual bool SetLayerRect(const UiRect& rect, int32_t layer, int32_t appearance);
    virtual bool SetLayerVisible(bool visible, int32_t layer, int32_t appearance);
    virtual bool SetFrame(const char* name, int32_t layer, int32_t appearance);
    virtual bool SetTexture(const char* name, int32_t layer, int32_t appearance);
    virtual bool SetTextureHandle(UiResourceHandle handle, int32_t layer, int32_t appearance);
    virtual bool SetTextureU0(float v, int32_t layer, int32_t appearance);
    virtual bool SetTextureV0(float v, int32_t layer, int32_t appearance);
    virtual bool SetTextureU1(float v, int32_t layer, int32_t appearance);
    virtual bool SetTextureV1(float v, int32_t layer, int32_t appearance);
    virtual bool SetTextureCoordinates(float u0, float v0, float u1, float v1, int32_t layer, int32_t appearance);
    virtual bool SetDefaultTextureCoordinates(int32_t layer, int32_t appearance);
    virtual bool SetMaskRectQuat(const UiRect& rect, int32_t layer, int32_t appearance);
    virtual bool SetMaskTexture(const char* name, int32_t layer, int32_t appearance);
    virtual bool SetMaskTextureHandle(UiResourceHandle handle, int32_t layer, int32_t appearance);
    virtual bool SetTextHandle(UiResourceHandle handle, int32_t layer, int32_t appearance);
    virtual bool SetFont(int32_t font, int32_t layer, int32_t appearance);
    virtual bool SetTextFormatFlags(uint32_t flags, int32_t layer, int32_t appearance);
    virtual bool SetTextCharSpacing(int32_t spacing, int32_t layer, int32_t appearance);
    virtual bool SetTextWordSpacing(int32_t spacing, int32_t layer, int32_t appearance);
    virtual bool SetTextLineSpacing(int32_t spacing, int32_t layer, int32_t appearance);
    virtual bool SetBlendMode(int32_t mode, int32_t layer, int32_t appearance);
    virtual bool Reserved0(int32_t, int32_t) { return false; }
    virtual bool Reserved1(int32_t, int32_t) { return false; }

    virtual bool OnKeyboardKeyDown(int32_t key, UiHandle handle);
    virtual bool OnKeyboardKeyUp(int32_t, UiHandle) { return false; }
    virtual bool OnMouseLButtonDown(float x, float y, UiHandle handle);
    virtual bool OnMouseLButtonUp(float, float, UiHandle) { return false; }
    virtual bool OnMouseRButtonDown(float x, float y, UiHandle handle);
    virtual bool OnMouseRButtonUp(float, float, UiHandle) { return false; }
    virtual bool OnMouseMButtonDown(float x, float y, UiHandle handle);
    virtual bool OnMouseMButtonUp(float, float, UiHandle) { return false; }
    virtual bool OnMouseLButtonClick(float, float, UiHandle) { return false; }
    virtual bool OnMouseRButtonClick(float, float, UiHandle) { return false; }
    virtual bool OnMouseMButtonClick(float, float, UiHandle) { return false; }
    virtual bool OnMouseLButtonDblClick(float, float, UiHandle) { return false; }
    virtual bool OnMouseRButtonDblClick(float, float, UiHandle) { return false; }
    virtual bool OnMouseMButtonDblClick(float, float, UiHandle) { return false; }
    virtual bool OnMouseMove(float, float, float, float, UiHandle) { return false; }
    virtual bool OnMouseWheel(int32_t, float, float, UiHandle) { return false; }
    virtual bool OnJoystickKeyDown(int32_t key, UiHandle handle, int32_t deviceKind);
    virtual bool OnJoystickKeyDown_1(int32_t, UiHandle, int32_t) { return false; }
    virtual bool OnJoystickKeyUp(int32_t, UiHandle, int32_t) { return false; }
    virtual bool OnJoystickKeyUp_1(int32_t, UiHandle, int32_t) { return false; }
    virtual bool OnJoystickMove(const float* axes8, int32_t, UiHandle, int32_t) {
        (void)axes8;
        return false;
    }
    virtual bool OnJoystickMove_1(const float* axes8, int32_t, UiHandle, int32_t) {
        (void)axes8;
        return false;
    }
    // A typed character (a code point); true when taken. No script callback.
    virtual bool OnTextInput(int32_t, UiHandle) { return false; }
    virtual void OnObtainKeyboardFocus();
    virtual void OnLostKeyboardFocus();
    virtual void OnCaptureMouse() {}
    virtual void OnReleaseMouseCapture() {}
    virtual bool OnMouseIn(float, float, UiHandle) { return false; }
    virtual bool OnMouseOut(UiHandle) { return false; }
    virtual void SetU(int index, uint32_t value);
    virtual uint32_t GetU(int index) const;
    virtual const char* GetSoundName(int32_t) const { return ""; }
    virtual void SetSoundName(int32_t, const char*) {}
    // Sets the text of the normal appearance's text layer (the appearance
    // argument is not used).
    virtual bool SetText(const char16_t* text, int32_t layer, int32_t appearance);
    virtual bool SetText(const WStr& text, int32_t layer, int32_t appearance) {
        return SetText(text.GetText(), layer, appearance);
    }
    virtual int32_t GetFallbackAppearance(int32_t appearance) const {
        return (appearance == WA_FOCUSED || appearance == WA_GRAYED) ? WA_NORMAL : -1;
    }
    virtual void DrawLayerClipped(const WndDrawContext& context, WndLayer* layer, int32_t index);

    // --- Tree (the window's overrides). ------------------------------------
    bool AddChild(Wnd* child, bool force, bool append) override;
    bool RemoveChild(Wnd* child, bool force) override;
    void RemoveAllChildren(bool deleteThem) override;
    bool OnBeforeAddChild(Wnd* child, bool force) override;
    void OnAfterAddChild(Wnd* child) override;
    bool OnBeforeRemoveChild(Wnd* child, bool force) override;
    void OnAfterRemoveChild(Wnd* child) override;
    bool OnBeforeAddToParent(Wnd* parent, bool force) override;
    void OnAfterAddToParent(Wnd* parent) override;
    bool OnBeforeRemoveFromParent(bool force) override;
    void OnAfterRemoveFromParent(Wnd* parent) override;

    Wnd* GetChildByName(const char* name) const;
    Wnd* GetChildByUiHandle(UiHandle handle) const;
    bool CanUnlinkNow() const;
    bool IsInDelayedUnlinkState() const { return m_delayedUnlink; }
    // Whether this window or one above it plays its hide animation before it
    // leaves the screen: such a window takes no pointer, keys or pad.
    bool IsClosing() const;
    void TryDelayedUnlink();
    void CancelDelayedHide();

    // --- Screen object. -----------------------------------------------------
    void Draw(const WndDrawContext& context) override;
    UiRect GetRect() const override { return m_rect; }
    void SetRect(const UiRect& rect) override;
    bool IsOnScreen() const override;
    bool OnBeforeShowOnScreen(bool force) override;
    void OnAfterShowOnScreen() override;
    bool OnBeforeHideFromScreen(bool force) override;
    void OnAfterHideFromScreen() override;
    void OnResetDevice() override;

    // --- Property holder (the window's properties). -------------------------
    void RegisterProperties() override;
    bool GetProperty(int32_t id, UiValue& out) override;
    bool GetDefaultPropertyValue(int32_t id, UiValue& out) override;
    bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) override;
    int32_t GetPropertyId(const char* name) override;
    const char* GetPropertyName(int32_t id) override;
    int32_t GetPropertyKind(int32_t id) override;
    void GetPropertyIds(EngineArray<int32_t>& ids) override;
    void GetPropertyNames(EngineArray<const char*>& names) override;
    const UiPropertyRecord* FindProperty(const char* name) override;
    const UiPropertyRecord* FindPropertyById(int32_t id) override;

    // --- Definition loader. ---------------------------------------------------
    // Binds the table of the path, copies the prototype, applies the
    // properties, layers, animations, sounds and children (every step runs),
    // then uses the definition up (def = nil).
    bool LoadDefinition(const ScriptDict& table, const char* path) override;
    // F_Init (else Init), the children's F_PostLoad (else PostLoad), then the
    // effect layers of the normal appearance start, last first: whether
    // they all did.
    bool PostLoad() override;
    bool LoadLayers(const ScriptDict& layers, bool stretch);
    bool LoadChildren(const ScriptDict& children);
    bool LoadAnimations(const ScriptDict& table);
    bool LoadSounds(const ScriptDict& sounds);
    Wnd* GetPrototypeWnd() const;
    // Up the prototype chain; false at its end or at a repeated window.
    bool IsKindOfPrototype(const char* name) const;
    // The table <parent path>.<key>_<child name> for a copied child.
    bool RegisterPrototypeChild(Wnd* child, Wnd* prototypeChild);

    // --- Tooltip and cursor. -----------------------------------------------------
    void SetTooltipText(const char16_t* text);
    void SetTooltipTextHandle(UiResourceHandle handle);
    UiResourceHandle GetTooltipTextHandle() const { return m_tooltipString; }
    // The tooltip text object, refilled from its STRING resource when set.
    WStr& GetTooltipTextObject();
    void SetCursor(const char* name);
    const char* GetCursorName() const { return m_cursorName.CStr(); }
    UiResourceHandle GetCursor() const { return m_cursor; }
    void EnableCursor(bool enabled) { m_cursorEnabled = enabled; }
    bool IsCursorEnabled() const { return m_cursorEnabled; }
    bool IsPrototype() const { return m_isPrototype; }
    // Stores an appearance of 0 .. GetNumAppearances() - 1 that differs from
    // the current one; nothing is redrawn or updated.
    void SetAppearanceValue(int32_t appearance) {
        if (appearance != m_appearance && appearance >= 0 && appearance < GetNumAppearances()) m_appearance = appearance;
    }

    // --- Focus. ---------------------------------------------------------------------
    bool IsActivatable();
    Wnd* GetDefaultActivatableChild();
    const char* GetDefaultActivatableChildName() const { return m_defaultChildName.CStr(); }
    void SetDefaultActivatableChild(const char* name);
    void SetActivationOrder(int32_t order) { m_activationOrder = order; }
    int32_t GetActivationOrder() const { return m_activationOrder; }
    Wnd* GetFirstActivatableChild();
    Wnd* GetActiveChild() const;
    Wnd* GetNextActivatableChildEx(Wnd* current, bool forward, bool wrap);
    Wnd* GetNextActivatableChild(Wnd* current);
    bool HandleNavigationKey(int32_t key);
    void TakeKeyboardFocus();

    // --- Animations and sounds. -------------------------------------------------------
    Animation* GetAnimationByName(const char* name) const;
    Animation* GetAnimationById(int32_t id) const;
    int32_t GetNumAnimations() const { return static_cast<int32_t>(m_animations.size()); }
    void StartAnimation(Animation* animation, float time);
    void StartAnimationByName(const char* name, float time);
    void StopAnimation(Animation* animation);
    void StopAllAnimations();
    void UpdateAnimations(float dt, float gameDt);
    bool IsPlayingAnimation() const;
    int32_t GetNumPlayingAnimations() const { return m_playingAnimations.Count(); }
    Animation* GetPlayingAnimation(int32_t position) const;
    void EnableAnimation(const char* name, bool enabled);
    bool IsPlayingHidingAnimation() const { return m_hidingAnimationId != -1; }
    void SetDefaultAnimation(int32_t which, const char* name);
    const char* GetDefaultAnimationName(int32_t which) const;
    void OnHideAnimationEnd();
    UiSound* AddSound(const char* name);
    void RemoveSound(const char* name);
    UiSound* GetSound(const char* name) const;
    const std::vector<UiSound*>& Sounds() const { return m_sounds; }
    void StopAllSounds();
    void PlaySound(const char* name);
    void StopSound(const char* name);
    bool IsSoundPlaying(const char* name) const;

    // --- Script object. ------------------------------------------------------
    ScriptDict* GetScriptTable() override { return &m_scriptTable; }
    void SetI(int index, int32_t value) override;
    void SetF(int index, float value) override;
    void SetB(int index, bool value) override;
    void SetS(int index, const char* text) override;
    void SetO(int index, vk2Unk* object) override;
    void SetV(int index, const Vec3& value) override;
    void SetQ(int index, const Quat& value) override;
    int32_t GetI(int index) const override;
    float GetF(int index) const override;
    bool GetB(int index) const override;
    const char* GetS(int index) const override;
    vk2Unk* GetO(int index) const override;
    Vec3 GetV(int index) const override;
    Quat GetQ(int index) const override;
    void SetNumUserData(int count) override;
    int GetNumUserData() const override { return static_cast<int>(m_userData.size()); }
    void SetUserDataSaveType(int index, int32_t saveType) override;
    int32_t GetUserDataSaveType(int index) const override;

    // --- Event receiver. -----------------------------------------------------
    void SubscribeOnEvents() override;
    void UnsubscribeFromEvents() override;
    bool OnUiEvent(const UiEvent& event) override;

    // --- Rectangles and coordinates. -----------------------------------------
    void SetLeft(float x);
    void SetTop(float y);
    void SetWidth(float w);
    void SetHeight(float h);
    UiRect ToScreen(const UiRect& rect) const;
    UiPoint PointToWindow(const UiPoint& screen) const;
    float XToWindow(float x) const;
    float YToWindow(float y) const;
    UiRect ToWindow(const UiRect& screen) const;
    float XToParent(float x) const;
    float YToParent(float y) const;
    UiRect ToParent(const UiRect& rect) const;
    UiPoint PointToParent(const UiPoint& point) const;
    // The sum of left and top over the window and its ancestors.
    UiPoint AbsolutePosition() const;
    void CheckScreenPos();
    void OnScreenPosChanged(float oldX, float oldY);

    // --- Layers. ---------------------------------------------------------------
    // The layer a getter reads (own, else with style 0x2000 the inherited
    // one); -1 resolved against the normal appearance; null when none.
    WndLayer* FindLayerForRead(int32_t layer, int32_t appearance, int32_t typeMask) const;
    // The layer of the appearance's own list (nothing inherited).
    WndLayer* GetLayer(int32_t layer, int32_t appearance, int32_t typeMask) const;
    // Places a layer (owned from then on) at an index of an appearance's
    // list, growing the list with nulls; a layer there before is destroyed.
    // False (the layer destroyed) for an appearance outside the lists in
    // use or a negative index.
    bool PlaceLayer(WndLayer* layer, int32_t index, int32_t appearance);
    // A new layer of the type from CreateWndLayer placed at the index.
    WndLayer* CreateLayer(int32_t type, int32_t index, int32_t appearance);
    uint32_t GetColor(int32_t layer, int32_t appearance) const;
    UiRect GetLayerRectQuat(int32_t layer, int32_t appearance) const;
    UiRect GetMaskRectQuat(int32_t layer, int32_t appearance) const;
    bool IsLayerVisible(int32_t layer, int32_t appearance) const;
    int32_t GetBlendMode(int32_t layer, int32_t appearance) const;
    UiResourceHandle GetFrame(int32_t layer, int32_t appearance) const;
    const char* GetFrameName(int32_t layer, int32_t appearance) const;
    UiResourceHandle GetTexture(int32_t layer, int32_t appearance) const;
    const char* GetTextureName(int32_t layer, int32_t appearance) const;
    UiResourceHandle GetMaskTexture(int32_t layer, int32_t appearance) const;
    const char* GetMaskTextureName(int32_t layer, int32_t appearance) const;
    float GetTextureU0(int32_t layer, int32_t appearance) const;
    float GetTextureV0(int32_t layer, int32_t appearance) const;
    float GetTextureU1(int32_t layer, int32_t appearance) const;
    float GetTextureV1(int32_t layer, int32_t appearance) const;
    int32_t GetFont(int32_t layer, int32_t appearance) const;
    uint32_t GetTextFormatFlags(int32_t layer, int32_t appearance) const;
    int32_t GetTextCharSpacing(int32_t layer, int32_t appearance) const;
    int32_t GetTextWordSpacing(int32_t layer, int32_t appearance) const;
    int32_t GetTextLineSpacing(int32_t layer, int32_t appearance) const;
    vk2Unk* GetVertexStream(int32_t layer, int32_t appearance) const;
    vk2Unk* GetPacketDrawing(int32_t layer, int32_t appearance) const;
    // Normal appearance only.
    const char16_t* GetText(int32_t layer) const;
    UiResourceHandle GetTextHandle(int32_t layer) const;
    vk2Unk* GetEffectsPool(int32_t layer) const;
    bool SetLayerLeft(float v, int32_t layer, int32_t appearance);
    bool SetLayerTop(float v, int32_t layer, int32_t appearance);
    bool SetLayerWidth(float v, int32_t layer, int32_t appearance);
    bool SetLayerHeight(float v, int32_t layer, int32_t appearance);
    // Every layer of every list in use learns the new and old window size.
    void LayoutLayers(float oldWidth, float oldHeight);
    void ValidateMainEffectPos();

    // --- Drawing. ----------------------------------------------------------------
    void DrawLayers(const WndDrawContext& context, int32_t first, int32_t count);
    void DrawChildren(const WndDrawContext& context);
    // The layer of the current appearance through DrawLayerClipped, also one
    // the script draws.
    void DrawLayer(const WndDrawContext& context, int32_t index);

    // --- Script table. --------------------------------------------------------------
    // Takes the table at a dotted global path as the window's table (t.w =
    // the window), then lets UI:SetupWndInheritance(table) link it to its
    // class and prototype tables. No such table: no table, name "". A path
    // longer than 123 characters is refused (ERROR) and changes nothing.
    bool SetupWndInheritance(const char* path);
    const char* GetScriptTableName() const { return m_scriptTableName.CStr(); }
    // F_<callback> on the window's table: true when the table defines it.
    bool CallScript(int32_t callbackId, UiValue* result, std::initializer_list<UiCallbackArg> args = {});
    // A callback with a boolean answer; answer is set when the script ran.
    bool CallScriptBool(int32_t callbackId, bool& answer, std::initializer_list<UiCallbackArg> args = {});

    // --- Fields other code reads. ------------------------------------------------
    uint32_t GetStyle() const { return m_style; }
    int32_t GetAppearance() const { return m_appearance; }
    int32_t GetFirstOverlayLayer() const { return m_firstOverlayLayer; }
    void SetFirstOverlayLayer(int32_t index) { m_firstOverlayLayer = index; }
    bool NeedsDeviceReset() const { return m_needsDeviceReset; }
    int32_t ListsInUse() const { return m_listsInUse; }
    const std::vector<WndLayer*>& LayerList(int32_t appearance) const { return m_layers[appearance]; }
    UiPoint ScreenPos() const { return m_screenPos; }
    const char* GetPrototypeName() const { return m_prototypeName.CStr(); }
    void SetPrototypeHandle(UiHandle h) { m_prototypeHandle = h; }
    UiHandle GetPrototypeHandle() const { return m_prototypeHandle; }

protected:
    // The resolved index for a setter, or -1 (see the layer rules).
    int32_t ResolveSetterIndex(int32_t layer, int32_t appearance, int32_t typeMask) const;
    // Runs a setter: own layer, else copy-on-write from the fallback source.
    // apply sets the value; equal tells whether a layer already holds it.
    template <typename Apply, typename Equal>
    bool SetOnLayer(int32_t layer, int32_t appearance, int32_t typeMask, Apply apply, Equal equal);
    WndLayer* ResolveRead(int32_t layer, int32_t appearance, int32_t typeMask) const;
    void DestroyLayers();
    // An animation's entry in the playing list becomes -1.
    void MarkAnimationStopped(int32_t id);
    // Stops and frees the animations (after the update loop when the window
    // is shut down from inside its own UpdateAnimations).
    void ShutdownAnimations();
    void DestroyAnimations();
    void DestroySounds();
    void ForceUnlinkFromParent();
    void NotifyChildrenAfterShow();
    WndUserData* UserData(int index);
    const WndUserData* UserData(int index) const;

    UiRect m_rect;
    uint32_t m_style = 0;
    std::vector<WndLayer*> m_layers[kMaxAppearanceLists];
    int32_t m_listsInUse = 1;
    UiResourceHandle m_cursor = kUiResourceNone;
    FixedString<59> m_cursorName;
    bool m_cursorEnabled = true;
    std::vector<WndUserData> m_userData;
    FixedString<59> m_prototypeName;
    UiHandle m_prototypeHandle = kUiHandleNone;
    bool m_needsDeviceReset = true;
    int32_t m_appearance = WA_NORMAL;
    int32_t m_activationOrder = -1;
    FixedString<59> m_defaultChildName;
    std::vector<Animation*> m_animations;
    EngineArray<int32_t> m_playingAnimations;
    bool m_delayedUnlink = false;
    FixedString<59> m_hideAnimationName;
    FixedString<59> m_showAnimationName;
    int32_t m_hidingAnimationId = -1;
    UiResourceHandle m_tooltipString = kUiResourceNone;
    int32_t m_firstOverlayLayer = -1;
    bool m_isPrototype = false;
    std::vector<UiSound*> m_sounds;
    ScriptDict m_scriptTable;
    FixedString<kScriptTableNameCapacity> m_scriptTableName;
    UiPoint m_screenPos;
    WStr m_tooltip;
};

}  // namespace vk2
