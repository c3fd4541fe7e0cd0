/*
 * Builds the menus as ";"-separated text and acts on the index of the entry chosen. The order in
 * which the text functions write their entries is the order the Choose functions decode, so the
 * two must change together. Choosing a tuning entry binds `anim_paramValue` to one field of a
 * sequence, and later changes of the variable reach that field through OnParamChanged. The Open
 * functions do nothing until a selector hook is set.
 */
#include "render/model/model_menu.h"

#include <cstdio>
#include <cstring>

#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/text/path.h"
#include "render/model/anim_names.h"
#include "render/model/model_manager.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"

namespace vk2::rend {

namespace {

SelectorHook g_hook;

// The field `anim_paramValue` writes into: found again on each change, so a
// model unloaded meanwhile is never written.
struct Binding {
    // False while Bind sets the starting value, so that this change is not taken for the user's.
    bool active = false;
    int model = -1, sequence = -1;
    int field = 0;  // 0 speed, 1 default blend time, 2 + i blend entry i, 1000 + i frame command i
};
Binding g_binding;

RenderModel* ModelAt(int index)
{
    ModelManager* manager = GetModelManager();
    return manager ? manager->GetByIndex(index) : nullptr;
}

Sequence* SequenceAt(int model, int sequence)
{
    RenderModel* m = ModelAt(model);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return m && sequence >= 0 && size_t(sequence) < m->sequences.size() ? m->sequences[size_t(sequence)] : nullptr;
}

std::string FileNameOf(const RenderModel& model)
{
    const char* name = model.name.CStr();
    const char* slash = std::strrchr(name, '\\');
    const char* other = std::strrchr(name, '/');
    // Names may mix both separators; the later one wins, so "models/misc\no_model" gives
    // "no_model".
    if (other && (!slash || other > slash))
        slash = other;
    return slash ? slash + 1 : name;
}

bool OnParamChanged(CVar* variable, uint32_t)
{
    if (!g_binding.active)
        return true;
    Sequence* s = SequenceAt(g_binding.model, g_binding.sequence);
    if (!s)
        return true;
    const float value = variable->GetFloat();
    const int f = g_binding.field;
    if (f == 0)
        s->speed = value;
    else if (f == 1)
        s->defaultBlendTime = value;
    else if (f >= 2 && f < 1000 && size_t(f - 2) < s->blendTimes.size())
        s->blendTimes[size_t(f - 2)].seconds = value;
    else if (f >= 1000 && size_t(f - 1000) < s->frameCommands.size() && s->duration > 0.0f)
        s->frameCommands[size_t(f - 1000)].position = value / s->duration;
    return true;
}

void Bind(int model, int sequence, int field, float value, float minimum, float maximum)
{
    // The old binding must be replaced, and left inactive, before SetFloat; otherwise the new
    // starting value would be written into the field tuned before.
    g_binding = Binding{false, model, sequence, field};
    cvars::anim_paramValue.SetChangeCallback(OnParamChanged);
    cvars::anim_paramValue.SetFloat(value);
    g_binding.active = true;
    char line[160];
    std::snprintf(line, sizeof line, "set adjuster_enable 1;adjuster_addCvar anim_paramValue %f %f;\n", minimum,
                  maximum);
    // Queued only when the whole line fits.
    AppendCommandText(line);
}

void ChooseModel(int32_t, int index, const char* text)
{
    RenderModel* model = ModelAt(index);
    // Indices shift when a model is removed while the menu is open, so the name must still match;
    // if not, the fresh list is shown instead.
    if (model && text && FileNameOf(*model) == text)
        OpenSequenceMenu(index);
    else
        OpenModelMenu();
}

void ChooseSequence(int32_t model, int index, const char* text)
{
    (void)text;
    if (index == 0) {
        OpenModelMenu();
        return;
    }
    if (index == 1) {
        if (RenderModel* m = ModelAt(model))
            m->SaveModelFile();
        OpenSequenceMenu(model);
        return;
    }
    // Two fixed entries come before the sequences, so index 5 means sequence 3. An index with no
    // sequence leaves the menu closed.
    if (SequenceAt(model, index - 2))
        OpenTuningMenu(model, index - 2);
}

void ChooseTuning(int32_t user, int index, const char*)
{
    // Undoes the packing in OpenTuningMenu: model 3 and sequence 5 travel as 196613. The sequence
    // has 16 bits, so it must stay below 65536.
    const int model = user >> 16, sequence = user & 0xFFFF;
    Sequence* s = SequenceAt(model, sequence);
    if (!s || index == 0) {
        OpenSequenceMenu(model);
        return;
    }
    if (index == 1) {
        Bind(model, sequence, 0, s->speed, 0.5f, 2.0f);
    } else if (index == 2) {
        Bind(model, sequence, 1, s->defaultBlendTime, 0.0f, 1.0f);
    } else if (size_t(index - 3) < s->blendTimes.size()) {
        Bind(model, sequence, 2 + (index - 3), s->blendTimes[size_t(index - 3)].seconds, 0.0f, 1.0f);
    } else {
        // Frame commands follow the three fixed entries and the blend times: with 2 blend times,
        // entries 3 and 4 are blends and entry 5 is frame command 0.
        const size_t fc = size_t(index - 3) - s->blendTimes.size();
        if (fc < s->frameCommands.size())
            Bind(model, sequence, 1000 + int(fc), s->frameCommands[fc].position * s->duration, 0.0f, s->duration);
    }
    // Shown again after a choice so that another value can be picked, and also when the index
    // matched nothing.
    OpenTuningMenu(model, sequence);
}

}  // namespace

void SetSelectorHook(const SelectorHook& hook)
{
    g_hook = hook;
}

std::string ModelMenuText()
{
    std::string text;
    ModelManager* manager = GetModelManager();
    // Entry i must be model i, because ChooseModel uses the entry index as the manager's index.
    for (int i = 0; manager && i < manager->GetCount(); ++i)
        if (RenderModel* m = manager->GetByIndex(i))
            text += FileNameOf(*m) + ";";
    return text;
}

std::string SequenceMenuText(int model)
{
    std::string text = "<-back;SAVE MODEL FILE;";
    RenderModel* m = ModelAt(model);
    for (size_t i = 0; m && i < m->sequences.size(); ++i) {
        const Sequence* s = m->sequences[i];
        // An activity outside the table is not looked up and shows as nothing after the dash.
        const char* activity = s->activity >= 0 && s->activity < kActivityCount ? GetActivityName(s->activity) : "";
        char entry[160];
        std::snprintf(entry, sizeof entry, "%15s-%s;", s->name.CStr(), activity ? activity : "");
        text += entry;
    }
    return text;
}

std::string TuningMenuText(int model, int sequence)
{
    // Three fixed entries, then blend times, then frame commands: ChooseTuning counts on this
    // order.
    std::string text = "<-back;speed;defaultBlendTime;";
    const Sequence* s = SequenceAt(model, sequence);
    for (size_t i = 0; s && i < s->blendTimes.size(); ++i) {
        const char* name = GetActivityName(s->blendTimes[i].activity);
        text += std::string("blendTimeTo ") + (name ? name : "") + ";";
    }
    for (size_t i = 0; s && i < s->frameCommands.size(); ++i) {
        const char* name = GetFrameCommandName(int(s->frameCommands[i].command));
        text += std::string("fc ") + (name ? name : "") + ";";
    }
    return text;
}

void OpenModelMenu()
{
    if (g_hook.open)
        g_hook.open(ChooseModel, 0, ModelMenuText().c_str());
}

void OpenSequenceMenu(int model)
{
    if (g_hook.open)
        g_hook.open(ChooseSequence, model, SequenceMenuText(model).c_str());
}

void OpenTuningMenu(int model, int sequence)
{
    if (g_hook.open)
        g_hook.open(ChooseTuning, (model << 16) | (sequence & 0xFFFF), TuningMenuText(model, sequence).c_str());
}

}  // namespace vk2::rend
