// Reading the rows of a reply that lists them under numbered keys: a count key ("friend_count")
// and keys numbered from 1 to that count ("friend_1_user", "friend_2_user", ...).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "SupportDefs.h"

class ResponseBlockManager;

// The count key's value read as a decimal number up to its first character that is not a digit
// ("12abc" counts 12, "abc" and "" count 0). A reply cannot hold more rows than pairs, so a
// larger count is cut to the number of pairs. None when the reply lacks the key or its value.
std::optional<int32> ReadRowCount(ResponseBlockManager& reply, const char* countKey);

// The values of prefix + i + suffix for i from 1 to count, unchanged, in that order; a key the
// reply lacks is skipped. The texts are the reply's own, valid while it lives. Read in one pass
// over the pairs, whatever their order.
std::vector<std::string_view> ReadNumberedValues(ResponseBlockManager& reply, int32 count,
                                                 const char* prefix, const char* suffix);
