// Text as the exported files quote it. Any thread.
#pragma once

#include <string>

// Appends text as a double-quoted string that is both JSON and YAML: valid UTF-8 (a broken
// sequence becomes U+FFFD), with '"', '\' and every character either format refuses or reads
// differently (controls, DEL, C1 controls, U+2028, U+2029, U+FEFF, U+FFFE, U+FFFF) escaped as
// \n, \t, ... or \uXXXX.
void AppendQuoted(const std::string& text, std::string* out);

// text with broken UTF-8 sequences as U+FFFD.
std::string ValidUtf8(const std::string& text);
