#pragma once
#include <functional>
#include <string>

// Runs one handler of a control. An error that leaves the handler ends it and
// is shown to the user; the program goes on. Qt's event dispatch must never
// see an exception, so every connection of a control to its handler runs
// through here. Returns whether the handler ran to its end.
bool RunGuarded(const std::function<void()>& handler);

// Shows an error's message in a message box; where nobody could close one
// (the offscreen platform) it goes to standard error instead.
void ShowErrorMessage(const std::string& message);
