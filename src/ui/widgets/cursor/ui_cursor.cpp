/*
 * Reads a cursor description, holds a texture handle for each frame and advances the current frame
 * with time. Read parses the keys and passes the texture base and count to LoadFrames, which drops
 * the old handles before looking up new ones; the destructor drops them too. Update keeps a
 * fractional frame position, from which GetCurFrame takes the whole part. InstallCursorClass makes
 * this the class behind the existing Cursor record.
 */
#include "ui/widgets/cursor/ui_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "script/script_method_args.h"
#include "ui/manager/ui_manager.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_script_classes.h"

namespace vk2 {

using namespace native_push;
using A = ScriptMethodArgs;

namespace {

// The object is checked against Cursor's record but cast to UiCursor, so objects under that record
// must be UiCursors, as both factories below make them.
UiCursor* C(A* a) { return static_cast<UiCursor*>(a->Self<Cursor>(Cursor::s_classInfo)); }

const ScriptMethod kCursorMethods[] = {
    {"GetName", [](A* a) { auto* c = C(a); return Str(a, c ? c->GetName() : ""); }},
    {"GetTexture", [](A* a) { auto* c = C(a); return I(a, c ? c->GetTexture() : -1); }},
    {"GetTextureForFrame", [](A* a) { auto* c = C(a); return I(a, c ? c->GetTextureForFrame(a->GetInt(1)) : -1); }},
    {"GetWidth", [](A* a) { auto* c = C(a); return F(a, c ? c->GetWidth() : 0.0f); }},
    {"GetHeight", [](A* a) { auto* c = C(a); return F(a, c ? c->GetHeight() : 0.0f); }},
    {"GetSpotPointX", [](A* a) { auto* c = C(a); return F(a, c ? c->GetSpotX() : 0.0f); }},
    {"GetSpotPointY", [](A* a) { auto* c = C(a); return F(a, c ? c->GetSpotY() : 0.0f); }},
    {"GetFps", [](A* a) { auto* c = C(a); return F(a, c ? c->GetFps() : 0.0f); }},
    {"GetNumFrames", [](A* a) { auto* c = C(a); return I(a, c ? c->GetNumFrames() : 0); }},
    {"Update",
     [](A* a) {
         if (auto* c = C(a)) c->Update(a->GetFloat(1));
         return 0;
     }},
    {"GetCurFrame", [](A* a) { auto* c = C(a); return U(a, c ? c->GetCurFrame() : 0u); }},
    {"SetCurFrame",
     [](A* a) {
         if (auto* c = C(a)) c->SetCurFrame(a->GetUInt(1));
         return 0;
     }},
    {nullptr, nullptr},
};

vk2Unk* NewCursor() { return new UiCursor(); }
Cursor* NewCursorObject() { return new UiCursor(); }

// A value of size, spot or fps: a number (a sign may lead), anything else 0.
float ReadNumber(Lexan& lexer) {
    float f = 0.0f;
    return lexer.ReadFloat(&f) ? f : 0.0f;
}

}  // namespace

void InstallCursorClass() {
    // The landed record keeps its identity (windows and the manager test
    // against it); it gains the methods and the factory here.
    Cursor::s_classInfo.methods = kCursorMethods;
    Cursor::s_classInfo.create = NewCursor;
    // The size has to agree with the object that NewCursor creates, which is larger than a plain
    // Cursor.
    Cursor::s_classInfo.instanceSize = sizeof(UiCursor);
    Cursor::SetFactory(NewCursorObject);
    SetUiScriptClassRecord("Cursor", &Cursor::s_classInfo);
}

UiCursor::~UiCursor() { ReleaseFrames(); }

// The store given to Read takes precedence over the manager's; the result can be null, and callers
// test for that.
UiResourceManager* UiCursor::Store() const {
    if (m_store) return m_store;
    return g_uiManager ? g_uiManager->Resources() : nullptr;
}

// Unknown tokens are skipped one by one. On failure the frames are left as they were, but the
// fields already read keep their new values.
bool UiCursor::Read(Lexan& lexer, UiResourceManager* store) {
    m_store = store;
    FixedString<56> base;
    int32_t count = 1;
    char text[256];
    LexanToken t;
    // A token is a length-bound piece of the source, so it is copied and terminated here, cut to
    // 255 characters. If no token is left, the target stays unchanged.
    auto readText = [&](auto& out) {
        LexanToken v;
        if (!lexer.ReadToken(&v)) return;
        const size_t n = std::min<size_t>(v.Length(), sizeof text - 1);
        std::memcpy(text, v.begin, n);
        text[n] = 0;
        out = text;  // clamped to the capacity
    };
    while (lexer.ReadToken(&t)) {
        if (t.Equals("name")) {
            readText(m_name);
        } else if (t.Equals("texture")) {
            readText(base);
        } else if (t.Equals("size")) {
            m_width = ReadNumber(lexer);
            m_height = ReadNumber(lexer);
        } else if (t.Equals("spot")) {
            m_spotX = ReadNumber(lexer);
            m_spotY = ReadNumber(lexer);
        } else if (t.Equals("numFrames")) {
            int n = 0;
            // An unreadable count becomes 0, which LoadFrames treats like 1: a single frame under
            // the base name.
            count = lexer.ReadInt(&n) ? n : 0;
        } else if (t.Equals("fps")) {
            m_fps = ReadNumber(lexer);
        }
    }
    if (m_name.IsEmpty() || base.IsEmpty()) {
        VK2_ERROR("Cursor: a cursor block needs a name and a texture (%s)", lexer.GetSourceName());
        return false;
    }
    if (count < 0 || count > kMaxFrames) {
        VK2_ERROR("Cursor '%s': %d frames (at most %d)", m_name.CStr(), count, kMaxFrames);
        return false;
    }
    LoadFrames(base.CStr(), count);
    return true;
}

void UiCursor::LoadFrames(const char* base, int32_t count) {
    ReleaseFrames();
    if (count < 0 || count > kMaxFrames) return;
    UiResourceManager* store = Store();
    auto lookUp = [&](const char* name) {
        // The look-up takes the cursor's reference.
        m_frames.push_back(store ? store->FindHandleByName(name, 1) : kUiResourceNone);
    };
    if (count <= 1) {
        lookUp(base);
        return;
    }
    m_frames.reserve(size_t(count));
    char name[80];
    for (int32_t k = 1; k <= count; ++k) {
        // Numbers start at 1 with at least two digits: "arrow" with 3 frames looks up arrow_01 to
        // arrow_03, and frame 100 would be arrow_100.
        std::snprintf(name, sizeof name, "%s_%02d", base, k);
        lookUp(name);
    }
}

void UiCursor::ReleaseFrames() {
    UiResourceManager* store = Store();
    for (UiResourceHandle& h : m_frames) {
        if (store && store->IsResourceHandleValid(h)) {
            IUiResource* r = store->GetResource(h);
            // A handle is given back only while the resource counts more than one reference, so
            // the last one is not dropped here.
            if (r && r->GetRefCount() > 1) store->ReleaseResourceHandle(h);
        }
        h = kUiResourceNone;
    }
    m_frames.clear();
}

// With 8 frames at 10 fps, a position of 6 and a dt of 0.25 reach 8.5, which wraps to 0.5. Keeping
// the fraction lets short time steps add up to a frame change.
void UiCursor::Update(float dt) {
    if (m_frames.empty()) return;
    const float n = float(m_frames.size());
    float f = m_fps * dt + m_curFrame;
    f = f - n * std::trunc(f / n);
    // A step backwards wraps into the frame list rather than before it.
    if (f < 0.0f) f += n;
    // Written as a negated test so that NaN also lands on 0, as does a tiny negative value that
    // rounds up to n when n is added.
    if (!(f >= 0.0f && f < n)) f = 0.0f;
    m_curFrame = f;
}

}  // namespace vk2
