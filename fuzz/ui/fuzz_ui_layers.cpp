// Fuzzes layer entries: the input builds one entry table, key by key (each
// key of the texture, mask, frame and text layers, and the aspect table)
// with a number (NaN, infinities and huge values among them), a string, a
// boolean, a table of numbers or strings, or a Quat; the entry is loaded
// into a layer of every type, each is laid out, copied and drawn through
// the drawer on the recording backend, and the layers are destroyed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/math/quat.h"
#include "fuzz_ui_drawing_start.h"
#include "script/lua_api.h"
#include "script/script_dict.h"
#include "script/value_types.h"
#include "ui/layers/wnd_layer.h"

namespace {

const char* const kKeys[] = {"layerType", "rect",         "rectAbs",     "color",       "visible",    "layerStyle",
                             "blendMode", "texture",      "tcs",         "tcs0",        "maskTexture", "maskRect",
                             "maskRectAbs", "frame",      "text",        "formatFlags", "formatInfoSz", "font",
                             "charSpacing", "wordSpacing", "lineSpacing", "height",     "patternName", "asp_3x4"};

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    float Number() {
        switch (Byte() % 8) {
            case 0: return NAN;
            case 1: return INFINITY;
            case 2: return -INFINITY;
            case 3: return 1e30f;
            case 4: return float(Byte()) - 16.0f;
            default: {
                uint32_t bits = 0;
                for (int i = 0; i < 4; ++i) bits = bits << 8 | Byte();
                float f;
                std::memcpy(&f, &bits, sizeof f);
                return f;
            }
        }
    }
    std::string Text() {
        const size_t length = Byte() % 3 == 0 ? size_t(Byte()) * 32 : Byte() % 16;
        std::string s;
        for (size_t i = 0; i < length; ++i) s += char(n ? Byte() : 'x');
        return s;
    }
};

// One value on the stack, of a kind the input picks; depth limits tables.
void PushValue(lua_State* L, Reader& r, int depth) {
    switch (r.Byte() % 7) {
        case 0: lua_pushnumber(L, r.Number()); break;
        case 1: {
            // A name of a resource the store holds, now and then.
            static const char* const kNames[] = {"a", "b", "^Red", "^a", "TF_LEFT TF_VCENTER", "Default"};
            const uint8_t pick = r.Byte();
            const std::string s = pick < 128 ? std::string(kNames[pick % 6]) : r.Text();
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case 2: lua_pushboolean(L, r.Byte() & 1); break;
        case 3: {
            vk2::Quat q;
            q.x = r.Number(), q.y = r.Number(), q.z = r.Number(), q.w = r.Number();
            vk2::PushScriptQuat(L, q);
            break;
        }
        case 4:
        case 5: {
            lua_newtable(L);
            const int count = r.Byte() % 6;
            for (int i = 1; i <= count; ++i) {
                if (depth < 2 && r.Byte() % 4 == 0)
                    PushValue(L, r, depth + 1);
                else
                    lua_pushnumber(L, r.Number());
                lua_rawseti(L, -2, i);
            }
            if (depth < 2 && r.Byte() % 2) {
                // Keyed entries too (a font table, an aspect table).
                const int keyed = r.Byte() % 4;
                for (int i = 0; i < keyed; ++i) {
                    PushValue(L, r, depth + 1);
                    lua_setfield(L, -2, kKeys[r.Byte() % (sizeof kKeys / sizeof *kKeys)]);
                }
            }
            break;
        }
        default: lua_pushnil(L); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace vk2;
    fuzz::MakePathArgumentsAbsolute(argc, argv);
    fuzz::StartUiDrawingFuzz("vk2_fuzz_ui_layers_",
                             "Item { fileName \"frames.txt\" resourceType FRAME loadingGroups \"F\" }\n"
                             "Item { fileName \"colors.txt\" resourceType COLOR loadingGroups \"F\" }\n");
    fuzz::PutFile("colors.txt", "Red = 0xFFFF0000\n");
    fuzz::PutFile("frames.txt", "Frame \"f\" { class BorderFrame borderWidth 10 cornerSize 10 background \"a\" "
                                "cornerLT \"b\" borderL \"b\" }\n");
    g_uiManager->LoadResourcesByGroup("F");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vk2;
    lua_State* L = g_scriptServer.GetState();
    const int top = lua_gettop(L);
    Reader r{data, size};
    lua_newtable(L);
    for (const char* key : kKeys) {
        if (r.Byte() % 3 == 0) continue;
        PushValue(L, r, 0);
        lua_setfield(L, -2, key);
    }
    const ScriptDict entry = ScriptDict::FromStack(L, -1);
    lua_settop(L, top);
    const bool stretch = r.Byte() & 1;
    const UiRect screen{r.Number(), r.Number(), r.Number(), r.Number()};
    const UiRect visible{0, 0, 1024, 768};
    const UiHandle wh = g_uiManager->CreateUiObj("Wnd", true, -1);
    Wnd* owner = g_uiManager->GetWindow(wh);
    for (int32_t type : {kLayerPlain, kLayerTexture, kLayerMask, kLayerFrame, kLayerText}) {
        WndLayer* layer = CreateWndLayer(type, nullptr, owner, false);
        if (!layer) continue;
        layer->Load(entry, stretch);
        layer->Layout(r.Number(), r.Number(), 200, 100);
        WndLayer* copy = CreateWndLayer(type, layer, owner, (r.Byte() & 1) != 0);
        for (WndLayer* l : {layer, copy}) {
            if (!l) continue;
            if (l->type == kLayerText)
                static_cast<TextLayer*>(l)->DrawText(screen, visible, u"fuzz");
            l->Draw(screen, visible);
            l->ReleaseResources();
            l->ReacquireResources();
            l->Draw(l->rect, visible);
        }
        delete copy;
        delete layer;
    }
    g_uiManager->RemoveUiObj(wh);
    if (UiHandleTable* objects = g_uiManager->Objects()) objects->Purge();
    if (UiDrawer* d = g_uiManager->Drawer()) {
        d->CloseScriptState();
        d->EndUiDrawing();
    }
    fuzz::ResetFrame();
    return 0;
}
