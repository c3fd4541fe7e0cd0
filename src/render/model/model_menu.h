#pragma once
// The developer menus of the loaded models on the on-screen selector: the
// models by file name, a model's sequences (with saving its model file),
// and the tuning of a sequence's speed, blend times and frame-command
// positions through `anim_paramValue` and the tweak panel. The selector
// lives above this library: the shell installs the hook that opens it.
#include <cstdint>
#include <string>

namespace vk2::rend {

using SelectorChoice = void (*)(int32_t userValue, int index, const char* text);
struct SelectorHook {
    // Opens the selector with entries separated by ";".
    void (*open)(SelectorChoice choice, int32_t userValue, const char* text) = nullptr;
};
void SetSelectorHook(const SelectorHook& hook);

// The texts of the menus, as the selector gets them.
std::string ModelMenuText();
std::string SequenceMenuText(int model);
std::string TuningMenuText(int model, int sequence);

void OpenModelMenu();
void OpenSequenceMenu(int model);
void OpenTuningMenu(int model, int sequence);

}  // namespace vk2::rend
