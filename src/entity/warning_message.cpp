/*
 * Tracks one error box that the UI scripts draw. ShowErrorMessage first makes sure the bus
 * listener is registered, then removes the previous box and stores the id that the script returns.
 * That id lives in g_shownBox, with -1 for none, and is cleared by a matching close message, by a
 * removal or by a reset.
 */
#include "entity/warning_message.h"

#include "core/kernel/message_bus.h"
#include "script/script_dict.h"

namespace vk2::ai {

namespace {

int g_shownBox = -1;

class ErrorMessageListener : public BusListener {
public:
    void OnMessage(const BusMessage& m) override
    {
        if (m.id == kMsgUiBoxClosed && m.b == g_shownBox) g_shownBox = -1;
    }
};

ErrorMessageListener g_listener;
int g_listenerIndex = -1;
MessageBus* g_listenerBus = nullptr;

void Listen()
{
    MessageBus* bus = GetMessageBus();
    // An index is valid only for the bus that gave it, so a changed bus means registering again;
    // with the same bus a repeated call does nothing.
    if (!bus || (g_listenerIndex >= 0 && g_listenerBus == bus)) return;
    g_listenerIndex = bus->AddListener(&g_listener);
    g_listenerBus = bus;
    if (g_listenerIndex >= 0) {
        bus->EnableListener(g_listenerIndex, true);
        bus->Subscribe(g_listenerIndex, kMsgUiBoxClosed);
    }
}

}  // namespace

bool ShowErrorMessage(const char* textId, bool twoButtons)
{
    Listen();
    RemoveErrorMessage();
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI") || !ui.BeginCall("ShowErrorMessage")) return false;
    ui.PushString("Warning_Title");
    ui.PushString(textId);
    ui.PushInt(twoButtons ? 2 : 1);
    int box = -1;
    if (!ui.CallGetInt(box)) return false;
    g_shownBox = box;
    return g_shownBox != -1;
}

void RemoveErrorMessage()
{
    if (g_shownBox == -1) return;
    ScriptDict ui;
    if (ScriptDict::GetGlobalTable(ui, "UI") && ui.BeginCall("RemoveUiObj")) {
        ui.PushInt(g_shownBox);
        ui.Call();
    }
    // Forgotten even when the script call could not be made, so the same box is not removed twice.
    g_shownBox = -1;
}

int ShownErrorMessage() { return g_shownBox; }

void ResetErrorMessage()
{
    if (g_listenerIndex >= 0 && g_listenerBus == GetMessageBus() && g_listenerBus)
        g_listenerBus->RemoveListener(g_listenerIndex);
    g_listenerIndex = -1;
    g_listenerBus = nullptr;
    g_shownBox = -1;
}

}  // namespace vk2::ai
