#include "Database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "ReplaceEntry.h"
#include "SqliteLibrary.h"
#include "Statement.h"

namespace {

constexpr int kDefaultBusyMilliseconds = 5000;

// SQLite makes a new file readable by everyone; the journal is the user's alone.
status_t CreatePrivately(const char* path) {
    // Without O_EXCL or O_TRUNC, a file that another process made in the meantime is kept as it
    // is. SQLite takes an empty file for a new database, and gives the -wal and -shm files the
    // permissions of the main one.
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return status_from_errno(errno);
    close(fd);
    return B_OK;
}

}  // namespace

Database::Database(sqlite3* connection) : fConnection(connection) {}

Database::~Database() { SqliteLibrary::Loaded().close_v2(fConnection); }

status_t Database::StatusFor(int result) {
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xFF is 5, SQLITE_BUSY.
    switch (result & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return B_OK;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
            return B_BAD_DATA;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return B_BUSY;
        case SQLITE_NOMEM:
            return B_NO_MEMORY;
        case SQLITE_FULL:
            return B_DEVICE_FULL;
        case SQLITE_READONLY:
            return B_READ_ONLY_DEVICE;
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return B_PERMISSION_DENIED;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return B_IO_ERROR;
        case SQLITE_INTERRUPT:
            return B_INTERRUPTED;
        case SQLITE_CONSTRAINT:
            return B_NOT_ALLOWED;
        default:
            return B_ERROR;
    }
}

status_t Database::_StatusFor(int result) const {
    // SQLite tells a write refused for want of room (a quota, a file size limit) as an I/O
    // error; the system's errno, kept by SQLite or still set by the call just made, tells it.
    if ((result & 0xFF) == SQLITE_IOERR) {
        const int kept = SqliteLibrary::Loaded().system_errno(fConnection);
        const int error = kept != 0 ? kept : errno;
        if (error == ENOSPC || error == EDQUOT || error == EFBIG) return B_DEVICE_FULL;
    }
    return StatusFor(result);
}

status_t Database::Open(const char* path, OpenMode mode, std::unique_ptr<Database>* database) {
    if (path == nullptr || database == nullptr) return B_BAD_VALUE;
    // Every later call of SQLite comes through a database opened here.
    if (SqliteLibrary::Get() == nullptr) return B_UNSUPPORTED;
    if (access(path, F_OK) != 0) {
        if (errno != ENOENT) return status_from_errno(errno);
        if (mode == OpenMode::kExisting) return B_ENTRY_NOT_FOUND;
        if (status_t status = CreatePrivately(path); status != B_OK) return status;
    }
    sqlite3* connection = nullptr;
    const int result = SqliteLibrary::Loaded().open_v2(
        path, &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK) {
        // A handle comes back even on failure, and must be closed.
        SqliteLibrary::Loaded().close_v2(connection);
        return StatusFor(result);
    }
    SqliteLibrary::Loaded().extended_result_codes(connection, 1);
    database->reset(new Database(connection));
    (*database)->SetBusyTimeout(kDefaultBusyMilliseconds);
    return B_OK;
}

status_t Database::Execute(const char* sql) {
    return _StatusFor(SqliteLibrary::Loaded().exec(fConnection, sql, nullptr, nullptr, nullptr));
}

status_t Database::QueryInt64(const char* sql, int64* value) {
    Statement statement(this, sql);
    bool hasRow = false;
    status_t status = statement.Step(&hasRow);
    if (status != B_OK) return status;
    // A query without a row counts as an error, and value is then left unset.
    if (!hasRow) return B_ERROR;
    *value = statement.ColumnInt64(0);
    return B_OK;
}

status_t Database::QuickCheck() {
    Statement statement(this, "PRAGMA quick_check");
    bool hasRow = false;
    status_t status = statement.Step(&hasRow);
    if (status != B_OK) return status;
    // One row "ok" for a whole file; a row per fault otherwise.
    return hasRow && statement.ColumnText(0) == "ok" ? B_OK : B_BAD_DATA;
}

void Database::SetBusyTimeout(int32 milliseconds) {
    SqliteLibrary::Loaded().busy_timeout(fConnection, milliseconds);
}

std::string Database::ErrorText() const { return SqliteLibrary::Loaded().errmsg(fConnection); }

int64 Database::Changes() const { return SqliteLibrary::Loaded().changes64(fConnection); }

status_t Database::CheckpointAndTruncate() {
    int logFrames = 0, copiedFrames = 0;
    const int result = SqliteLibrary::Loaded().wal_checkpoint_v2(
        fConnection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
    return _StatusFor(result);
}

// SQLite asks after every so many steps of its machine: often enough to end within
// milliseconds, seldom enough to cost nothing measurable.
constexpr int kProgressSteps = 1000;

Database::ProgressCheck::ProgressCheck(Database* database, std::function<bool()> cancelled)
    : fDatabase(database), fCancelled(std::move(cancelled)) {
    if (fCancelled)
        SqliteLibrary::Loaded().progress_handler(fDatabase->fConnection, kProgressSteps, &_Ask,
                                                 this);
}

Database::ProgressCheck::~ProgressCheck() {
    if (fCancelled)
        SqliteLibrary::Loaded().progress_handler(fDatabase->fConnection, 0, nullptr, nullptr);
}

int Database::ProgressCheck::_Ask(void* data) {
    return static_cast<ProgressCheck*>(data)->fCancelled() ? 1 : 0;
}

status_t Database::SetAside(const char* path, const char* suffix) {
    if (path == nullptr || suffix == nullptr) return B_BAD_VALUE;
    const std::string from(path);
    // The suffix goes before "-wal": "a.db" with ".bad" becomes "a.db.bad" and its log
    // "a.db.bad-wal", the name under which SQLite looks for it.
    const std::string to = from + suffix;
    // The log first: a log left beside a new file of the old name would be read into it.
    if (access((from + "-wal").c_str(), F_OK) == 0) {
        if (status_t status = replace_entry((from + "-wal").c_str(), (to + "-wal").c_str());
            status != B_OK)
            return status;
    }
    // The -shm file is only an index of the log, which SQLite rebuilds, so it is deleted rather
    // than moved.
    if (unlink((from + "-shm").c_str()) != 0 && errno != ENOENT) return status_from_errno(errno);
    return replace_entry(path, to.c_str());
}

Transaction::Transaction(Database* database) : fDatabase(database) {}

Transaction::~Transaction() {
    if (fOpen) fDatabase->Execute("ROLLBACK");
}

status_t Transaction::Begin() {
    // IMMEDIATE takes the write lock now, so a competing writer shows as B_BUSY here, after the
    // busy timeout, and not halfway through the work.
    status_t status = fDatabase->Execute("BEGIN IMMEDIATE");
    fOpen = status == B_OK;
    return status;
}

status_t Transaction::Commit() {
    if (!fOpen) return B_NO_INIT;
    status_t status = fDatabase->Execute("COMMIT");
    // A failed commit leaves the transaction open, to be rolled back.
    if (status == B_OK) fOpen = false;
    return status;
}
