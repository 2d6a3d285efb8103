/*
 * Builds the account data that the test server answers from, either as a small fixed demo, from a
 * line-based text file, or in bulk from a seeded generator. Loading and the demo each produce a
 * fresh account, while the generating methods extend or alter one that already exists. They share
 * the entry list and a running item id, which has to stay above every id in use. Tagging reaches
 * only the entries present when it is called, so it belongs after they are added. The generators
 * take no clock or system randomness, so the same calls on the same account give the same data.
 */
#include "JournalAccount.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string Trim(const std::string& text) {
    // The carriage return is in the set because getline leaves it at the end of each line of a
    // file with CRLF endings.
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// "\n" in an entry's text stands for a line break, "\\" for a backslash.
std::string Unescape(const std::string& text) {
    std::string result;
    // Both characters of an escape are consumed together, so an escaped backslash followed by n
    // gives a backslash and an n, not a line break. A backslash before any other character just
    // drops out, and one at the very end of the text is kept.
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            result += next == 'n' ? '\n' : next;
        } else {
            result += text[i];
        }
    }
    return result;
}

bool IsEventTime(const std::string& date, const std::string& time) {
    auto digitsAt = [](const std::string& text, std::initializer_list<size_t> places) {
        return std::all_of(places.begin(), places.end(), [&](size_t i) {
            return i < text.size() && text[i] >= '0' && text[i] <= '9';
        });
    };
    // Checks the shape only, not the ranges: 2024-99-99 passes. The size tests come first, so the
    // indexing after them stays inside the string.
    return date.size() == 10 && date[4] == '-' && date[7] == '-' &&
           digitsAt(date, {0, 1, 2, 3, 5, 6, 8, 9}) && time.size() == 8 && time[2] == ':' &&
           time[5] == ':' && digitsAt(time, {0, 1, 3, 4, 6, 7});
}

// The words of generated entries: plain, accented and non-Latin ones.
constexpr const char* kVocabulary[] = {
    "morning",  "evening", "garden",  "river",   "mountain", "letter",      "coffee",
    "window",   "station", "market",  "bridge",  "forest",   "winter",      "summer",
    "autumn",   "spring",  "friend",  "brother", "sister",   "neighbour",   "kitchen",
    "library",  "train",   "harbour", "walked",  "wrote",    "thought",     "remembered",
    "laughed",  "waited",  "cooked",  "read",    "quiet",    "bright",      "cold",
    "warm",     "tired",   "happy",   "strange", "gentle",   "the",         "a",
    "and",      "of",      "to",      "in",      "with",     "after",       "before",
    "under",    "over",    "through", "again",   "today",    "yesterday",   "soon",
    "café",     "naïve",   "Straße",  "über",    "Ærø",      "smörgåsbord", "façade",
    "jalapeño", "東京",    "日記",    "Привет",  "дорога",   "θάλασσα",     "مرحبا",
    "piñata",   "crème",   "rain",    "snow",    "wind",     "cloud",       "sunlight",
    "shadow",   "music",   "song",    "book",    "chapter",  "page",        "story",
    "dream",    "plan",    "trip",    "journey",
};
// The order of the words sets how often they are drawn: those near the front come up most, so
// moving one changes the generated text.
constexpr size_t kVocabularySize = sizeof(kVocabulary) / sizeof(kVocabulary[0]);

// Made-up words from two or three syllables, as many distinct words as a journal of years
// holds; none of them has "lake" or "seeufer" in it.
const std::vector<std::string>& MadeUpWords() {
    // Built once, on the first call, and shared from then on; callers get a reference that stays
    // valid.
    static const std::vector<std::string> words = [] {
        constexpr const char* kSyllables[] = {
            "ba",  "ke",  "lo",  "mi",  "nu",  "ra",  "si",  "to",  "ve",  "zo",
            "dor", "fen", "gal", "hin", "jor", "kel", "mar", "nos", "pel", "quin",
            "ros", "sen", "tal", "ulm", "var", "wen", "tho", "cha", "ist"};
        constexpr size_t kCount = sizeof(kSyllables) / sizeof(kSyllables[0]);
        std::vector<std::string> made;
        // The innermost loop runs one past the last syllable, and that extra pass gives the
        // two-syllable word. With 29 syllables that makes 29 * 29 * 30 = 25,230 combinations
        // before the filter.
        for (size_t a = 0; a < kCount; a++)
            for (size_t b = 0; b < kCount; b++)
                for (size_t c = 0; c <= kCount; c++) {
                    std::string word = std::string(kSyllables[a]) + kSyllables[b] +
                                       (c < kCount ? kSyllables[c] : "");
                    if (word.find("lake") == std::string::npos &&
                        word.find("seeuf") == std::string::npos)
                        made.push_back(word);
                }
        return made;
    }();
    return words;
}

// Words drawn as in real writing: the common words often, the rarer ones seldom.
std::string GeneratedWords(uint32* seed, int count) {
    // The seed is advanced in place, once per word, so the caller's next draw continues the same
    // sequence. The multiplication is meant to wrap at 32 bits.
    const std::vector<std::string>& madeUp = MadeUpWords();
    std::string words;
    for (int i = 0; i < count; i++) {
        *seed = *seed * 1664525u + 1013904223u;
        if (i > 0) words += ' ';
        // The top 24 bits give a fraction from 0 to just under 1, so the indexes below can't reach
        // the array size.
        const double draw = double(*seed >> 8) / double(1u << 24);
        // The low two bits of this sequence repeat every four steps, so exactly one word in four
        // consecutive ones is a made-up word.
        if ((*seed & 3) != 0) {
            // Squaring favours the front: a draw of 0.5 gives 0.25 * 88 = index 22, so half of the
            // draws fall in the first quarter of the list.
            words += kVocabulary[size_t(draw * draw * kVocabularySize)];
        } else {
            // The cube leans harder still: half of the draws fall in the first eighth of the list.
            words += madeUp[size_t(draw * draw * draw * double(madeUp.size()))];
        }
    }
    return words;
}

}  // namespace

// Appends count entries nine hours apart, eight to every three days. Seed and first date are
// fixed, so a second call repeats the same times and texts under new item ids.
void JournalAccount::AddGenerated(int32 count) {
    constexpr time_t kFirst = 1420070400;  // 2015-01-01 00:00:00 UTC
    constexpr time_t kStep = 9 * 3600;
    uint32 seed = 20150101;
    for (int32 i = 0; i < count; i++) {
        // Computed as time_t, since in 32 bits the product would overflow from i = 66,281.
        const time_t when = kFirst + time_t(i) * kStep;
        struct tm parts;
        gmtime_r(&when, &parts);
        char stamp[32];
        strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &parts);
        seed = seed * 1664525u + 1013904223u;
        // The top four bits modulo 4 give a subject of 2 to 5 words; below, twelve bits modulo 81
        // give a text of 40 to 120 words.
        const std::string subject = GeneratedWords(&seed, 2 + int(seed >> 28) % 4);
        seed = seed * 1664525u + 1013904223u;
        const std::string text = GeneratedWords(&seed, 40 + int(seed >> 20) % 81);
        entries.push_back({nextItemId++, "", stamp, subject, text, stamp, stamp});
    }
}

// Replaces all properties of the entries in the user's own journal, which is the one with an empty
// name. Entry 21 gets "holiday, topic 21, garden".
void JournalAccount::TagEntries() {
    const char* common[] = {"holiday", "family", "work", "garden", "reading", "travel", "music"};
    for (Entry& entry : entries) {
        if (!entry.journal.empty()) continue;
        const int32 id = entry.itemId;
        std::string tags = std::string(common[id % 7]) + ", topic " + std::to_string(id % 300);
        if (id % 3 == 0) tags += std::string(", ") + common[(id / 7) % 7];
        entry.properties = {{"taglist", tags}};
    }
}

void JournalAccount::AddGeneratedFriends(int32 count) {
    auto name = [](int32 number) {
        char text[24];
        snprintf(text, sizeof(text), "user%06d", int(number));
        return std::string(text);
    };
    friends.reserve(friends.size() + size_t(count));
    friendOf.reserve(friendOf.size() + size_t(count));
    // The second list starts half a count later, so the two overlap by about half: for 100,000,
    // friends are user000001 to user100000 and friends-of user050001 to user150000.
    for (int32 i = 1; i <= count; i++) {
        friends.push_back(name(i));
        friendOf.push_back(name(count / 2 + i));
    }
}

JournalAccount JournalAccount::Demo() {
    JournalAccount account;
    account.user = "demo";
    account.password = "demo";
    account.name = "Demo Writer";
    account.moods = {{1, "happy"}, {2, "sad"}, {3, "Tired"}, {5, "excited"}};
    account.journals = {"team_notes"};
    account.pictureKeywords = {"portrait", "sunset"};
    account.friends = {"alice", "bob"};
    account.friendOf = {"bob", "carol"};
    account.friendGroups = {{1, "Family", 20}, {3, "Book club", 10}};
    account.entries = {
        {1, "", "2024-05-01 09:30:00", "First day", "Hello, journal!\nA second line."},
        {2, "", "2024-05-02 21:05:00", "", "An entry without a subject & with 100% symbols."},
        {3, "team_notes", "2024-05-03 12:00:00", "Team", "A note in the team journal."},
    };
    // The entries above take ids 1 to 3, so the next one added must start at 4.
    account.nextItemId = 4;
    return account;
}

status_t JournalAccount::Load(const char* path, JournalAccount* account, std::string* error) {
    std::ifstream file(path);
    if (!file) {
        *error = std::string("cannot open ") + path;
        return status_from_errno(errno);
    }
    // Everything is gathered here and moved to the caller only at the end, so a failed load leaves
    // *account as it was.
    JournalAccount loaded;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        // Counted before blank lines and comments are skipped, so that messages name the line as
        // an editor shows it.
        lineNumber++;
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        std::string rest;
        std::getline(words, rest);
        rest = Trim(rest);
        auto fail = [&](const char* what) {
            *error = std::string(path) + ":" + std::to_string(lineNumber) + ": " + what;
            return B_BAD_DATA;
        };
        if (keyword == "user") {
            loaded.user = rest;
        } else if (keyword == "password") {
            loaded.password = rest;
        } else if (keyword == "name") {
            loaded.name = rest;
        } else if (keyword == "mood") {
            std::istringstream fields(rest);
            Mood mood{};
            if (!(fields >> mood.id)) return fail("a mood needs a numeric id and a name");
            std::getline(fields, mood.name);
            mood.name = Trim(mood.name);
            if (mood.name.empty()) return fail("a mood needs a numeric id and a name");
            loaded.moods.push_back(mood);
        } else if (keyword == "journal") {
            loaded.journals.push_back(rest);
        } else if (keyword == "pickw") {
            loaded.pictureKeywords.push_back(rest);
        } else if (keyword == "friend") {
            loaded.friends.push_back(rest);
        } else if (keyword == "friendof") {
            loaded.friendOf.push_back(rest);
        } else if (keyword == "group") {
            std::istringstream fields(rest);
            FriendGroup group{};
            // The number and sort order come first and the remainder is the name, which may hold
            // spaces: "3 10 Book club" is group 3 with sort order 10.
            if (!(fields >> group.number >> group.sortOrder) || group.number < 1 ||
                group.number > kMaxFriendGroup)
                return fail("a group is: group NUMBER (1 to 31) SORTORDER NAME");
            std::getline(fields, group.name);
            group.name = Trim(group.name);
            if (group.name.empty())
                return fail("a group is: group NUMBER (1 to 31) SORTORDER NAME");
            loaded.friendGroups.push_back(group);
        } else if (keyword == "entry") {
            // entry JOURNAL YYYY-MM-DD hh:mm:ss SUBJECT | TEXT   (JOURNAL "default": own)
            std::istringstream fields(rest);
            std::string journal, date, time, texts;
            fields >> journal >> date >> time;
            std::getline(fields, texts);
            // The first bar splits the line, so a text may contain further bars but a subject
            // can't.
            size_t bar = texts.find('|');
            if (!IsEventTime(date, time) || bar == std::string::npos)
                return fail("an entry is: entry JOURNAL YYYY-MM-DD hh:mm:ss SUBJECT | TEXT");
            Entry entry;
            entry.itemId = loaded.nextItemId++;
            entry.journal = journal == "default" ? "" : journal;
            entry.eventTime = date + " " + time;
            entry.subject = Trim(texts.substr(0, bar));
            // Trimmed before unescaping, so a backslash in front of a leading space keeps that
            // space.
            entry.event = Unescape(Trim(texts.substr(bar + 1)));
            loaded.entries.push_back(entry);
        } else {
            return fail("unknown keyword");
        }
        // Catches a bare keyword such as "friend" after its empty value was already stored, which
        // does no harm as the failure discards the whole account. Only the name and password may
        // be empty.
        if (rest.empty() && keyword != "name" && keyword != "password") return fail("no value");
    }
    if (loaded.user.empty()) {
        *error = std::string(path) + ": no user";
        return B_BAD_DATA;
    }
    *account = std::move(loaded);
    return B_OK;
}
