// The post whose outcome no answer told: its whole request went out and no whole answer came
// back, so the server may have stored the entry. Before the same entry is sent again, the
// journal's latest entries are asked for, and when one has the same subject and text the entry is
// not sent a second time. An entry changed since is a new one and is sent without asking.
// Application thread only.
#pragma once

#include <optional>
#include <string>

class CommandBlockManager;
class ResponseBlockManager;

struct PostedEntry {
    std::string journal;  // empty for the user's own
    std::string subject;
    std::string text;

    bool operator==(const PostedEntry&) const = default;
};

class UnconfirmedPost {
public:
    // How many of the journal's latest entries the check reads: the unconfirmed post and a few
    // made since from elsewhere.
    static constexpr int kCheckedEntries = 10;

    void Remember(PostedEntry entry) { fEntry = std::move(entry); }
    void Forget() { fEntry.reset(); }
    // Whether sending entry must first ask whether the server already has it.
    bool Concerns(const PostedEntry& entry) const { return fEntry == entry; }

    // The "getevents" request for the latest entries of entry's journal, with whole texts.
    static void FillCheck(CommandBlockManager* block, const PostedEntry& entry);
    // Whether the check's reply lists an entry of the same subject and text.
    static bool Listed(ResponseBlockManager& reply, const PostedEntry& entry);

private:
    std::optional<PostedEntry> fEntry;
};
