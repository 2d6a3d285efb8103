// Asks for a password on the terminal, without echoing what is typed, as a command-line user
// expects when nothing remembered one. Only when standard input is a terminal: a script's run
// is never held by a question nobody reads.
#pragma once

#include <string>

class PasswordPrompt {
public:
    // Writes the question to the controlling terminal and reads one line from it; false when
    // standard input is no terminal or nothing could be read.
    static bool Ask(const std::string& question, std::string* password);
};
