// The scroll bars, sliders, text box and lists of the widget library: their
// factories and script class records, installed together.
#pragma once

namespace vk2 {

void InstallListWidgetClasses();

}  // namespace vk2
