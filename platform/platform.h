// The small platform layer the runner calls in place of the operating-system
// services it was written against (message boxes, process exit).
#pragma once

namespace platform {

enum class MessageBoxKind { Info, Warning, Error };

// Shows a modal message box with an OK button. Returns false when no display
// is available (the caller has already logged the text elsewhere).
bool ShowMessageBox(const char* caption, const char* text, MessageBoxKind kind);

}  // namespace platform
