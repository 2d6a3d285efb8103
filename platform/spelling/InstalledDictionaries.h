// The spelling dictionaries installed on this system: pairs of "<code>.aff" and "<code>.dic"
// in the folders the distribution uses, each with the readable name of its language. Reads
// folders only, never a dictionary; any thread.
#pragma once

#include <string>
#include <vector>

struct DictionaryInfo {
    std::string code;  // "en_US"
    std::string name;  // "English (United States)"
    std::string affPath;
    std::string dicPath;
};

// The folders searched, in order: those of DICPATH (separated by ':') when it is set, which
// may name none, else /usr/share/hunspell, /usr/share/myspell/dicts and /usr/share/myspell.
std::vector<std::string> DictionaryFolders();

// Every dictionary found in folders, sorted by name; a code found twice is the first folder's.
std::vector<DictionaryInfo> FindDictionaries(const std::vector<std::string>& folders);

// The code to use when the settings name none: the installed one matching the locale (LANG,
// "de_DE.UTF-8" finds "de_DE", else the first "de_..."), else the first one; "" when none is.
std::string DefaultDictionary(const std::vector<DictionaryInfo>& dictionaries, const char* locale);
