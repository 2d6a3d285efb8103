/*
 * Copies everything of interest out of the reply in the constructor, so the object does not need
 * the reply afterwards. The lists are found by counting through numbered keys, with each count
 * taken through ReadCount; the verdicts are worked out from the stored values on demand.
 */
#include "LoginReply.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "ResponseBlockManager.h"
#include "ServerText.h"

namespace {

// Keeps a missing key apart from an empty value, which LoggedOn and HasSuccess depend on.
std::optional<std::string> Value(ResponseBlockManager& reply, const std::string& key) {
    const char* value = reply.GetValue(key.c_str(), false);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// The values of "PREFIX1", "PREFIX2", ... up to count, skipping missing ones.
std::vector<std::string> List(ResponseBlockManager& reply, const char* prefix, int16 count) {
    std::vector<std::string> values;
    // The counter is an int because a 16-bit one could never pass a count of 32767. A count of 0
    // or less gives an empty list.
    for (int k = 1; k <= count; k++)
        if (auto value = Value(reply, prefix + std::to_string(k))) values.push_back(*value);
    return values;
}

std::vector<FriendGroup> Groups(ResponseBlockManager& reply) {
    // The cap keeps the shift in FriendGroup::Bit within 32 bits.
    const int16 highest = std::min<int16>(
        LoginReply::ReadCount(reply.GetValue("frgrp_maxnum", false)), FriendGroup::kHighestNumber);
    std::vector<FriendGroup> groups;
    for (int32 number = 1; number <= highest; number++) {
        const std::string prefix = "frgrp_" + std::to_string(number);
        auto name = Value(reply, prefix + "_name");
        if (!name) continue;
        const int16 order =
            LoginReply::ReadCount(reply.GetValue((prefix + "_sortorder").c_str(), false));
        groups.push_back({number, *name, order});
    }
    // Groups were gathered by number and the stable sort keeps that order among equals: orders 5,
    // 2, 5 for groups 1, 2, 3 give 2, 1, 3.
    std::stable_sort(groups.begin(), groups.end(), [](const FriendGroup& a, const FriendGroup& b) {
        return a.sortOrder < b.sortOrder;
    });
    return groups;
}

}  // namespace

LoginReply::LoginReply(ResponseBlockManager& reply)
    : fSuccess(Value(reply, "success")),
      fName(Value(reply, "name")),
      fErrorMessage(Value(reply, "errmsg")) {
    const int16 moodCount = ReadCount(reply.GetValue("mood_count", false));
    for (int j = 1; j <= moodCount; j++) {
        const std::string prefix = "mood_" + std::to_string(j);
        auto id = Value(reply, prefix + "_id");
        auto name = Value(reply, prefix + "_name");
        // A mood lacking its id or its name is dropped.
        if (id && name) fMoods.push_back({*id, *name});
    }
    fAccessCount = ReadCount(reply.GetValue("access_count", false));
    fJournals = List(reply, "access_", fAccessCount);
    fPictures = List(reply, "pickw_", ReadCount(reply.GetValue("pickw_count", false)));
    fFriendGroups = Groups(reply);
}

bool LoginReply::LoggedOn() const { return Accepted() && fName.has_value(); }

// An absent "success" compares unequal to any text, so it is not accepted.
bool LoginReply::Accepted() const { return fSuccess == "OK"; }

std::string LoginReply::WriterTitle(const std::string& name) {
    const std::string shown = NeutraliseBidiControls(name);
    // "boss" gives "boss' Dayleaf" and "moon" gives "moon's Dayleaf"; the empty test protects
    // back().
    if (!shown.empty() && shown.back() == 's') return shown + "' Dayleaf";
    return shown + "'s Dayleaf";
}

int16 LoginReply::ReadCount(const char* text) {
    if (text == nullptr) return 0;
    // strtol saturates where atoi would overflow, and a count beyond 16 bits keeps the largest
    // that 16 bits hold instead of wrapping: 40000 moods keep the first 32767, not none.
    const long count = std::strtol(text, nullptr, 10);
    // Clamped while still a long, before the narrowing: -40000 becomes -32768.
    return int16(std::clamp<long>(count, std::numeric_limits<int16>::min(),
                                  std::numeric_limits<int16>::max()));
}
