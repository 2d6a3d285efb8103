// What the service takes as a user name, and how a text that is not one is shown. Names go
// into the "editfriends" request as they are, so only a real user name may travel there: any
// other byte ("&", "=", a space) would change what the request asks. Any thread.
#pragma once

#include <string>
#include <string_view>

// At most this many bytes.
constexpr size_t kUserNameLongest = 50;

// 1 to kUserNameLongest bytes, each an ASCII letter, digit, "_" or "-".
bool IsUserName(std::string_view name);

// The refusal of a text that is not a user name, the text quoted and shown safely: control and
// direction-changing characters, and bytes that are not UTF-8, become "?", and a long text is
// cut.
std::string NotAUserNameText(std::string_view text);
