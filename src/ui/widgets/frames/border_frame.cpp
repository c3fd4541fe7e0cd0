/*
 * Loads a nine-part frame from a token stream and draws it as a background, four corners and four
 * repeated edges. Load converts the sizes to a 1024 by 768 space and takes a texture handle for
 * each named part; Draw and the script getters only read what it stored. Until Load has run, the
 * part count is zero and Draw does nothing. The frame holds its handles until a part is renamed or
 * the frame is destroyed.
 */
#include "ui/widgets/frames/border_frame.h"

#include <string>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "script/script_method_args.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/ui_script_classes.h"

namespace vk2 {

namespace {

// The position in this table is the part number, so the order must match BorderFramePart:
// "borderT" is entry 5, as is kFrameBorderT.
const char* const kPartKeys[kFramePartCount] = {"cornerLT", "cornerRT", "cornerLB", "cornerRB", "borderL",
                                                "borderT",  "borderR",  "borderB",  "background"};

UiResourceManager* Store() { return g_uiManager ? g_uiManager->Resources() : nullptr; }

// A numeric token as a float literal, else as an integer; 0 for others.
float NumberValue(const LexanToken& t) {
    if (t.Kind() != kTokenNumber) return 0.0f;
    float f = 0.0f;
    if (t.ParseFloat(&f)) return f;
    int i = 0;
    if (t.ParseInt(&i)) return float(uint32_t(i));
    return 0.0f;
}

// A string token is decoded by the lexer, at most 255 characters into a buffer of 256; any other
// token is taken as it stands in the source. A length of zero or less gives an empty name.
std::string NameOf(const LexanToken& t) {
    if (t.Kind() == kTokenString) {
        char text[256];
        const int n = t.GetString(text, 255);
        return std::string(text, n > 0 ? size_t(n) : 0);
    }
    return std::string(t.begin, t.end);
}

using A = ScriptMethodArgs;
BorderFrame* Self(A* a) { return a->Self<BorderFrame>(BorderFrame::s_classInfo); }

int GetTexture(A* a) {
    BorderFrame* f = Self(a);
    const int index = a->GetInt(1);
    a->PushInt(f ? f->GetTexture(index) : -1);
    return 1;
}

// The getter is a template argument, so each size becomes a plain function that fits the method
// table.
template <float (BorderFrame::*Get)() const>
int GetSize(A* a) {
    BorderFrame* f = Self(a);
    a->PushFloat(f ? (f->*Get)() : 0.0f);
    return 1;
}

int IsBgInner(A* a) {
    BorderFrame* f = Self(a);
    a->PushBool(f && f->IsBgInner());
    return 1;
}

const ScriptMethod kBorderFrameMethods[] = {
    {"GetTexture", GetTexture},
    {"GetBorderWidth", GetSize<&BorderFrame::BorderWidth>},
    {"GetBorderHeight", GetSize<&BorderFrame::BorderHeight>},
    {"GetVisibleBorderWidth", GetSize<&BorderFrame::VisibleBorderWidth>},
    {"GetVisibleBorderHeight", GetSize<&BorderFrame::VisibleBorderHeight>},
    {"GetCornerWidth", GetSize<&BorderFrame::CornerWidth>},
    {"GetCornerHeight", GetSize<&BorderFrame::CornerHeight>},
    {"IsBgInner", IsBgInner},
    {nullptr, nullptr},
};

}  // namespace

ClassInfo BorderFrame::s_classInfo("BorderFrame", sizeof(BorderFrame), CreateClassInstance<BorderFrame>,
                                   DestroyClassInstance, &WndFrame::s_classInfo, kBorderFrameMethods);

BorderFrame::BorderFrame() {
    SetClassInfo(&s_classInfo);
    // The handle array has no initial value of its own; without this fill, destroying a frame that
    // was never loaded would release random handles.
    for (UiResourceHandle& h : m_handles) h = kUiResourceNone;
}

BorderFrame::~BorderFrame() {
    ReleaseTextures();
    m_handleCount = m_nameCount = 0;
}

void BorderFrame::ReleaseTextures() {
    UiResourceManager* store = Store();
    for (UiResourceHandle& h : m_handles) {
        // The store may be gone or the handle stale by now, so both are tested. The handle is
        // cleared in either case, which makes a second call harmless.
        if (h != kUiResourceNone && store && store->IsResourceHandleValid(h)) store->ReleaseResourceHandle(h);
        h = kUiResourceNone;
    }
}

bool BorderFrame::Load(Lexan& lexer) {
    std::string missing;  // the texture names already reported, each as "|name|"
    // Only slots beyond the present count are reset. On a second Load the handles already held
    // survive until their part is named again, and are released there.
    for (int32_t i = m_handleCount; i < kFramePartCount; ++i) m_handles[i] = kUiResourceNone;
    m_handleCount = kFramePartCount;
    for (int32_t i = m_nameCount; i < kFramePartCount; ++i) m_names[i].Clear();
    m_nameCount = kFramePartCount;
    bool result = true;

    const float w = cvars::r_width.GetFloat(), h = cvars::r_height.GetFloat();
    // A screen width of zero would divide by zero, so 0.75, the 4:3 ratio, is used instead.
    const AspectReference ref = GetNearestAspectRatio(w != 0.0f ? h / w : 0.75f);
    const float refW = float(ref.width), refH = float(ref.height);
    UiResourceManager* store = Store();

    LexanToken key, value;
    while (lexer.ReadToken(&key)) {
        float* pair = nullptr;
        if (key.Equals("borderWidth"))
            pair = m_border;
        else if (key.Equals("borderVisWidth"))
            pair = m_visibleBorder;
        else if (key.Equals("cornerSize"))
            pair = m_corner;
        if (pair) {
            const float v = lexer.ReadToken(&value) ? NumberValue(value) : 0.0f;
            // One pixel size gives two virtual sizes, because virtual units need not be square.
            // With a reference of 1920 by 1080, a value of 30 becomes 16 wide and about 21.3 high.
            pair[0] = v / refW * 1024.0f;
            pair[1] = v / refH * 768.0f;
            continue;
        }
        if (key.Equals("innerBg")) {
            m_innerBg = lexer.ReadToken(&value) && value.ToInt() != 0;
            continue;
        }
        int32_t part = -1;
        for (int32_t i = 0; i < kFramePartCount; ++i)
            if (key.Equals(kPartKeys[i])) part = i;
        // An unknown token is passed over alone; the token after it is then tested as a key.
        if (part < 0) continue;
        const std::string name = lexer.ReadToken(&value) ? NameOf(value) : std::string();
        m_names[part] = name.c_str();
        // A part named twice gives the texture it had back.
        if (m_handles[part] != kUiResourceNone && store && store->IsResourceHandleValid(m_handles[part]))
            store->ReleaseResourceHandle(m_handles[part]);
        m_handles[part] = store && !name.empty() ? store->FindHandleByName(m_names[part].CStr(), 1) : kUiResourceNone;
        if (m_handles[part] == kUiResourceNone) {
            // One line for a missing texture, however many parts name it.
            if (missing.find("|" + name + "|") == std::string::npos) {
                // The bars on both sides keep a name from matching inside a longer one: "|edge|"
                // is not found in "|edge2|".
                missing += "|" + name + "|";
                VK2_ERROR("BorderFrame: '%s': %s names no texture '%s'", lexer.GetSourceName(), kPartKeys[part],
                          name.c_str());
            }
            // Reading goes on after a missing texture, so the remaining parts are still loaded.
            result = false;
        }
    }
    return result;
}

void BorderFrame::Draw(const UiRect& r, const UiRect& clip, uint32_t colour) {
    UiDrawer* d = g_uiManager ? g_uiManager->Drawer() : nullptr;
    if (!d) return;
    const float x = r.x, y = r.y, w = r.w, h = r.h;
    const float bw = m_border[0], bh = m_border[1], cw = m_corner[0], ch = m_corner[1];
    const UiResourceHandle* t = m_handles;
    if (m_handleCount < kFramePartCount) return;
    if (t[kFrameBackground] != kUiResourceNone) {
        // An inner background is inset by the border on all sides: a 200 by 100 rectangle with a
        // border of 10 by 8 leaves 180 by 84. It is drawn first, so that edges and corners lie
        // over it.
        const UiRect bg = m_innerBg ? UiRect{x + bw, y + bh, w - 2.0f * bw, h - 2.0f * bh} : r;
        d->DrawRepeatedRect(bg, clip, t[kFrameBackground], colour);
    }
    // Taking the difference of two positions repeats the rounding of x + cw, which is also where
    // the top and bottom edges start.
    const float cornerW = (x + cw) - x, cornerH = (y + ch) - y;
    const float right = (x + w) - cw, bottom = (y + h) - ch;
    const struct {
        int32_t part;
        float x, y;
    } corners[] = {{kFrameCornerLT, x, y}, {kFrameCornerRT, right, y}, {kFrameCornerRB, right, bottom},
                   {kFrameCornerLB, x, bottom}};
    for (const auto& c : corners)
        if (t[c.part] != kUiResourceNone)
            d->DrawClippedRect({c.x, c.y, cornerW, cornerH}, clip, t[c.part], colour, 0.0f, 0.0f, 1.0f, 1.0f);
    const float edgeW = (x + bw) - x, edgeH = (y + bh) - y;
    // Edges fill the gap between corners. With a height of 100 and corners 16 high, the side edges
    // run 68 units from y + 16 to y + 84, where the bottom corners begin.
    d->DrawRepeatedRect({x, y + ch, edgeW, h - 2.0f * ch}, clip, t[kFrameBorderL], colour);
    d->DrawRepeatedRect({(x + w) - bw, y + ch, edgeW, h - 2.0f * ch}, clip, t[kFrameBorderR], colour);
    d->DrawRepeatedRect({x + cw, y, w - 2.0f * cw, edgeH}, clip, t[kFrameBorderT], colour);
    d->DrawRepeatedRect({x + cw, (y + h) - bh, w - 2.0f * cw, edgeH}, clip, t[kFrameBorderB], colour);
}

void InstallFrameClasses() {
    SetUiScriptClassRecord("WndFrame", &WndFrame::s_classInfo);
    SetUiScriptClassRecord("BorderFrame", &BorderFrame::s_classInfo);
}

}  // namespace vk2
