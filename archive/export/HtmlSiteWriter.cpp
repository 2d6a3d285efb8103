/*
 * Builds a static site page by page. Begin writes the style sheet; Write opens a month page when
 * the year or month changes, adds the entry to it and writes the entry's own page; End finishes
 * the last month and lists the months in the front index. The last element of fMonths describes
 * the page being written to fMonthFile, and _StartMonth sets up both. Titles and other plain text
 * go through Escaped, entry bodies through HtmlSanitizer.
 */
#include "HtmlSiteWriter.h"

#include <string_view>

#include "ExportText.h"
#include "HtmlSanitizer.h"

namespace {

constexpr char kStyleSheet[] = R"css(body {
  font-family: Georgia, "DejaVu Serif", serif;
  max-width: 46em;
  margin: 2em auto;
  padding: 0 1em;
  line-height: 1.5;
  color: #222;
  background: #fdfdfb;
}
a { color: #2a5b8a; }
h1 { font-size: 1.8em; margin-bottom: 0.2em; }
nav { font-size: 0.9em; margin-bottom: 1.5em; }
article { border-top: 1px solid #ddd; padding-top: 1em; margin-top: 1.5em; }
.meta { color: #666; font-size: 0.85em; margin: 0.2em 0 0.8em; }
.years li { margin: 0.2em 0; }
.entry pre { white-space: pre-wrap; }
.entry blockquote { border-left: 3px solid #ccc; margin-left: 0; padding-left: 1em; }
)css";

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// The bytes are repaired before the escaping because the pages declare themselves UTF-8.
std::string Escaped(const std::string& text) {
    std::string escaped;
    HtmlSanitizer::AppendEscaped(ValidUtf8(text), &escaped);
    return escaped;
}

// Month "05" gives 0 * 10 + 5 = 5, so kMonthNames[4] and "May 2024". An empty month counts as 0
// and, like a number outside 1 to 12, leaves the year alone or "Undated".
std::string MonthLabel(const std::string& year, const std::string& month) {
    const int number = month.size() == 2 ? (month[0] - '0') * 10 + (month[1] - '0') : 0;
    if (number < 1 || number > 12) return year == "undated" ? "Undated" : year;
    return std::string(kMonthNames[number - 1]) + " " + year;
}

// The way from a page up to the site's folder: "../../" from a month's, "../" from an undated
// one's.
std::string UpFrom(const std::string& month) { return month.empty() ? "../" : "../../"; }

// Escapes title itself, so callers pass it raw; escaped twice, "&" would reach the reader as an
// entity. up is the relative way to the folder that holds style.css, empty for a page beside it.
std::string PageStart(const std::string& title, const std::string& up) {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\" />\n<title>" + Escaped(title) +
           "</title>\n<link rel=\"stylesheet\" href=\"" + up + "style.css\" />\n</head>\n<body>\n";
}

constexpr char kPageEnd[] = "</body>\n</html>\n";

std::string EntryTitle(const ExportedEntry& entry) {
    return entry.title.empty() ? "(no subject)" : entry.title;
}

std::string Meta(const ExportedEntry& entry) {
    std::string meta = "<p class=\"meta\">";
    // Takes the ten characters of the date and five after the "T": "2024-05-01T13:45:00" is shown
    // as "2024-05-01 13:45".
    meta += Escaped(entry.date.empty() ? "undated"
                                       : entry.date.substr(0, 10) + " " + entry.date.substr(11, 5));
    const auto add = [&meta](const char* label, const std::string& value) {
        // An empty field adds no separator either, so the line has no gaps between its dots.
        if (value.empty()) return;
        meta += " · ";
        meta += label;
        meta += Escaped(value);
    };
    add("mood: ", entry.mood);
    add("music: ", entry.music);
    std::string tags;
    // Tags are joined raw, and add then escapes the whole list once.
    for (const std::string& tag : entry.tags) tags += (tags.empty() ? "" : ", ") + tag;
    add("tags: ", tags);
    // A reader of the page sees who could read the entry in words, not the protocol's value.
    if (entry.security == "usemask")
        add("", "friends only");
    else if (!entry.security.empty() && entry.security != "public")
        add("", entry.security);
    meta += "</p>\n";
    return meta;
}

// The text is HTML, so it is sanitized where other fields are escaped; escaping would show its
// tags as text.
std::string Body(const ExportedEntry& entry) {
    std::string body = "<div class=\"entry\" dir=\"auto\">\n";
    HtmlSanitizer::Sanitize(entry.text, &body, {});
    body += "\n</div>\n";
    return body;
}

// A relative path as a link names it: bytes other than letters, digits and "-._~/" as %XX.
std::string PathInLink(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string link;
    for (char c : path) {
        // Unsigned, as a plain char can be negative and byte >> 4 would then index outside kHex. A
        // blank, 0x20, becomes %20, and the UTF-8 bytes C3 A9 become %C3%A9.
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') ||
            std::string_view("-._~/").find(c) != std::string_view::npos) {
            link += c;
        } else {
            link += '%';
            link += kHex[byte >> 4];
            link += kHex[byte & 0xF];
        }
    }
    return link;
}

// Suits pages held in memory as a whole. Open refuses a path that exists, so a page can be written
// once; an error in Write comes back from Close.
status_t WriteWhole(const std::string& path, const std::string& text) {
    OutputFile file;
    status_t status = file.Open(path);
    if (status != B_OK) return status;
    file.Write(text);
    return file.Close();
}

}  // namespace

status_t HtmlSiteWriter::Begin(const std::string& folder, const std::string& title) {
    fFolder = folder;
    fTitle = title;
    // An empty list also tells _EndMonth that no month page is open.
    fMonths.clear();
    return WriteWhole(folder + "/style.css", kStyleSheet);
}

status_t HtmlSiteWriter::_StartMonth(const ExportedEntry& entry) {
    // fMonthFile serves one page at a time, so the previous one gets its closing tags before the
    // next is opened.
    status_t status = _EndMonth();
    if (status != B_OK) return status;
    // path starts as the year's folder and grows into the page's path: "2024", "2024/05",
    // "2024/05/index.html". Without a date it goes from "undated" to "undated/index.html".
    MonthPage page{entry.Year(), entry.Month(), entry.Year(), 0};
    // MakeFolder makes a single level, so the year's folder has to come before the month's.
    if ((status = MakeFolder(fFolder + "/" + page.path)) != B_OK) return status;
    if (!page.month.empty()) {
        page.path += "/" + page.month;
        if ((status = MakeFolder(fFolder + "/" + page.path)) != B_OK) return status;
    }
    // A month met again after others (times the archive orders apart) gets a page of its own.
    int pages = 1;
    // With one earlier page for the same month, pages is 2 and the name "index-2.html"; Open would
    // fail on a second "index.html".
    for (const MonthPage& earlier : fMonths)
        if (earlier.year == page.year && earlier.month == page.month) pages++;
    page.path += pages == 1 ? "/index.html" : "/index-" + std::to_string(pages) + ".html";
    if ((status = fMonthFile.Open(fFolder + "/" + page.path)) != B_OK) return status;
    const std::string label = MonthLabel(page.year, page.month);
    const std::string up = UpFrom(page.month);
    fMonthFile.Write(PageStart(label + " — " + fTitle, up));
    fMonthFile.Write("<nav><a href=\"" + up + "index.html\">" + Escaped(fTitle) + "</a></nav>\n");
    fMonthFile.Write("<h1>" + Escaped(label) + "</h1>\n");
    // Listed once its file is open, so the front index does not link to a page that could not be
    // made.
    fMonths.push_back(std::move(page));
    return B_OK;
}

status_t HtmlSiteWriter::_EndMonth() {
    if (fMonths.empty()) return B_OK;
    fMonthFile.Write(kPageEnd);
    return fMonthFile.Close();
}

status_t HtmlSiteWriter::Write(const ExportedEntry& entry) {
    status_t status = B_OK;
    // Compares with the last page alone, as earlier ones are closed and cannot take more entries.
    if (fMonths.empty() || fMonths.back().year != entry.Year() ||
        fMonths.back().month != entry.Month()) {
        if ((status = _StartMonth(entry)) != B_OK) return status;
    }
    // The reference stays good through this call: only _StartMonth adds to fMonths, and it has
    // already run.
    MonthPage& month = fMonths.back();
    month.entries++;
    const std::string pageName = entry.FileStem() + ".html";
    // title, meta and body are built once for both pages. title is escaped already, so PageStart
    // below is given EntryTitle's raw text instead.
    const std::string title = Escaped(EntryTitle(entry));
    const std::string meta = Meta(entry);
    const std::string body = Body(entry);
    fMonthFile.Write("<article>\n<h2 dir=\"auto\"><a href=\"" + pageName + "\">" + title +
                     "</a></h2>\n" + meta + body + "</article>\n");
    // Stops before the entry's own page is made if the month page could not take the entry.
    if ((status = fMonthFile.Status()) != B_OK) return status;

    // The entry's page lies in the month page's folder, so the same way up serves both and the
    // link back needs just a file name.
    const std::string up = UpFrom(month.month);
    // "2024/05/index-2.html" splits into "index-2.html" and "2024/05", so an entry links back to
    // the very page that lists it, even when its month has several.
    const std::string monthPage = month.path.substr(month.path.rfind('/') + 1);
    const std::string folder = month.path.substr(0, month.path.rfind('/'));
    return WriteWhole(fFolder + "/" + folder + "/" + pageName,
                      PageStart(EntryTitle(entry) + " — " + fTitle, up) + "<nav><a href=\"" + up +
                          "index.html\">" + Escaped(fTitle) + "</a> › <a href=\"" + monthPage +
                          "\">" + Escaped(MonthLabel(month.year, month.month)) +
                          "</a></nav>\n<article>\n<h1 dir=\"auto\">" + title + "</h1>\n" + meta +
                          body + "</article>\n" + kPageEnd);
}

status_t HtmlSiteWriter::End() {
    // No later month comes to close the last page, so it is finished here; without entries this
    // does nothing.
    status_t status = _EndMonth();
    if (status != B_OK) return status;
    std::string index = PageStart(fTitle, "") + "<h1>" + Escaped(fTitle) + "</h1>\n";
    if (fMonths.empty()) index += "<p>No entries.</p>\n";
    std::string year;
    for (const MonthPage& month : fMonths) {
        // Each run of months in one year gets a heading and a list. The list is closed when the
        // year changes, and the last one after the loop; a year met again after another gets a
        // second heading.
        if (month.year != year) {
            if (!year.empty()) index += "</ul>\n";
            year = month.year;
            index += "<h2>" + Escaped(year == "undated" ? "Undated" : year) +
                     "</h2>\n<ul class=\"years\">\n";
        }
        index += "<li><a href=\"" + month.path + "\">" +
                 Escaped(MonthLabel(month.year, month.month)) + "</a> (" +
                 std::to_string(month.entries) + (month.entries == 1 ? " entry" : " entries") +
                 ")</li>\n";
    }
    if (!year.empty()) index += "</ul>\n";
    index += kPageEnd;
    return WriteWhole(fFolder + "/index.html", index);
}

// Takes each folder name raw: PathInLink encodes it for the URL, then Escaped for the attribute
// around it.
status_t HtmlSiteWriter::WriteJournalsIndex(const std::string& folder,
                                            const std::vector<Journal>& journals) {
    std::string index = PageStart("Journals", "") + "<h1>Journals</h1>\n<ul>\n";
    for (const Journal& journal : journals)
        index += "<li><a href=\"" + Escaped(PathInLink(journal.folder)) + "/index.html\">" +
                 Escaped(journal.title) + "</a></li>\n";
    index += "</ul>\n";
    index += kPageEnd;
    // The page links to a style sheet beside it, so this folder needs its own copy apart from
    // those in the journals' sites.
    status_t status = WriteWhole(folder + "/style.css", kStyleSheet);
    return status != B_OK ? status : WriteWhole(folder + "/index.html", index);
}
