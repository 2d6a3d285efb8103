// The program's name and version as its windows show them ("Quillbeam v1.61"), and the
// signature its files and keyring entries are filed under. One place, so the login window's
// title, the about box, its title, the alerts and the tools that share its settings can never
// disagree.
#pragma once

constexpr const char* kProgramName = "Quillbeam";
constexpr const char* kProgramVersion = "1.61";
constexpr char kProgramSignature[] = "application/x-ZVK.Quillbeam-Client";
