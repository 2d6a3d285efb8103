// What a log-on reply says, read from its pairs: the verdict, the display name, the refusal text
// and the three lists. Values are taken verbatim. A list holds only the entries the reply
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
};
