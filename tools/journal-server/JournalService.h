// The flat protocol of the journal server over one in-memory account: a form-encoded request
// body in, the reply's key/value pairs out. Every request names its "mode" and carries "user"
// and "password". Any thread may call it; one mutex guards the account.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "JournalAccount.h"

class JournalService {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    explicit JournalService(JournalAccount account);

    // Answers one request body. A refusal is "success" "FAIL" with an "errmsg".
    Pairs Handle(const std::string& body);
    // A copy of the account as the requests so far have left it.
    JournalAccount Account() const;

    // The pairs of a form body, keys and values decoded ("+" and "%XX").
    static Pairs ParseForm(const std::string& body);
    // A value encoded as form data, as the server sends entry texts.
    static std::string FormEncode(const std::string& text);

private:
    Pairs _Login(const Pairs& request);
    Pairs _PostEvent(const Pairs& request);
    Pairs _EditEvent(const Pairs& request);
    Pairs _GetEvents(const Pairs& request);
    Pairs _GetFriends();
    Pairs _FriendOf();
    Pairs _EditFriends(const Pairs& request);

    mutable std::mutex fLock;
    JournalAccount fAccount;
};
