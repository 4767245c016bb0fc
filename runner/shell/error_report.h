// The one reporter every runtime error ends in: it composes the error text
// from the message and the running event, logs it, shows the "Code Error"
// form unless that is switched off, and aborts the game when the error is
// fatal or the user chooses Abort.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/error_event.h"
#include "runner/core/interpreter.h"

// The interpreted frames of an error text come from the interpreter
// (Interpreter().errorStack); a connected debugger takes the text in place of
// the form (Interpreter().debuggerTakeError).

// The options chunk's abort-on-every-error flag.
void Error_SetAbortOnEveryError(bool on);

// Runs the form for a re-flowed text: returns 1 for Abort, 0 for Ignore.
using ErrorFormRunnerFn = int (*)(const std::string& text, bool canIgnore);
void Error_SetFormRunner(ErrorFormRunnerFn fn);  // null: ErrorForm_Run

namespace platform {
struct MessageBoxButton;
}
// The form on a modal button box: Abort (1) and Ignore (0) end it, Copy puts
// the text on the clipboard and Clear forgets it, and the box is shown again
// after them and after it was closed without a choice.
int ErrorForm_Run(const std::string& text, bool canIgnore);
// The box ErrorForm_Run shows the form in (platform::ShowButtonBox's
// contract); null: the platform's own.
using ErrorFormBoxFn = int (*)(const char* caption, const char* text, const platform::MessageBoxButton* buttons,
                               int count);
void Error_SetFormBox(ErrorFormBoxFn fn);

// The full error text for a message (pure; reads the event and stack sources).
std::string Error_ComposeText(const char* message, bool abort);
// The text the form shows: a rule of 43 "_", then the text with CR LF line
// breaks (a CR/LF pair or two breaks in a row make one) and tabs as 7 spaces.
std::string Error_Reflow(const char* text);

void Error_Show_Action(const char* message, bool abort);
void Error_Show(const char* text, bool abort);
// Error_Show_Action with a shader's compilation (name and stage) in place of
// the running event.
void Error_Show_ShaderAction(const char* shaderName, bool fragment, const char* message, bool abort);
// Shows the form; true when the game is to abort.
bool Error_ShowDialog(const char* text, bool canIgnore);

bool Error_Aborting();
void Error_ClearAborting();
const std::string& Error_LastText();

// Display names used in error texts.
std::string EventName_Get(int32_t type, int32_t subtype);
std::string KeyName_Get(int32_t key);
