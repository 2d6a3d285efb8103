// What the user-level drivers do through the X server: run commands, find windows by title,
// click, type and press keys with xdotool, save the screen as a PNG, and wait for conditions;
// plus the checks they count and the form body of a recorded request.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "SupportDefs.h"

// Counts a failed check and says what failed on standard error.
void Check(bool condition, const std::string& what);
// The number of failed checks so far.
int FailedChecks();

// Runs a shell command and returns its standard output without the last line break.
std::string Run(const std::string& command);
// The first visible window with exactly this title (a regular expression), waited for up to 30
// seconds; "" when none came.
std::string WaitForWindow(const std::string& title);
// Saves the whole screen as SHOTS_DIR/<prefix>-<name>.png.
void SetShotsFolder(const std::string& folder, const std::string& prefix);
void Shot(const char* name);
// Saves what one window shows, the same way.
void WindowShot(const std::string& window, const char* name);
void ClickAt(const std::string& window, int x, int y);
// Types text (no single quotes) into the focused widget.
void Type(const std::string& text);
// Presses xdotool key names, separated by blanks.
void Keys(const std::string& keys);
// Polls the condition for up to 30 seconds.
bool WaitFor(const std::function<bool()>& condition);
// The form body of a recorded HTTP request, without a trailing NUL.
std::string Body(const std::string& request);

// Writes a settings file that points the program at the journal test server on this port;
// everything else is added with its default at start-up.
bool PointSettingsAtServer(uint16 port);
// Starts the program with the driver's environment; -1 when it could not be started.
pid_t StartProgram(const char* path);
// Sets the user name and password in the login window, saves the screen as the shot typedShot,
// and presses "Log On".
void LogOnAs(const std::string& login, const std::string& user, const std::string& password,
             const char* typedShot);
// Quits the program with Ctrl+Q in window; true when it ended with status 0 (it is killed when
// it does not end).
bool QuitWithCtrlQ(pid_t program, const std::string& window);
