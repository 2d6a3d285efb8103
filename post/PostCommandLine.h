// What quillbeam-post's command line asks for: the entry's subject and options, where its text
// and the password come from, the profile and the user. Anything else is a usage error, told in
// the GNU way, with exit status 2.
#pragma once

#include <optional>
#include <string>

#include "CommandLineVerdict.h"
#include "PostOptions.h"

class PostCommandLine : public CommandLineVerdict {
public:
    PostCommandLine(int argc, const char* const* argv);

    const std::string& Subject() const { return fSubject; }
    // The mood's name as given; the poster turns a known one into its id.
    const std::optional<std::string>& Mood() const { return fMood; }
    // Music, security, journal and autoformat as the options gave them.
    const PostOptions& Options() const { return fOptions; }
    const std::optional<std::string>& File() const { return fFile; }
    const std::optional<std::string>& User() const { return fUser; }
    const std::optional<std::string>& PasswordFile() const { return fPasswordFile; }
    const std::string& Profile() const { return fProfile; }

private:
    void _Parse(int argc, const char* const* argv);
    // Takes option's value from "--option=value" or the next word; false after a usage error.
    bool _Value(const std::string& option, int argc, const char* const* argv, int* i,
                std::string* value);

    std::string fSubject;
    bool fSubjectGiven = false;
    std::optional<std::string> fMood;
    PostOptions fOptions;
    std::optional<std::string> fFile;
    std::optional<std::string> fUser;
    std::optional<std::string> fPasswordFile;
    std::string fProfile;
};
