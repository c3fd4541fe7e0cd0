#include "ui/layers/wnd_layer.h"

#include "ui/window/wnd.h"

namespace vk2 {

ClassInfo WndLayer::s_classInfo("WndLayer", sizeof(WndLayer), nullptr, DestroyClassInstance,
                                &vk2Unk::s_classInfo);

namespace {

WndLayer* CreatePlainLayer() { return new WndLayer(); }

struct LayerFactorySlot {
    int32_t type;
    WndLayerFactory factory;
};

LayerFactorySlot g_layerFactories[] = {
    {kLayerPlain, CreatePlainLayer}, {kLayerTexture, nullptr},      {kLayerMask, nullptr},
    {kLayerFrame, nullptr},          {kLayerText, nullptr},         {kLayerVertexStream, nullptr},
    {kLayerPacket, nullptr},         {kLayerEffect, nullptr},
};

LayerFactorySlot* FindSlot(int32_t type) {
    for (LayerFactorySlot& s : g_layerFactories)
        if (s.type == type) return &s;
    return nullptr;
}

}  // namespace

bool LayerHasWantedType(const WndLayer* layer, int32_t mask) {
    if (!layer) return false;
    if (mask == -1) return true;
    const int32_t t = layer->type;
    return t > 0 && (t & mask & 0x7F) != 0;
}

bool WndLayer::Load(const ScriptDict& entry, bool stretch) {
    (void)entry;
    (void)stretch;
    return true;
}

bool WndLayer::CopyFrom(const WndLayer* source) {
    if (!source || source->type != type) return false;
    rect = source->rect;
    colour = source->colour;
    visible = source->visible;
    layerStyle = source->layerStyle;
    blendMode = source->blendMode;
    return true;
}

bool SetWndLayerFactory(int32_t type, WndLayerFactory factory) {
    LayerFactorySlot* s = FindSlot(type);
    if (!s) return false;
    s->factory = factory;
    return true;
}

WndLayerFactory GetWndLayerFactory(int32_t type) {
    LayerFactorySlot* s = FindSlot(type);
    return s ? s->factory : nullptr;
}

WndLayer* CreateWndLayer(int32_t type, const WndLayer* prototype, Wnd* owner, bool copyText) {
    WndLayerFactory factory = GetWndLayerFactory(type);
    if (!factory) return nullptr;
    WndLayer* layer = factory();
    if (!layer) return nullptr;
    if (layer->owner == kUiHandleNone && owner) layer->owner = owner->GetUiHandle();
    if (prototype) {
        bool copied;
        if (layer->type == kLayerText && prototype->type == kLayerText)
            copied = static_cast<TextLayer*>(layer)->CopyFromText(static_cast<const TextLayer*>(prototype),
                                                                   copyText);
        else
            copied = layer->CopyFrom(prototype);
        if (!copied) {
            delete layer;
            return nullptr;
        }
    }
    return layer;
}

}  // namespace vk2
