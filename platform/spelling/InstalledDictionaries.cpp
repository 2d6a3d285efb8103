/*
 * Finds spelling dictionaries by file name alone and picks one to suit a locale. Folder names come
 * from the environment or a built-in list, each folder is scanned for matching pairs of files, and
 * the merged list feeds the choice of a default. Order carries meaning twice: folder order settles
 * which copy of a code is kept, and the final order by name settles which dictionary a vague
 * locale gets.
 */
#include "InstalledDictionaries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

std::string ReadableName(const std::string& code) {
    // QLocale falls back to the C locale for a code it does not know, so such a dictionary is
    // listed under its bare code.
    QLocale locale(QString::fromStdString(code));
    if (locale.language() == QLocale::C) return code;
    QString name = QLocale::languageToString(locale.language());
    // A code without a territory ("eo") gets only the language's name.
    if (code.find('_') != std::string::npos && locale.territory() != QLocale::AnyTerritory)
        name += " (" + QLocale::territoryToString(locale.territory()) + ")";
    return name.toStdString();
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::vector<std::string> DictionaryFolders() {
    const char* path = getenv("DICPATH");
    if (path == nullptr)
        return {"/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"};
    std::vector<std::string> folders;
    std::string list = path;
    size_t start = 0;
    // Empty pieces are dropped: "/a::/b" gives "/a" and "/b". An empty DICPATH makes one pass and
    // gives no folders.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::vector<DictionaryInfo> FindDictionaries(const std::vector<std::string>& folders) {
    std::vector<DictionaryInfo> found;
    std::set<std::string> codes;
    for (const std::string& folder : folders) {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) continue;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            // The length test refuses a file called just ".aff", whose code would be empty.
            if (name.size() <= 4 || !name.ends_with(".aff")) continue;
            std::string code = name.substr(0, name.size() - 4);
            std::string aff = folder + "/" + name;
            std::string dic = folder + "/" + code + ".dic";
            // Debian keeps hyphenation and thesaurus files beside them; only pairs are ours.
            if (code.starts_with("hyph_") || !IsFile(aff) || !IsFile(dic) ||
                !codes.insert(code).second)
                continue;
            // The code is claimed last, after both files are found, so a lone .aff in an early
            // folder does not hide a full pair in a later one.
            found.push_back({code, ReadableName(code), aff, dic});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const DictionaryInfo& a, const DictionaryInfo& b) { return a.name < b.name; });
    return found;
}

std::string DefaultDictionary(const std::vector<DictionaryInfo>& dictionaries, const char* locale) {
    if (dictionaries.empty()) return "";
    std::string wanted = locale != nullptr ? locale : "";
    // "de_DE.UTF-8@euro" becomes "de_DE"; without '.' or '@' the whole string stays.
    wanted = wanted.substr(0, wanted.find_first_of(".@"));
    if (!wanted.empty()) {
        for (const DictionaryInfo& dictionary : dictionaries)
            if (dictionary.code == wanted) return dictionary.code;
        // The '_' added below keeps "de" from matching a longer language code that merely begins
        // with "de".
        std::string language = wanted.substr(0, wanted.find('_'));
        for (const DictionaryInfo& dictionary : dictionaries)
            if (dictionary.code == language || dictionary.code.starts_with(language + "_"))
                return dictionary.code;
    }
    return dictionaries.front().code;
}
