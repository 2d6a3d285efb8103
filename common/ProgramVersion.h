// The program's name and version as its windows show them ("Quillbeam v1.61"). One place, so
// the login window's title, the about box, its title and the alerts can never disagree.
#pragma once

constexpr const char* kProgramName = "Quillbeam";
constexpr const char* kProgramVersion = "1.61";
