// Names of exported files and folders that every file system takes: a slug of a subject for a
// file name, a journal's name made safe as a folder name, and a set that keeps names apart on
// file systems that do not tell case apart. Any thread.
#pragma once

#include <set>
#include <string>

// The subject in lower-case ASCII letters and digits, other runs as one "-", at most 60
// characters and no "-" at either end; "" when nothing is left.
std::string Slug(const std::string& subject);

// name with "/", "\", control characters and the characters some file systems refuse (<>:"|?*)
// as "_", blanks and dots at its end taken off, a name some systems reserve (CON, NUL, COM1, ...
// with or without an extension) and one that starts with "." given a leading "_", at most 100
// bytes without splitting a character; "_" for an empty one.
std::string SafeName(const std::string& name);

// Names handed out once each, whatever their case: the second "Alice" becomes "Alice-2".
class UniqueNames {
public:
    std::string Take(const std::string& name);

private:
    std::set<std::string> fTaken;  // lower case
};
