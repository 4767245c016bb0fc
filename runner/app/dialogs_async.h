// Asynchronous dialogs: a message, a question, a line of text or a login
// asked without stopping the game. Requests wait in a queue; the oldest is on
// screen (one at a time, answered on a worker thread so the game keeps
// running) and its answer arrives as the asynchronous dialog event.
#pragma once

#include <cstdint>
#include <string>

enum class DialogKind : int32_t { Input = 0, Question = 1, Message = 2, Login = 3 };

// Texts a dialog shows (caption, prompt, default) are cut to the dialog's
// 8,193 bytes; a typed line keeps at most 4,096 UTF-16 units. Both cut at a
// whole character.
std::string Dialog_CutText(std::string text);
std::string Dialog_CutTyped(std::string text);
// A file dialog's default name: at most 259 bytes.
std::string Dialog_CutName(std::string text);

// Each returns the request id.
int32_t InputQueryAsync(const std::string& caption, const std::string& prompt, const std::string& def);
int32_t QuestionAsync(const std::string& caption, const std::string& text);
int32_t MessageAsync(const std::string& caption, const std::string& text);
int32_t LoginAsync(const std::string& userDefault, const std::string& passwordDefault);

// The asynchronous dialog event's subtype.
inline constexpr int32_t kAsyncEventDialog = 63;

// Waits for the dialog on screen and drops every pending request (shutdown).
void Dialogs_Shutdown();
