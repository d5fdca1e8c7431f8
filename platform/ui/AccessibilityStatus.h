#pragma once

#include <string_view>

namespace ui {

// Which assistive technologies are running. Nothing runs one on this headless platform unless the host or a
// test says so.
namespace accessibility {
inline constexpr std::string_view voiceOverIdentifier = "VoiceOver";
inline constexpr std::string_view switchControlIdentifier = "SwitchControl";

bool isVoiceOverRunning();
bool isSwitchControlRunning();
void setVoiceOverRunning(bool running);
void setSwitchControlRunning(bool running);
} // namespace accessibility

} // namespace ui
