// What a log-on reply says, read from its pairs: the verdict, the display name, the refusal text
// and the four lists. Values are taken verbatim. A list holds only the entries the reply
// carries: an entry that its count announces but that is missing is skipped. Plain value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SupportDefs.h"

class ResponseBlockManager;

struct Mood {
    std::string id;
    std::string name;
};

// A group of the user's friends: number N is bit N of an entry's allowmask (bit 0 is all
// friends).
struct FriendGroup {
    int32 number;
    std::string name;
    int32 sortOrder;

    // The numbers a group may have: those whose bits fit in the 32-bit mask beside bit 0.
    static constexpr int32 kHighestNumber = 31;
    uint32 Bit() const { return uint32(1) << number; }
};

class LoginReply {
public:
    explicit LoginReply(ResponseBlockManager& reply);

    // A reply without "success" is ignored as a whole.
    bool HasSuccess() const { return fSuccess.has_value(); }
    // "success" exactly "OK" and a "name": logged on.
    bool LoggedOn() const;
    // "success" exactly "OK", with or without a "name".
    bool Accepted() const;
    const std::optional<std::string>& Name() const { return fName; }
    const std::optional<std::string>& ErrorMessage() const { return fErrorMessage; }
    // The writer's title for the display name: "%s' Dayleaf" after a lower-case "s", otherwise
    // "%s's Dayleaf"; direction controls in the name are neutralised, so none turns the rest.
    static std::string WriterTitle(const std::string& name);

    // The new moods, in the server's order.
    const std::vector<Mood>& Moods() const { return fMoods; }
    // "access_count" as read; the "default" journal is delivered only when it is not negative.
    int16 AccessCount() const { return fAccessCount; }
    // The journals besides the user's own, in the server's order.
    const std::vector<std::string>& Journals() const { return fJournals; }
    const std::vector<std::string>& Pictures() const { return fPictures; }
    // The friend groups numbered 1 to "frgrp_maxnum" (at most kHighestNumber) that have a name,
    // in ascending sort order, equal ones by number.
    const std::vector<FriendGroup>& FriendGroups() const { return fFriendGroups; }

    // A count as the reply gives it: a leading decimal number (0 when there is none), kept in
    // 16 bits, a larger one as the largest 16 bits hold (and a smaller as the smallest); a
    // missing count is 0.
    static int16 ReadCount(const char* text);

private:
    std::optional<std::string> fSuccess;
    std::optional<std::string> fName;
    std::optional<std::string> fErrorMessage;
    std::vector<Mood> fMoods;
    int16 fAccessCount = 0;
    std::vector<std::string> fJournals;
    std::vector<std::string> fPictures;
    std::vector<FriendGroup> fFriendGroups;
};
