// The fixed texts and numbers of the journal protocol: how the client names itself and the
// ports a server is reached on when its host names none.
#pragma once

constexpr char kClientVersion[] = "BeOS-Quillbeam/1.61";
constexpr char kUserAgent[] = "Quillbeam/1.61 (Linux)";
constexpr unsigned short kDefaultServerPort = 80;
constexpr unsigned short kDefaultSecurePort = 443;
