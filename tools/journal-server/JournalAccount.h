// The one account the journal test server keeps in memory: credentials, moods, journals, picture
// keywords, both friends lists and the entries. Plain value; JournalService guards its copy.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

struct JournalAccount {
    struct Mood {
        int32 id;
        std::string name;
    };
    struct Entry {
        int32 itemId;
        std::string journal;    // empty for the user's own journal
        std::string eventTime;  // "YYYY-MM-DD hh:mm:ss"
        std::string subject;
        std::string event;
    };

    std::string user;
    std::string password;
    std::string name;
    std::vector<Mood> moods;
    std::vector<std::string> journals;  // journals besides the user's own it may post to
    std::vector<std::string> pictureKeywords;
    std::vector<std::string> friends;
    std::vector<std::string> friendOf;
    std::vector<Entry> entries;
    int32 nextItemId = 1;

    // A small account to try the client with: user "demo", password "demo".
    static JournalAccount Demo();

    // Reads an account file (format in docs/test-server.md). On a fault returns B_BAD_DATA or
    // the file's error and describes it in *error.
    static status_t Load(const char* path, JournalAccount* account, std::string* error);
};
