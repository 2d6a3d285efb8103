// The program's name and version as its windows show them ("Quillbeam v1.61"), and the
// signature its files and keyring entries are filed under. One place, so the login window's
// title, the about box, its title, the alerts and the tools that share its settings can never
// disagree.
#pragma once

constexpr const char* kProgramName = "Quillbeam";
constexpr const char* kProgramVersion = "1.61";
constexpr char kProgramSignature[] = "application/x-ZVK.Quillbeam-Client";
// The keyring the proxy's passwords are filed in, apart from the log-on's, so that neither user
// name can stand for the other; the program and quillbeam-post both read it.
constexpr char kProxyKeyring[] = "application/x-ZVK.Quillbeam-Client/proxy";
