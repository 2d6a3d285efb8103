/*
 * Recognises the toolkit's options by comparing names with fixed tables, and keeps the chosen ones
 * behind a mutex in one list whose first word is the program's name.
 */
#include "ToolkitArguments.h"

#include <mutex>
#include <string_view>

namespace {

// Qt 6's options, its window system plugin's included.
constexpr std::string_view kWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "display",
    "geometry",
    "style",
    "stylesheet",
    "session",
    "name",
    "title",
    "visual",
};
constexpr std::string_view kFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
// Options that only take their value after "=".
constexpr std::string_view kJoinedOnly[] = {"qmljsdebugger"};

bool Among(std::string_view name, const auto& names) {
    for (std::string_view known : names)
        if (name == known) return true;
    return false;
}

std::mutex sLock;
std::vector<std::string> sWords{"quillbeam"};

}  // namespace

namespace ToolkitArguments {

int Count(const char* const* words, int count) {
    // A lone "-" or "--" passes this test, but leaves an empty name that matches no table, so the
    // result is 0.
    if (count < 1 || words[0] == nullptr || words[0][0] != '-') return 0;
    std::string_view word = words[0];
    word.remove_prefix(word.starts_with("--") ? 2 : 1);
    const size_t equals = word.find('=');
    if (equals != std::string_view::npos) {
        std::string_view name = word.substr(0, equals);
        // The value may be empty: "-style=" gives 1. A flag takes none, so "-reverse=1" gives 0.
        return Among(name, kWithValue) || Among(name, kJoinedOnly) ? 1 : 0;
    }
    if (Among(word, kFlags)) return 1;
    // "--style fusion" gives 2, while "-style" as the last word gives 0.
    if (Among(word, kWithValue)) return count >= 2 && words[1] != nullptr ? 2 : 0;
    return 0;
}

void Set(const std::vector<std::string>& options) {
    std::lock_guard lock(sLock);
    // Keeps only the program's name, so a second call replaces the earlier options.
    sWords.resize(1);
    sWords.insert(sWords.end(), options.begin(), options.end());
}

std::vector<std::string> Words() {
    std::lock_guard lock(sLock);
    return sWords;
}

}  // namespace ToolkitArguments
