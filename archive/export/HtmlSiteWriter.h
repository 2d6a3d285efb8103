// A site that opens from the disk: index.html listing the years and months, YEAR/MONTH/index.html
// with the month's entries, YEAR/MONTH/STEM.html for each entry, and style.css; no script, and
// every entry's HTML through HtmlSanitizer. Only the list of months is kept while writing.
#pragma once

#include <string>
#include <vector>

#include "ExportWriter.h"
#include "OutputFile.h"

class HtmlSiteWriter : public ExportWriter {
public:
    status_t Begin(const std::string& folder, const std::string& title) override;
    status_t Write(const ExportedEntry& entry) override;
    status_t End() override;

    // An index.html in folder linking to each journal's site in its subfolder, and style.css.
    struct Journal {
        std::string title;
        std::string folder;
    };
    static status_t WriteJournalsIndex(const std::string& folder,
                                       const std::vector<Journal>& journals);

private:
    // One month page as written: entries of one month that came one after another.
    struct MonthPage {
        std::string year;
        std::string month;
        std::string path;  // from the site's folder
        int64 entries = 0;
    };

    status_t _StartMonth(const ExportedEntry& entry);
    status_t _EndMonth();

    std::string fFolder;
    std::string fTitle;
    std::vector<MonthPage> fMonths;
    OutputFile fMonthFile;
};
