/*
 * Keeps the user's words in memory as one list and mirrors it in a text file. Loading reads and
 * checks the whole file before any word is taken over, and adding rewrites the whole file before
 * the word enters the list. Load therefore has to come before the first Add, or the words already
 * on disk would be replaced.
 */
#include "PersonalDictionary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

#include "CreateDirectory.h"
#include "ReplaceEntry.h"

namespace {

constexpr size_t kMaxWordBytes = 256;

// Missing is kept apart from damaged because only a damaged file is moved aside and reported.
// Damaged also covers a file that cannot be opened or read.
enum class ReadResult { kRead, kMissing, kDamaged };

// On kDamaged, words may already hold the lines before the bad one, so the caller must discard it.
ReadResult ReadList(const std::string& path, std::vector<std::u16string>* words) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kDamaged;
    struct stat info;
    // A directory can be opened read-only too, hence the explicit test for a regular file.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > PersonalDictionary::kMaxSize) {
        close(fd);
        return ReadResult::kDamaged;
    }
    std::string bytes;
    char buffer[65536];
    ssize_t count;
    // An oversized file borrows read's error value, -1, so both failures leave through the same
    // close and test.
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, size_t(count));
        // It may have grown since fstat.
        if (bytes.size() > size_t(PersonalDictionary::kMaxSize)) count = -1;
        if (count < 0) break;
    }
    close(fd);
    if (count < 0) return ReadResult::kDamaged;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs as the result is converted to QString, so hasError means something only
    // after this line.
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError()) return ReadResult::kDamaged;
    for (const QString& raw : text.split(u'\n')) {
        // One '\r' is removed for files with CRLF line ends; left in place, it would count as a
        // control character and condemn the file.
        QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
        if (line.isEmpty()) continue;
        if (size_t(line.toUtf8().size()) > kMaxWordBytes) return ReadResult::kDamaged;
        for (QChar c : line)
            if (c.category() == QChar::Other_Control) return ReadResult::kDamaged;
        words->push_back(line.toStdU16String());
    }
    return ReadResult::kRead;
}

std::string Folder(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

PersonalDictionary::PersonalDictionary(std::string path) : fPath(std::move(path)) {}

void PersonalDictionary::Load(std::string* notice) {
    fWords.clear();
    if (fPath.empty()) return;
    std::vector<std::u16string> words;
    switch (ReadList(fPath, &words)) {
        case ReadResult::kRead:
            fWords = std::move(words);
            break;
        case ReadResult::kMissing:
            break;
        case ReadResult::kDamaged: {
            std::string aside;
            if (set_entry_aside(fPath.c_str(), "damaged", &aside) == B_OK) {
                // Without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the
                // whole name.
                size_t slash = aside.rfind('/');
                *notice =
                    "Your dictionary of added words could not be read. It has been set "
                    "aside as \"" +
                    aside.substr(slash + 1) + "\" and a new one started.";
            } else {
                *notice = "Your dictionary of added words could not be read.";
            }
            break;
        }
    }
}

bool PersonalDictionary::Contains(std::u16string_view word) const {
    return std::find(fWords.begin(), fWords.end(), word) != fWords.end();
}

status_t PersonalDictionary::Add(std::u16string_view word) {
    if (Contains(word)) return B_OK;
    if (fPath.empty()) return B_BAD_VALUE;
    // The new list is built in a copy, and fWords takes it over only once the file is written, so
    // a failed write leaves memory and disk agreeing.
    std::vector<std::u16string> words = fWords;
    words.emplace_back(word);
    std::string content;
    for (const std::u16string& each : words)
        content += QString::fromStdU16String(each).toStdString() + "\n";
    status_t status = create_directory(Folder(fPath).c_str(), 0700);
    if (status != B_OK) return status;
    status = replace_file(fPath.c_str(), content.data(), content.size(), 0600);
    if (status == B_OK) fWords = std::move(words);
    return status;
}
