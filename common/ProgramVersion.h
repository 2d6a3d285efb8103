// The program's version as its windows show it ("Quillbeam v1.61"). One place, so the login
// window's title, the about box and its title can never disagree.
#pragma once

constexpr const char* kProgramVersion = "1.61";
