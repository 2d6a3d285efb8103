// What a server's text may hide from the user: direction controls that turn the text around it
// (a display name that reverses "'s Dayleaf"), and bytes that are not UTF-8, which a text field
// cannot show and so cannot give back unchanged. Stateless; any thread.
#pragma once

#include <cstddef>
#include <string>

// The text with every embedding, override and isolate control (U+202A to U+202E, U+2066 to
// U+2069) replaced by U+FFFD, for window titles and labels; all else byte for byte.
std::string NeutraliseBidiControls(const std::string& text);

// How many bytes of text belong to no well-formed UTF-8 character (overlong forms, surrogates
// and code points above U+10FFFF included): the bytes an editor replaces once it edits the text.
size_t InvalidUtf8Bytes(const std::string& text);
