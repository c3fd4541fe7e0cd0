/*
 * Turns a position within a range into the rectangle and texture coordinates of one window layer,
 * and offers this to properties and scripts. The setters store a value, limited where needed, and
 * run RecalcLayot, which takes the filled length from GetFillLength, places the bar layer and lets
 * UpdateBarTexCoords work from the placed rectangle. The minimum is kept at or below the maximum.
 * Set the range before the position, because a position is clamped at once to the range then in
 * force.
 */
#include "ui/widgets/controls/progress_bar_wnd.h"

#include <algorithm>
#include <cmath>

#include "script/script_method_args.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/widgets/controls/button_wnd.h"
#include "ui/widgets/controls/control_properties.h"

namespace vk2 {

namespace {

// These ids are tested before the base class is asked, so they must differ from the ids of Wnd, or
// its properties would be hidden.
enum ProgressBarPropertyId : int32_t {
    kPropPbStyle = 89,
    kPropBarLayer = 90,
    kPropRange = 91,
    kPropPos = 92,
    kPropNumSteps = 93,
    kPropBarEdges = 94,
};

const UiPropertyRecord kBarProperties[] = {
    {kPropPbStyle, "pbStyle", 1}, {kPropBarLayer, "barLayer", 1}, {kPropRange, "range", 1},
    {kPropPos, "pos", 1},         {kPropNumSteps, "numSteps", 1}, {kPropBarEdges, "barEdges", 1},
};

const ButtonFlagName kBarStyleNames[] = {
    {PBS_LEFT_TO_RIGHT, "PBS_LEFT_TO_RIGHT"},   {PBS_RIGHT_TO_LEFT, "PBS_RIGHT_TO_LEFT"},
    {PBS_TOP_TO_BOTTOM, "PBS_TOP_TO_BOTTOM"},   {PBS_BOTTOM_TO_TOP, "PBS_BOTTOM_TO_TOP"},
    {PBS_TEXTURE_CLAMP, "PBS_TEXTURE_CLAMP"},   {PBS_TEXTURE_REPEAT, "PBS_TEXTURE_REPEAT"},
    {PBS_TEXTURE_STRETCH, "PBS_TEXTURE_STRETCH"},
};

}  // namespace

ProgressBarWnd::ProgressBarWnd() { SetClassInfo(&s_classInfo); }

// The first hit in each list wins, so the layout can rely on exactly one direction and one texture
// bit. For example 0x36 holds directions 2 and 4 and textures 0x10 and 0x20, and becomes 0x12; 0
// becomes 0x41.
uint32_t ProgressBarWnd::NormalizeProgressBarStyle(uint32_t style) {
    uint32_t direction = PBS_LEFT_TO_RIGHT;
    for (uint32_t d : {PBS_LEFT_TO_RIGHT, PBS_RIGHT_TO_LEFT, PBS_TOP_TO_BOTTOM, PBS_BOTTOM_TO_TOP})
        if (style & d) {
            direction = d;
            break;
        }
    uint32_t texture = PBS_TEXTURE_STRETCH;
    for (uint32_t t : {PBS_TEXTURE_STRETCH, PBS_TEXTURE_CLAMP, PBS_TEXTURE_REPEAT})
        if (style & t) {
            texture = t;
            break;
        }
    return direction | texture;
}

// The result is relative to the window's own corner. A 200 by 20 window with edges 5, 2, 5, 2
// gives {5, 2, 190, 16}; edges wider than the window give a negative size, which RecalcLayot
// catches.
UiRect ProgressBarWnd::ClientArea() const {
    return UiRect{m_edges[0], m_edges[1], m_rect.w - m_edges[2] - m_edges[0], m_rect.h - m_edges[3] - m_edges[1]};
}

// Scales the position to the length, then rounds to the nearest whole step, halves going up. With
// range 0 to 100, length 200 and position 30 the fill is 60; with 4 steps of 50 that is 1.2 steps,
// so 50. With steps on, the length must be positive, since the step length is a divisor.
float ProgressBarWnd::GetFillLength(const UiRect& client) const {
    // An empty range, which is also the initial state, counts as unfilled; without this test the
    // next division would be by zero.
    if (m_max == m_min) return 0.0f;
    const float length = IsHorizontal() ? client.w : client.h;
    const float f = (m_pos - m_min) / (m_max - m_min) * length;
    if (m_steps == -1) return f;
    const float stepLength = length / float(m_steps);
    const float s = f / stepLength;
    float count = (std::ceil(s) - s > s - std::floor(s)) ? std::floor(s) : std::ceil(s);
    // Progress above 0.001 shows at least one step: position 5 in the same example is 0.2 steps
    // and rounds to none, yet fills 50.
    if (count == 0.0f && m_pos - m_min > 0.001f) count = 1.0f;
    return count * length / float(m_steps);
}

// Does nothing until m_barLayer names an existing layer, so the setters may be called before the
// layers are there.
void ProgressBarWnd::RecalcLayot() {
    if (m_barLayer < 0 || m_barLayer >= GetNumLayers()) return;
    const UiRect c = ClientArea();
    if (c.w <= 0.0f || c.h <= 0.0f) {
        // No room for a bar: it is empty rather than a division by zero.
        SetLayerRect(UiRect{c.x, c.y, 0.0f, 0.0f}, m_barLayer, 0);
        SetTextureCoordinates(0, 0, 1, 1, m_barLayer, 0);
        return;
    }
    const float f = GetFillLength(c);
    UiRect bar = c;
    if (IsHorizontal())
        bar.w = f;
    else
        bar.h = f;
    // The reversed directions keep the far edge fixed: in a client area at 5 with width 190, a
    // fill of 57 starts at 138 and ends at 195.
    if (m_pbStyle & PBS_RIGHT_TO_LEFT) bar.x = c.x + c.w - f;
    if (m_pbStyle & PBS_BOTTOM_TO_TOP) bar.y = c.y + c.h - f;
    // The rectangle has to be set first, because UpdateBarTexCoords reads it back from the layer.
    SetLayerRect(bar, m_barLayer, 0);
    UpdateBarTexCoords();
}

// Clamp mode uncovers the texture without squeezing it: a bar of 50 in 200 shows u from 0 to 0.25,
// or from 0.75 to 1 when filled from the right. Repeat mode shows one copy per step: 4 steps in
// 200 and a bar of 100 give u1 = 2. Stretch mode, and repeat mode without steps, keep 0 to 1.
void ProgressBarWnd::UpdateBarTexCoords() {
    if (m_barLayer < 0 || m_barLayer >= GetNumLayers()) return;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    const UiRect c = ClientArea();
    const UiRect b = GetLayerRectQuat(m_barLayer, 0);
    if (c.w > 0.0f && c.h > 0.0f) {
        if (m_pbStyle & PBS_TEXTURE_CLAMP) {
            if (m_pbStyle & PBS_LEFT_TO_RIGHT) u1 = b.w / c.w;
            if (m_pbStyle & PBS_RIGHT_TO_LEFT) u0 = 1.0f - b.w / c.w;
            if (m_pbStyle & PBS_TOP_TO_BOTTOM) v1 = b.h / c.h;
            if (m_pbStyle & PBS_BOTTOM_TO_TOP) v0 = 1.0f - b.h / c.h;
        } else if ((m_pbStyle & PBS_TEXTURE_REPEAT) && m_steps != -1) {
            if (IsHorizontal())
                u1 = float(m_steps) / c.w * b.w;
            else
                v1 = float(m_steps) / c.h * b.h;
        }
    }
    SetTextureCoordinates(u0, v0, u1, v1, m_barLayer, 0);
}

void ProgressBarWnd::ClampPos() { m_pos = (m_max < m_pos) ? m_max : std::max(m_min, m_pos); }

// The second argument prevails: SetRange(10, 5) gives the empty range 5 to 5, and the bar shows
// nothing.
void ProgressBarWnd::SetRange(float a, float b) {
    m_min = std::min(a, b);
    m_max = b;
    ClampPos();
    RecalcLayot();
}

// The minimum cannot pass the maximum. From the initial range of 0 to 0, SetMin(10) leaves 0, so
// raise the maximum first when moving both up.
void ProgressBarWnd::SetMin(float v) {
    m_min = std::min(v, m_max);
    ClampPos();
    RecalcLayot();
}

// Here the maximum prevails and pulls the minimum down: a range of 20 to 100 becomes 10 to 10
// after SetMax(10).
void ProgressBarWnd::SetMax(float v) {
    m_max = v;
    m_min = std::min(m_min, v);
    ClampPos();
    RecalcLayot();
}

void ProgressBarWnd::SetPos(float v) {
    m_pos = v > m_max ? m_max : v < m_min ? m_min : v;
    RecalcLayot();
}

void ProgressBarWnd::SetNumSteps(int32_t n) {
    // One step or fewer is stored as -1, the mark for a continuous bar, which also keeps zero out
    // of the step division.
    m_steps = n > 1 ? n : -1;
    RecalcLayot();
}

void ProgressBarWnd::SetProgressBarStyle(uint32_t style) {
    m_pbStyle = NormalizeProgressBarStyle(style);
    RecalcLayot();
}

void ProgressBarWnd::SetBarLayer(int32_t layer) {
    m_barLayer = layer;
    RecalcLayot();
}

void ProgressBarWnd::SetBarEdges(float l, float t, float r, float b) {
    m_edges[0] = l, m_edges[1] = t, m_edges[2] = r, m_edges[3] = b;
    RecalcLayot();
}

void ProgressBarWnd::SetRect(const UiRect& rect) {
    // The base call comes first, since the layout measures m_rect.
    Wnd::SetRect(rect);
    RecalcLayot();
}

bool ProgressBarWnd::PostLoad() {
    const bool result = Wnd::PostLoad();
    // A bar layer number set before its layer existed had no effect on the layout, so the bar is
    // laid out again after loading.
    RecalcLayot();
    return result;
}

const UiPropertyRecord* ProgressBarWnd::FindProperty(const char* name) {
    if (const UiPropertyRecord* r = controls::FindIn(kBarProperties, name)) return r;
    return Wnd::FindProperty(name);
}

const UiPropertyRecord* ProgressBarWnd::FindPropertyById(int32_t id) {
    if (const UiPropertyRecord* r = controls::FindIn(kBarProperties, id)) return r;
    return Wnd::FindPropertyById(id);
}

void ProgressBarWnd::GetPropertyIds(EngineArray<int32_t>& ids) {
    Wnd::GetPropertyIds(ids);
    controls::PushIds(kBarProperties, ids);
}

void ProgressBarWnd::GetPropertyNames(EngineArray<const char*>& names) {
    Wnd::GetPropertyNames(names);
    controls::PushNames(kBarProperties, names);
}

bool ProgressBarWnd::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropPbStyle: out.SetInt(int32_t(m_pbStyle)); return true;
        case kPropBarLayer: out.SetInt(m_barLayer); return true;
        case kPropRange: out.SetVector2(m_min, m_max); return true;
        case kPropPos: out.SetFloat(m_pos); return true;
        case kPropNumSteps: out.SetInt(m_steps); return true;
        case kPropBarEdges: out.SetVector4(m_edges[0], m_edges[1], m_edges[2], m_edges[3]); return true;
        default: return Wnd::GetProperty(id, out);
    }
}

bool ProgressBarWnd::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        // 65 is 0x41, left to right with a stretched texture, which is also the member's initial
        // value.
        case kPropPbStyle: out.SetInt(65); return true;
        case kPropBarLayer: out.SetInt(-1); return true;
        case kPropRange: out.SetVector2(0, 0); return true;
        case kPropPos: out.SetFloat(0); return true;
        case kPropNumSteps: out.SetInt(0); return true;
        case kPropBarEdges: out.SetVector4(0, 0, 0, 0); return true;
        default: return Wnd::GetDefaultPropertyValue(id, out);
    }
}

// Writes the members under the same limits as the setters but lays out once at the end; ids handed
// to the base class return before that.
bool ProgressBarWnd::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    switch (id) {
        case kPropPbStyle:
            // The style may come as text, parsed with the names in kBarStyleNames, or as a number;
            // both are normalised.
            m_pbStyle = NormalizeProgressBarStyle(
                value.Type() == kUiString
                    ? ButtonWnd::ParseBtnStyle(value.ToString(), kBarStyleNames, int(std::size(kBarStyleNames)))
                    : uint32_t(value.AsInt()));
            break;
        case kPropBarLayer: m_barLayer = value.AsInt(); break;
        case kPropRange: {
            const auto v = value.AsVector2();
            m_min = std::min(v[0], v[1]);
            m_max = v[1];
            ClampPos();
            break;
        }
        case kPropPos: {
            const float v = value.AsFloat();
            m_pos = v > m_max ? m_max : v < m_min ? m_min : v;
            break;
        }
        case kPropNumSteps: {
            const int32_t n = value.AsInt();
            m_steps = n > 1 ? n : -1;
            break;
        }
        case kPropBarEdges: {
            const auto v = value.AsVector4();
            // Edges arrive in the reference resolution and are kept in units of a 1024 by 768
            // screen. At 1280 by 960 the factor is 0.8, so 10 becomes 8; a reference size of 0 or
            // less leaves values unscaled.
            const float sx = reference.width > 0 ? 1024.0f / reference.width : 1.0f;
            const float sy = reference.height > 0 ? 768.0f / reference.height : 1.0f;
            m_edges[0] = v[0] * sx, m_edges[1] = v[1] * sy, m_edges[2] = v[2] * sx, m_edges[3] = v[3] * sy;
            break;
        }
        default: return Wnd::SetProperty(id, value, reference);
    }
    RecalcLayot();
    return true;
}

namespace {

using A = ScriptMethodArgs;
using namespace native_push;

// The methods below test the result for null, and then do nothing or push a neutral value.
ProgressBarWnd* SP(A* a) { return static_cast<ProgressBarWnd*>(a->Self<ProgressBarWnd>(ProgressBarWnd::s_classInfo)); }

// The getter text is pasted into the lambda, so it can use a, and it is evaluated only when the
// object is there.
#define PB_SET(name, getter)                   \
    {#name, [](A* a) {                         \
         if (auto* p = SP(a)) p->name(getter); \
         return 0;                             \
     }}

const ScriptMethod kBarMethods[] = {
    {"SetRange",
     [](A* a) {
         if (auto* p = SP(a)) {
             // Read in its own statement, because C++ leaves the evaluation order of call
             // arguments open.
             const float lo = a->GetFloat(1);
             p->SetRange(lo, a->GetFloat(2));
         }
         return 0;
     }},
    PB_SET(SetMin, a->GetFloat(1)),
    PB_SET(SetMax, a->GetFloat(1)),
    PB_SET(SetPos, a->GetFloat(1)),
    PB_SET(SetNumSteps, a->GetInt(1)),
    PB_SET(SetProgressBarStyle, a->GetUInt(1)),
    {"GetMin", [](A* a) { auto* p = SP(a); return F(a, p ? p->GetMin() : 0.0f); }},
    {"GetMax", [](A* a) { auto* p = SP(a); return F(a, p ? p->GetMax() : 0.0f); }},
    {"GetPos", [](A* a) { auto* p = SP(a); return F(a, p ? p->GetPos() : 0.0f); }},
    {"GetNumSteps", [](A* a) { auto* p = SP(a); return I(a, p ? p->GetNumSteps() : -1); }},
    {"GetProgressBarStyle", [](A* a) { auto* p = SP(a); return U(a, p ? p->GetProgressBarStyle() : 0u); }},
    {"AddProgressBarStyle",
     [](A* a) {
         if (auto* p = SP(a)) p->SetProgressBarStyle(p->GetProgressBarStyle() | a->GetUInt(1));
         return 0;
     }},
    {"RemoveProgressBarStyle",
     [](A* a) {
         // Removing the last bit of a group brings back its default: 0x42 without 0x2 is 0x40,
         // which is normalised to 0x41.
         if (auto* p = SP(a)) p->SetProgressBarStyle(p->GetProgressBarStyle() & ~a->GetUInt(1));
         return 0;
     }},
    {"HasProgressBarStyle",
     [](A* a) { auto* p = SP(a); return B(a, p && (p->GetProgressBarStyle() & a->GetUInt(1)) != 0); }},
    {"RecalcLayot",
     [](A* a) {
         if (auto* p = SP(a)) p->RecalcLayot();
         return 0;
     }},
    {nullptr, nullptr},
};

#undef PB_SET

UiObj* NewProgressBar() { return new ProgressBarWnd(); }

}  // namespace

ClassInfo ProgressBarWnd::s_classInfo("ProgressBarWnd", sizeof(ProgressBarWnd), nullptr, DestroyClassInstance,
                                      &Wnd::s_classInfo, kBarMethods);

// The factory and the script record are registered under the same name.
void InstallProgressBarClass() {
    DefaultUiClassRegistry::SetFactory("ProgressBarWnd", NewProgressBar);
    SetUiScriptClassRecord("ProgressBarWnd", &ProgressBarWnd::s_classInfo);
}

}  // namespace vk2
