/*
 * Plays a queue of activities on one previewed model. Think runs the base think and then
 * AdvanceQueue, which starts the next entry once nothing plays. Selector picks and
 * StartPreviewAnimation both add entries through Enqueue, which starts nothing itself but places
 * `current` so that the next advance reaches the new entry. The selector is given the entity's
 * handle and not a pointer, and its callback looks the entity up again before passing on the pick.
 * `current` may be -1 before the first entry starts, or equal queueCount after the last one ends
 * without cycling.
 */
#include "chess/sequencer/anim_sequencer.h"

#include <cstdio>

#include "app/debug_text/debug_text.h"
#include "app/devtools/selector.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "render/model/anim_names.h"
#include "render/model/model_manager.h"
#include "render/model/model_menu.h"
#include "render/model/render_model.h"
#include "render/commands/render_commands.h"

namespace vk2::ai {

ClassInfo* AnimSequencer::s_record = nullptr;

void RegisterAnimSequencerClass()
{
    RegisterChessPieceClasses();
    AnimSequencer::s_record = FillEntityClassRecord("AnimSequencer", sizeof(AnimSequencer),
                                                    &CreateClassInstance<AnimSequencer>, nullptr);
}

AnimSequencer* AnimSequencer::Cast(BaseEntity* entity)
{
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<AnimSequencer*>(entity) : nullptr;
}

AnimSequencer::AnimSequencer()
{
    if (!s_record)
        RegisterAnimSequencerClass();
    SetClassInfo(s_record);
}

AnimSequencer::~AnimSequencer() { queueCount = 0; }

void AnimSequencer::PlayEntry(int activity) { PlayActivity(activity, false, true, false); }

void AnimSequencer::Think()
{
    // The base think goes first, so AdvanceQueue tests the activity as this tick left it.
    ChessPieceEntity::Think();
    AdvanceQueue();
}

void AnimSequencer::AdvanceQueue()
{
    if (queueCount == 0 || !IsActivityDone())
        return;
    if (current < queueCount) {
        ++current;
        // Cycling wraps to the start, so a queue of one entry replays itself. Without it `current`
        // rests at queueCount and later thinks do nothing until Enqueue steps it back.
        if (current == queueCount && cycled)
            current = 0;
        if (current < queueCount)
            PlayEntry(queue[current]);
    }
}

bool AnimSequencer::Enqueue(int activity)
{
    if (queueCount >= kMaxQueue) {
        VK2_ERROR("AnimSequencer '%s': the queue is full (%d entries), activity %d not queued", GetName(),
                  kMaxQueue, activity);
        return false;
    }
    // The count before the addition is the new entry's index. On an idle empty queue `current`
    // becomes -1, and the next advance raises it to 0 and plays the entry.
    const int oldCount = queueCount;
    queue[queueCount++] = activity;
    // On an idle entity the next think plays the entry after the finished
    // one; a second call before that think must not step back again.
    if (IsActivityDone() && current >= oldCount)
        current = oldCount - 1;
    return true;
}

std::string AnimSequencer::DebugLine() const
{
    std::string line = "^2";
    for (int i = 0; i < queueCount; ++i) {
        const int id = queue[i];
        // Enqueue takes any id, so the range is checked here before the name lookup. With entries
        // A and B and B current the line reads "^2 A ^1B^2".
        const char* name = id >= 0 && id < rend::kActivityCount ? rend::GetActivityName(id) : "";
        if (!name)
            name = "";
        line += i == current ? " ^1" : " ";
        line += name;
        if (i == current)
            line += "^2";
    }
    return line;
}

void AnimSequencer::DumpQueue() const { VK2_INFO("%s", DebugLine().c_str()); }

void AnimSequencer::DrawAnimationDebug()
{
    const std::string line = DebugLine();
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    // Places the line's end 100 pixels from the right edge. The length counts the ^ codes as
    // characters too.
    const float x = float(cvars::r_width.GetInt()) - 100.0f - DebugText::CharWidth() * float(line.size());
    const float y = float(cvars::r_height.GetInt()) - cvars::anim_dbgBottomOffset.GetFloat() - 20.0f -
                    2.0f * DebugText::LineHeight();
    DebugText::Printf(x, y, "%s", line.c_str());
    DebugText::Flush();
}

std::string AnimSequencer::SelectorText() const
{
    // These three entries have the indices 0, 1 and 2 that OnSelectorItem switches on, so their
    // order must match it.
    std::string text = "anim->;Cycled;Clear;";
    const rend::RenderModel* model = GetModel();
    char entry[64];
    for (int id = 1; id < rend::kActivityCount; ++id) {
        if (id == 3 || !model || !model->FindSequenceForActivity(id, nullptr))
            continue;
        // The padding to 15 columns is stripped again in OnSelectorItem before the name is looked
        // up.
        std::snprintf(entry, sizeof entry, "%15s;", rend::GetActivityName(id));
        text += entry;
    }
    return text;
}

void AnimSequencer::OpenSelector()
{
    Selector* selector = Selector::Get();
    if (!selector)
        return;
    const EntityHandle self = GetHandle();
    selector->Open(
        [](int32_t handle, int index, const char* text) {
            EntityContainer* container = GetEntityContainer();
            // The entity may be gone by the time an item is picked; Cast then gets null and the
            // pick is dropped.
            if (AnimSequencer* s = Cast(container ? container->GetEntity(handle) : nullptr))
                s->OnSelectorItem(index, text);
        },
        self, SelectorText().c_str());
    selector->SetFlag(1, cycled);
}

void AnimSequencer::OnSelectorItem(int index, const char* text)
{
    switch (index) {
        case -1: OpenSelector(); return;
        case 0: {
            rend::ModelManager* manager = rend::GetModelManager();
            const rend::RenderModel* model = GetModel();
            // The sequence menu is opened by the model's index, so the manager is searched for
            // this model. A missing manager or model ends the loop before it starts.
            for (int i = 0; manager && model && i < manager->GetCount(); ++i)
                if (manager->GetByIndex(i) == model) {
                    rend::OpenSequenceMenu(i);
                    return;
                }
            return;
        }
        case 1:
            cycled = !cycled;
            if (Selector* selector = Selector::Get())
                selector->SetFlag(1, cycled);
            return;
        case 2:
            // Both are reset together, so an Enqueue that follows fills index 0. The default
            // matrix drops the place and turn the piece had reached.
            queueCount = 0;
            current = 0;
            PlayEntry(kActivityNone);
            SetTransform(Matrix44{});
            return;
        default: {
            const char* name = text ? text : "";
            while (*name == ' ')
                ++name;
            Enqueue(rend::GetActivityId(name));
            return;
        }
    }
}

bool AnimSequencer::StartPreviewAnimation(const char* animName)
{
    rend::RenderModel* model = GetModel();
    if (!model || !model->skeleton.bones || !animName)
        return false;
    char text[300];
    const int n = std::snprintf(text, sizeof text, "anim temp \"%s\" FAKE", animName);
    // snprintf returns the length it wanted to write, so a value of 300 or more means the text was
    // cut, and a cut name must not be parsed.
    if (n <= 0 || n >= int(sizeof text)) {
        VK2_ERROR("Animation name too long: '%s'", animName);
        return false;
    }
    // The model's own directory is the base for the animation's path.
    const PathString base = PathGetDirectory(model->name);
    Lexan lexer;
    if (lexer.OpenMemory(uint32_t(n), "temp", text, kLexanPathMode)) {
        lexer.SetBaseDirectory(base.CStr());
        model->ParseDescription(lexer, base.CStr());
    }
    // 4 has to be the id of FAKE, the activity named in the text parsed above.
    Enqueue(4);
    // Starts the entry at once when nothing plays, without waiting for the next think.
    AdvanceQueue();
    DumpQueue();
    return true;
}

}  // namespace vk2::ai
