// The widget library's entry: hands the UI core its resource store, UI
// sounds, cursors and the script class records of its classes. Called once
// before the UI manager is created.
#pragma once

namespace vk2 {

void RegisterUiWidgets();

}  // namespace vk2
