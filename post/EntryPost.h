// One run of quillbeam-post: the settings and the password of the profile, the text from
// standard input or the file, the request built as the writer's Send builds it, one exchange,
// and the answer: the entry's link or item id on standard output, anything else on standard
// error. A missing password is asked for on the terminal when standard input is one, and is a
// usage error otherwise.
#pragma once

#include <string>

#include "BMessage.h"
#include "PostCommandLine.h"

class EntryPost {
public:
    static constexpr int kPosted = 0;
    static constexpr int kRefused = 1;
    static constexpr int kUsageError = CommandLineVerdict::kUsageError;
    static constexpr int kNetworkFailure = 3;

    explicit EntryPost(const PostCommandLine& line) : fLine(line) {}

    // The exit status.
    int Run();

private:
    bool _LoadSettings();
    bool _TakeUser(std::string* user);
    bool _TakePassword(const std::string& user, std::string* password);
    bool _ReadText(std::string* text);
    PostOptions _Options() const;
    // Tells why the run stopped; false, for the caller to return.
    bool _Fail(const std::string& message);

    const PostCommandLine& fLine;
    BMessage fSettings;
};
