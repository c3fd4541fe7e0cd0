// The window's animations (sorted by name, an id being a position) and its
// sounds.
#include <algorithm>
#include <cstring>

#include "core/kernel/logger.h"
#include "script/script_dict.h"
#include "ui/events/ui_event_dispatcher.h"
#include "ui/manager/ui_manager.h"
#include "ui/services/ui_widget_services.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

// True while an UpdateAnimations of some window is running. StopAllAnimations reads it to decide
// whether it may empty the playing list.
bool g_updatingAnimations = false;
// The window whose UpdateAnimations runs, and whether it was shut down from
// inside it (its animations are then freed after the loop).
Wnd* g_updatingWnd = nullptr;
bool g_shutDownWhileUpdating = false;

// Null while there is no UI manager, so callers test the result before they subscribe or
// unsubscribe.
UiEventDispatcher* Events() { return g_uiManager ? g_uiManager->Events() : nullptr; }

// The same strcmp order that GetAnimationByName searches by; the two have to change together.
bool NameLess(const Animation* a, const Animation* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; }

}  // namespace

// Binary search, so it finds names reliably only once LoadAnimations has sorted the list.
// lower_bound gives the first name not less than the one asked for, hence the final equality test.
Animation* Wnd::GetAnimationByName(const char* name) const {
    if (!name || m_animations.empty()) return nullptr;
    auto it = std::lower_bound(m_animations.begin(), m_animations.end(), name,
                               [](const Animation* a, const char* n) { return std::strcmp(a->GetName(), n) < 0; });
    return (it != m_animations.end() && std::strcmp((*it)->GetName(), name) == 0) ? *it : nullptr;
}

// An id of -1, the mark of a stopped entry in the playing list, falls out of range here and gives
// null.
Animation* Wnd::GetAnimationById(int32_t id) const {
    return (id >= 0 && id < static_cast<int32_t>(m_animations.size())) ? m_animations[size_t(id)] : nullptr;
}

void Wnd::StartAnimation(Animation* animation, float time) {
    if (!animation) return;
    // An animation already in the playing list is not restarted, and its id is never listed twice
    // by this method.
    for (int32_t id : m_playingAnimations)
        if (id == animation->GetId()) return;
    animation->Start(time);
    // Start may leave the animation not playing; it is then neither listed nor given a frame
    // subscription.
    if (!animation->IsPlaying()) return;
    m_playingAnimations.Push(animation->GetId());
    if ((m_style & kWndNewFrameWhileAnimating) && Events()) Events()->Subscribe(GetUiHandle(), kUiEventNewFrame);
}

// Adds the conditions StartAnimation does not check: the window must be on screen and the
// animation enabled.
void Wnd::StartAnimationByName(const char* name, float time) {
    if (!IsOnScreen()) return;
    Animation* a = GetAnimationByName(name);
    if (a && a->IsEnabled()) StartAnimation(a, time);
}

// The entry is overwritten instead of removed, so the positions UpdateAnimations is walking do not
// shift; that method drops the -1 entries after its loop.
void Wnd::MarkAnimationStopped(int32_t id) {
    for (int32_t& entry : m_playingAnimations) {
        if (entry == id) {
            entry = -1;
            break;
        }
    }
    // m_hidingAnimationId is also -1 when nothing is hiding, so without the first test an id of -1
    // would pass for the end of a hide animation.
    if (id != -1 && id == m_hidingAnimationId) OnHideAnimationEnd();
}

void Wnd::StopAnimation(Animation* animation) {
    if (!animation) return;
    animation->Stop();
    MarkAnimationStopped(animation->GetId());
    // The frame event is given up only when no other animation plays and the window does not want
    // it for itself through kWndNewFrame.
    if ((m_style & kWndNewFrameWhileAnimating) && !(m_style & kWndNewFrame) && !IsPlayingAnimation() && Events())
        Events()->Unsubscribe(GetUiHandle(), kUiEventNewFrame);
}

void Wnd::StopAllAnimations() {
    const int32_t n = m_playingAnimations.Count();
    // The count is read again on each pass because stopping a hide animation can lead into
    // TryDelayedUnlink, and the list may be shorter afterwards.
    for (int32_t i = 0; i < n && i < m_playingAnimations.Count(); ++i) {
        const int32_t id = m_playingAnimations[i];
        if (Animation* a = GetAnimationById(id)) StopAnimation(a);
    }
    // During an update the entries stay as -1, since a loop may still be indexing the list.
    if (!g_updatingAnimations) m_playingAnimations.Clear();
    if ((m_style & kWndNewFrameWhileAnimating) && !(m_style & kWndNewFrame) && Events())
        Events()->Unsubscribe(GetUiHandle(), kUiEventNewFrame);
}

void Wnd::UpdateAnimations(float dt, float gameDt) {
    // The outer state is kept on the stack and put back after the loop, so an update started from
    // inside another one does not disturb it.
    const bool outerUpdating = g_updatingAnimations;
    Wnd* const outerWnd = g_updatingWnd;
    const bool outerShutDown = g_shutDownWhileUpdating;
    g_updatingAnimations = true;
    g_updatingWnd = this;
    g_shutDownWhileUpdating = false;
    // Count() is read every pass, so an animation started by an earlier one's Update is appended
    // and gets its first update in this same pass.
    for (int32_t i = 0; i < m_playingAnimations.Count(); ++i) {
        Animation* a = GetAnimationById(m_playingAnimations[i]);
        if (!a || !a->IsPlaying()) continue;
        a->Update(a->RunsOnGameTime() ? gameDt : dt);
        // Leaves before touching the list again; the animations are freed below, once no Update of
        // this loop is on the stack.
        if (g_shutDownWhileUpdating) break;
    }
    const bool shutDown = g_shutDownWhileUpdating;
    g_updatingAnimations = outerUpdating;
    g_updatingWnd = outerWnd;
    g_shutDownWhileUpdating = outerShutDown;
    if (shutDown) {
        DestroyAnimations();
        return;
    }
    // Closes the gaps left by stopped animations and keeps the order: [2, -1, 5] becomes [2, 5]
    // with kept = 2, and the surplus tail entry is removed.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_playingAnimations.Count(); ++i)
        if (m_playingAnimations[i] != -1) m_playingAnimations[kept++] = m_playingAnimations[i];
    while (m_playingAnimations.Count() > kept) m_playingAnimations.RemoveAt(m_playingAnimations.Count() - 1);
}

bool Wnd::IsPlayingAnimation() const {
    for (int32_t id : m_playingAnimations)
        if (id != -1) return true;
    return false;
}

Animation* Wnd::GetPlayingAnimation(int32_t position) const {
    if (position < 0 || position >= m_playingAnimations.Count()) return nullptr;
    return GetAnimationById(m_playingAnimations[position]);
}

void Wnd::EnableAnimation(const char* name, bool enabled) {
    Animation* a = GetAnimationByName(name);
    if (!a) return;
    a->SetEnabled(enabled);
    if (a->IsPlaying()) StopAnimation(a);
}

// 0 names the hide animation and 1 the show animation; other values are ignored. A null name
// clears the setting.
void Wnd::SetDefaultAnimation(int32_t which, const char* name) {
    if (which == 0) m_hideAnimationName = name ? name : "";
    if (which == 1) m_showAnimationName = name ? name : "";
}

const char* Wnd::GetDefaultAnimationName(int32_t which) const {
    if (which == 0) return m_hideAnimationName.CStr();
    if (which == 1) return m_showAnimationName.CStr();
    return nullptr;
}

void Wnd::OnHideAnimationEnd() {
    // Cleared before the walk, so IsPlayingHidingAnimation is already false when TryDelayedUnlink
    // runs.
    m_hidingAnimationId = -1;
    // The window waiting to be unlinked may be this one or an ancestor; only the nearest is asked.
    for (Wnd* w = this; w; w = w->GetParent()) {
        if (w->m_delayedUnlink) {
            w->TryDelayedUnlink();
            return;
        }
    }
}

void Wnd::ShutdownAnimations() {
    StopAllAnimations();
    m_hidingAnimationId = -1;
    if (g_updatingWnd == this) {
        g_shutDownWhileUpdating = true;  // freed when the update loop ends
        return;
    }
    DestroyAnimations();
}

void Wnd::DestroyAnimations() {
    for (Animation* a : m_animations) delete a;
    m_animations.clear();
    m_playingAnimations.Clear();
}

bool Wnd::LoadAnimations(const ScriptDict& table) {
    // No table or an empty one counts as success.
    if (!table.IsValid() || table.CountEntries() == 0) return true;
    bool result = true;
    m_animations.reserve(m_animations.size() + size_t(table.CountEntries()));
    ScriptDictIterator it(table);
    if (it.Begin()) {
        do {
            const char* name = nullptr;
            ScriptDict def;
            if (!it.GetKeyString(name) || !it.GetValueDict(def)) {
                VK2_ERROR("Wnd::LoadAnimations(): '%s': an entry that is not a named table", GetName());
                result = false;
                // In a do-while, continue goes to it.Next(), so a bad entry is skipped and the
                // rest still load.
                continue;
            }
            Animation* a = Animation::Create();
            if (!a) {
                VK2_ERROR("Wnd::LoadAnimations(): '%s': animation '%s' cannot be created", GetName(), name);
                result = false;
                continue;
            }
            // A new animation goes to the end; one whose name is already there replaces the old
            // one in its slot. The position serves as its id until the sort below.
            int32_t position = static_cast<int32_t>(m_animations.size());
            for (size_t i = 0; i < m_animations.size(); ++i) {
                if (std::strcmp(m_animations[i]->GetName(), name) == 0) {
                    delete m_animations[i];
                    m_animations[i] = a;
                    position = static_cast<int32_t>(i);
                    break;
                }
            }
            if (position == static_cast<int32_t>(m_animations.size())) m_animations.push_back(a);
            if (!a->LoadDefinition(GetUiHandle(), position, def, name)) {
                VK2_ERROR("Wnd::LoadAnimations(): '%s': animation '%s' fails to load", GetName(), name);
                delete a;
                m_animations.erase(m_animations.begin() + position);
                result = false;
            }
        } while (it.Next());
        it.End();
    }
    if (!m_animations.empty()) {
        // Ids are positions, so they are handed out again after sorting: "b" and "a" loaded as 0
        // and 1 end up as a = 0, b = 1.
        std::stable_sort(m_animations.begin(), m_animations.end(), NameLess);
        for (size_t i = 0; i < m_animations.size(); ++i) m_animations[i]->SetId(static_cast<int32_t>(i));
        if (Events()) Events()->Subscribe(GetUiHandle(), kUiEventAnimationStop);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Sounds

UiSound* Wnd::GetSound(const char* name) const {
    if (!name || !*name) return nullptr;
    for (UiSound* s : m_sounds)
        if (std::strcmp(s->GetName(), name) == 0) return s;
    return nullptr;
}

// Returns the existing sound when the name is already there, so names stay unique. The window owns
// the result.
UiSound* Wnd::AddSound(const char* name) {
    if (!name || !*name) return nullptr;
    if (UiSound* s = GetSound(name)) return s;
    UiSound* s = UiSound::Create();
    if (!s) return nullptr;
    s->SetSound(name);
    m_sounds.push_back(s);
    return s;
}

void Wnd::RemoveSound(const char* name) {
    UiSound* s = GetSound(name);
    if (!s) return;
    // The last sound moves into the freed slot, so the order of the list is not kept.
    auto it = std::find(m_sounds.begin(), m_sounds.end(), s);
    *it = m_sounds.back();
    m_sounds.pop_back();
    delete s;
}

void Wnd::StopAllSounds() {
    for (UiSound* s : m_sounds)
        if (s->cueHandle != -1) StopUiSoundCue(s->cueHandle);
}

void Wnd::DestroySounds() {
    // The cue handles live in the sound objects, so the cues are stopped before the objects are
    // deleted.
    StopAllSounds();
    for (UiSound* s : m_sounds) delete s;
    m_sounds.clear();
}

void Wnd::PlaySound(const char* name) {
    if (!IsOnScreen()) return;
    if (UiSound* s = GetSound(name)) s->Play();
}

void Wnd::StopSound(const char* name) {
    if (UiSound* s = GetSound(name)) StopUiSoundCue(s->cueHandle);
}

bool Wnd::IsSoundPlaying(const char* name) const {
    UiSound* s = GetSound(name);
    // A cueHandle of -1 means there is no cue to ask about.
    return s && s->cueHandle != -1 && IsUiSoundCuePlaying(s->cueHandle);
}

bool Wnd::LoadSounds(const ScriptDict& sounds) {
    bool result = true;
    const int n = sounds.GetLength();
    for (int i = 0; i < n; ++i) {
        ScriptDict entry;
        if (!sounds.GetDictAt(entry, i)) {
            VK2_ERROR("Wnd::LoadSounds(): '%s': sound entry %d is not a table", GetName(), i + 1);
            result = false;
            continue;
        }
        const char* name = nullptr;
        if (!entry.GetString("name", name) || !name) {
            VK2_ERROR("Wnd::LoadSounds(): '%s': sound entry %d has no name", GetName(), i + 1);
            result = false;
            continue;
        }
        UiSound* s = UiSound::Create();
        if (!s) {
            result = false;
            continue;
        }
        s->SetSound(name);
        bool flag = false;
        // Each flag is written only when the entry has it; otherwise the value from
        // UiSound::Create stays.
        if (entry.GetBool("loop", flag)) s->loop = flag;
        if (entry.GetBool("allowInterruptPrevious", flag)) s->allowInterruptPrevious = flag;
        bool replaced = false;
        // Of two entries with the same name the later one wins and takes the earlier one's slot.
        for (UiSound*& old : m_sounds) {
            if (std::strcmp(old->GetName(), name) == 0) {
                delete old;
                old = s;
                replaced = true;
                break;
            }
        }
        if (!replaced) m_sounds.push_back(s);
    }
    return result;
}

}  // namespace vk2
