// Static drawing: zones' leaves into the render queue, the reflection
// redirect, projector parameters of lit leaves, and the statistics page.
#include "world/drawing/static_draw.h"

#include <cstdlib>
#include <cstring>

#include "app/debug_text/debug_text.h"
#include "core/console/cvar_table.h"
#include "core/kernel/kernel_clock.h"
#include "render/material/material_instance.h"
#include "render/material/material_param.h"
#include "render/material/technique.h"
#include "render/model/model_materials.h"
#include "render/model/render_model.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "world/decals/decals_system.h"
#include "world/decals/moving_decals.h"
#include "world/drawing/projectors.h"
#include "world/drawing/scene_lights.h"
#include "world/drawing/sun_shadow.h"
#include "world/grass/grass_system.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"
#include "world/scene_visibility.h"

namespace vk2::rend {

namespace {

// Together these record which texture the default reflection is mapped to, so the remap is done
// once per switch and not each frame. g_dynamic tells the cubemap target from the still texture
// and means something only while g_redirected is set.
bool g_redirected = false;
bool g_dynamic = false;

// Gives null for a leaf without a zone or model and for a part index outside the model. A leaf
// without a part table uses 0xFFFF, which the range test refuses for any model of up to 65535
// meshes.
const Geometry* PartGeometry(const QuadTreeNode* leaf, uint32_t k) {
    const SceneZone* zone = leaf->zone;
    const RenderModel* model = zone ? zone->model : nullptr;
    const uint32_t part = leaf->parts ? leaf->parts[k] : 0xFFFFu;
    if (!model || part >= model->meshCount) return nullptr;
    return model->meshes[part];
}

// A node's viewMask belongs to the frame in its stamp, so it must be read only after this test; an
// older stamp means the mask is left over from an earlier frame.
bool Current(const QuadTreeNode* n) { return n->frameStamp == GetSceneState().frameCounter; }

// The queue words are passed by address, not by value. A part without an instance or geometry is
// not skipped here but handed on as null.
void QueueParts(QuadTreeNode* leaf, const uint32_t* value, const uint32_t* mask, uint32_t set, uint32_t image) {
    for (uint32_t k = 0; k < leaf->partCount; ++k) {
        MaterialInstance* instance = leaf->instances ? leaf->instances[k] : nullptr;
        QueueGeometryDraw(mask, PartGeometry(leaf, k), instance, 0, 0, kStaticSortDistance, value, 0, set, image);
    }
}

// Both branches leave the slot referring to the caller's floats or borrowing them, so the values
// must outlive the draws that use the instance. An instance without this parameter, or a missing
// hook, is passed over.
void BindProjectorSlot(MaterialInstance* instance, uint32_t id, const float* values, uint32_t count) {
    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    MaterialParamValue* slot = hooks.instanceParam ? hooks.instanceParam(instance, id) : nullptr;
    if (!slot) return;
    if (slot->type == kValueFloat4Array) {
        BorrowMaterialParamFloat4Array(slot, values, count);
    } else {
        ClearMaterialParam(slot);
        slot->data = values;
    }
}

// Splits the text at blanks (quotes hold blanks): at most 64 words of the
// first 255 characters.
int SplitWords(const char* text, char words[64][256]) {
    char buffer[256] = {};
    // Copying at most 255 characters into a zeroed buffer of 256 keeps a terminator, and no word
    // can then outgrow its own 256 bytes.
    std::strncpy(buffer, text ? text : "", 255);
    int n = 0;
    const char* p = buffer;
    while (*p && n < 64) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        int len = 0;
        if (*p == '"' || *p == '\'') {
            const char quote = *p++;
            while (*p && *p != quote) words[n][len++] = *p++;
            if (*p) ++p;
        } else {
            while (*p && *p != ' ' && *p != '\t') words[n][len++] = *p++;
        }
        words[n][len] = 0;
        ++n;
    }
    return n;
}

// Acts only in a frame whose number equals the cubemap stamp. It then points the default
// reflection at the cubemap slice or the still texture, as the console variable asks, and returns
// early when that mapping is already in place.
void RedirectReflection() {
    SceneState& s = GetSceneState();
    if (s.cubemapStamp != GetKernelClock().frameCount) return;
    // Without its target texture a redirect would undo the remap instead.
    if (cvars::g_drawCubemap.GetInt()) {
        if ((g_redirected && g_dynamic) || !s.cubemapSlice2) return;
        RemapTextureByName("textures/default_reflection", s.cubemapSlice2);
        g_redirected = g_dynamic = true;
    } else {
        if ((g_redirected && !g_dynamic) || !s.reflectionTexture) return;
        RemapTextureByName("textures/default_reflection", s.reflectionTexture);
        g_redirected = true;
        g_dynamic = false;
    }
}

}  // namespace

// Walks down from a zone root and queues the leaves. A node not stamped this frame ends the walk
// for its whole subtree.
void QuadTreeNode::Draw(QuadTreeNode* node) {
    if (!node || !Current(node)) return;
    if (!node->isLeaf) {
        for (uint32_t c = 0; c < node->childCount; ++c) Draw(node->children[c]);
        return;
    }
    // Light changes only mark a leaf dirty; the work is done here, when the leaf is about to be
    // drawn. It comes before queueing so that the parts are queued with the current block and
    // light pin.
    if (node->lightsDirty) UpdateLightConstants(node);
    const int32_t frame = int32_t(GetSceneState().frameCounter);
    // The words carry the projector pin that SetProjectorParams wrote. Unless that happened this
    // frame they are cleared, or a leaf would go on showing projectors that have left it.
    if (node->drawStamp != frame) node->queueWords[0] = node->queueWords[1] = 0;
    // The low eight bits of the mask are ordinary views, split into two sets of four images: bit 6
    // goes to set 1, image 2.
    for (uint32_t i = 0; i < 8; ++i) {
        if (!((node->viewMask >> i) & 1u)) continue;
        QueueParts(node, &node->queueWords[0], &node->queueWords[1], i / 4, i % 4);
        if (node->landscapeSector && cvars::g_drawLandscape.GetInt())
            LandscapeSector::Draw(node->landscapeSector, 0.0f, &node->queueWords[0], &node->queueWords[1], i / 4,
                                  i % 4);
    }
    // The leaf's decals draw this frame in the passes the leaf is seen in.
    if (node->decalSlot >= 0)
        if (DecalsSystem* decals = GetDecalsSystem())
            if (DecalReceiver* r = decals->Receiver(uint32_t(node->decalSlot))) {
                // The stamp comes from the decal system's own counter, not from the scene's frame
                // counter used above for the leaf.
                r->visibleFrame = decals->FrameCounter();
                r->passBits = node->viewMask & 0xFFu;
            }
    // Bits 26 to 31 are the six cube faces, so bit 28 queues the leaf for face 2.
    for (uint32_t f = 0; f < 6; ++f) {
        if (!((node->viewMask >> (26 + f)) & 1u)) continue;
        // This offset is shared state that applies to whatever is queued next, so it is set for
        // one face and put back to 0 before the loop goes on.
        RenderQueueCubeFaceOffset() = f;
        QueueParts(node, &kCubeFaceQueueWord, &kCubeFaceQueueWord, 0, 0);
        // The faces see the sector from afar: its coarsest level.
        if (node->landscapeSector && cvars::g_drawLandscape.GetInt()) {
            uint32_t words[2] = {kCubeFaceQueueWord, kCubeFaceQueueWord};
            LandscapeSector::Draw(node->landscapeSector, kStaticSortDistance, &words[0], &words[1], 0, 0);
        }
        RenderQueueCubeFaceOffset() = 0;
    }
}

// Sets a lit leaf's projector pin for this frame and binds the same arrays to its parts, its
// landscape sector and its decals. It has to run before Draw in the frame, since Draw reads the
// pin from the queue words. Textures, blocks and colours are kept by address and must stay alive
// until the queue has been drawn.
void QuadTreeNode::SetProjectorParams(QuadTreeNode* leaf, uint32_t count, const void* textures, const float* blocks,
                                      const float* colours, uint32_t frameValue) {
    if (!leaf) return;
    const int32_t frame = int32_t(GetSceneState().frameCounter);
    if (leaf->drawStamp != frame) leaf->queueWords[0] = leaf->queueWords[1] = 0;
    // The pin goes no higher than 3 while the arrays are bound at full length: with five
    // projectors the pin reads 3, but 20 block entries and 5 colours are bound.
    const uint32_t shown = count < 3 ? count : 3;
    leaf->queueWords[0] = SetPin(shown, kPinProjLights, leaf->queueWords[0]);
    // The first word holds pin values and the second the mask of pins that are set; without the
    // mask bits the value would not be marked as given.
    leaf->queueWords[1] |= PinMask(kPinProjLights);
    // Marks the words as written this frame, which keeps Draw from clearing them.
    leaf->drawStamp = frame;
    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    auto bind = [&](MaterialInstance* instance) {
        if (!instance) return;
        BindProjectorSlot(instance, model_param::kProjLights, blocks, 4 * count);
        BindProjectorSlot(instance, model_param::kProjColors, colours, count);
        MaterialParamValue* slot =
            hooks.instanceParam ? hooks.instanceParam(instance, model_param::kProjLightsSamplers) : nullptr;
        // The texture slot is cleared before it is given the new pointer, and its length is kept
        // beside it in the inline part.
        if (slot) {
            ClearMaterialParam(slot);
            slot->data = textures;
            slot->inl.textures.count = count;
        }
    };
    for (uint32_t k = 0; k < leaf->partCount; ++k) bind(leaf->instances ? leaf->instances[k] : nullptr);
    // The leaf's landscape sector takes them on its base strip, which the
    // projectors pass draws again (a headlight on the road).
    if (leaf->landscapeSector) bind(leaf->landscapeSector->baseInstance);
    // The leaf's decals take the same projectors.
    if (leaf->decalSlot >= 0)
        if (DecalsSystem* decals = GetDecalsSystem())
            decals->SetReceiverProjectors(uint32_t(leaf->decalSlot), count, static_cast<Texture* const*>(textures),
                                          blocks, colours, frameValue);
}

uint32_t QuadTreeNode::CountVisibleNodes(const QuadTreeNode* node, uint32_t bits) {
    if (!node) return 0;
    if (!(Current(node) && (node->viewMask & bits))) return 1;
    if (node->isLeaf) return 0;
    uint32_t n = 1;
    for (uint32_t c = 0; c < node->childCount; ++c) n += CountVisibleNodes(node->children[c], bits);
    return n;
}

namespace Scene {

bool ReflectionRedirected() { return g_redirected; }
bool ReflectionDynamic() { return g_dynamic; }
// Only the record is cleared; no texture is mapped back. The next redirect therefore remaps even
// if the target is the same as before.
void ResetReflectionRedirect() { g_redirected = g_dynamic = false; }

// For a frame that draws no static geometry: the projectors gathered for it are dropped, so they
// do not pile up into the next one.
void SkipStaticDraw() { ClearProjectors(); }

// Queues the static world for the frame. The reflection redirect, the publishing of the views and
// the grass happen whether or not static drawing is switched on, and the projectors are cleared on
// both paths.
void DrawStatic() {
    SceneState& s = GetSceneState();
    RedirectReflection();
    s.publishedViews = s.workingViews;
    if (!cvars::g_drawStatic.GetInt()) {
        ClearProjectors();
    } else {
        // Projectors are applied before any zone is drawn, because a leaf's projector pin counts
        // only if it was written this frame before Draw reaches the leaf. Clearing straight
        // afterwards readies the list for the next frame.
        ApplyProjectors();
        ClearProjectors();
        const char* only = cvars::scene_drawOnlyZone.GetString();
        // A value starting with a minus sign means no filter and draws all zones. Otherwise only
        // the zones listed are drawn, so a text without words draws none.
        if (!only || only[0] != '-') {
            // Static because 64 words of 256 bytes take 16 KB, which is a lot for the stack; the
            // function must therefore not run on two threads at once.
            static char words[64][256];
            const int n = SplitWords(only, words);
            for (int i = 0; i < n; ++i) {
                // atoi gives 0 for a word without a number, so such a word selects zone 0. The
                // words are zone indices, not slots, and an index with no slot is skipped.
                const int index = std::atoi(words[i]);
                if (index < 0 || index > int(kMaxZoneIndex)) continue;
                const int slot = FindZoneSlot(uint32_t(index));
                if (slot >= 0) QuadTreeNode::Draw(s.zones[slot].zone->root);
            }
        } else {
            for (uint16_t i = 0; i < s.zoneCount; ++i) QuadTreeNode::Draw(s.zones[i].zone->root);
        }
    }
    DrawGrass();
}

// Returns the y at which the next block of text can start, or the y it was given when the page is
// off. From y = 0 the title lands at 10, the nineteenth value line at 200, and 210 is returned.
float DrawStats(float y) {
    if (!cvars::scene_showStats.GetInt()) return y;
    SceneState& s = GetSceneState();
    uint32_t visZones = 0, visNodes = 0, visLeafs = 0;
    for (uint16_t i = 0; i < s.zoneCount; ++i) {
        const SceneZone& z = *s.zones[i].zone;
        // Visibility here means bit 0 of the view mask, the first view; a zone seen only by other
        // views or cube faces is not counted.
        if (!z.root || !(Current(z.root) && (z.root->viewMask & 1u))) continue;
        ++visZones;
        visNodes += QuadTreeNode::CountVisibleNodes(z.root, 1u);
        // Leaves are counted from the zone's flat node array and not by walking the tree, so each
        // one is checked against its own stamp and mask.
        for (uint32_t n = 0; n < z.nodeCount; ++n)
            visLeafs += z.nodes[n].isLeaf && Current(&z.nodes[n]) && (z.nodes[n].viewMask & 1u) ? 1 : 0;
    }
    const Camera* camera = s.currentCamera ? s.currentCamera : &s.ownCamera;
    const int slot = LocateZone(camera->position);
    // 100000 is shown when the camera is in no zone.
    const int cameraZone = slot >= 0 ? int(s.zones[slot].index) : 100000;
    const int reserved = int(kReservedItems);
    // Slots in use are all slots less the free ones and the reserved ones. The sum is done in
    // signed integers so that a shortfall becomes negative and is raised to 0, instead of wrapping
    // to a huge count.
    int items = int(s.items.size()) - int(s.freeItems.size()) - reserved;
    if (items < 0) items = 0;
    const ProjectorCounters& prj = GetProjectorCounters();
    DebugText::TextColour() = 0xFF00FFFFu;
    const float x = 10.0f;
    // Captures y by reference and moves it down before printing, so the order of the calls below
    // is the order on the page.
    auto line = [&](const char* fmt, int value) {
        y += 10.0f;
        DebugText::Printf(x, y, fmt, value);
    };
    y += 10.0f;
    DebugText::Printf(x, y, "^2Scene Stats");
    line("camera zone %d", cameraZone);
    line("zones       %d", int(s.zoneCount));
    line("nodes       %d", int(s.nodeTotal));
    line("leafs       %d", int(s.leafTotal));
    line("portals     %d", int(s.portalCount));
    line("visZones    %d", int(visZones));
    line("visNodes    %d", int(visNodes));
    line("visLeafs    %d", int(visLeafs));
    line("items       %d", items);
    line("visItems    %d", 0);
    line("visRendItems%d", 0);
    line("lights      %d", int(CountLights()));
    line("useLitArrays%d", 0);
    line("prjTotal    %d", int(prj.total));
    line("prjVisible  %d", int(prj.visible));
    line("prjLeafs    %d", int(prj.leaves));
    line("prjItems    %d", int(prj.items));
    line("maxCastPts  %d", int(GetShadowCasterPointCount()));
    line("skidmarks   %d", CountMovingDecals());
    return y + 10.0f;
}

}  // namespace Scene

}  // namespace vk2::rend
