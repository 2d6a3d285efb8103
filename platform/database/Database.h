// One database file, opened through SQLite: statements run on it, with or without rows,
// inside transactions. Failures are status results: B_BAD_DATA for a file that is no database
// or is damaged, B_BUSY while another connection holds the write lock longer than the busy
// time-out, B_DEVICE_FULL (also for a write refused for the user's quota or file size limit),
// B_INTERRUPTED for a statement a ProgressCheck ended, B_READ_ONLY_DEVICE, B_PERMISSION_DENIED,
// B_IO_ERROR, B_ENTRY_NOT_FOUND for a missing file that was to exist, B_ERROR for statements the
// database refuses (ErrorText says why).
//
// Threads: one connection is used by one thread at a time; threads that share a file open a
// connection each. Under write-ahead logging readers never wait for the writer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "SupportDefs.h"

struct sqlite3;
class Statement;

class Database {
public:
    enum class OpenMode {
        kCreate,    // the file is made when it is missing
        kExisting,  // a missing file is B_ENTRY_NOT_FOUND
    };

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens path (created with mode 0600 under kCreate). The connection waits up to the busy
    // time-out for another connection's write lock, 5 seconds unless set otherwise.
    static status_t Open(const char* path, OpenMode mode, std::unique_ptr<Database>* database);

    // Runs one or more statements that give no rows.
    status_t Execute(const char* sql);
    // Runs a statement that gives one integer, such as a pragma.
    status_t QueryInt64(const char* sql, int64* value);
    // B_OK when the file's structure is whole ("PRAGMA quick_check"), B_BAD_DATA when it is
    // damaged.
    status_t QuickCheck();
    void SetBusyTimeout(int32 milliseconds);
    // What the last failure on this connection was, in SQLite's words.
    std::string ErrorText() const;
    // How many rows the last insert, update or delete on this connection changed.
    int64 Changes() const;
    // Copies the write-ahead log into the file and truncates the log to nothing ("PRAGMA
    // wal_checkpoint(TRUNCATE)"); B_BUSY when a reader kept part of it.
    status_t CheckpointAndTruncate();

    // While it lives, the statements of its connection ask cancelled now and then as they run
    // and end with B_INTERRUPTED once it answers true. An empty function asks nothing.
    class ProgressCheck {
    public:
        ProgressCheck(Database* database, std::function<bool()> cancelled);
        ~ProgressCheck();
        ProgressCheck(const ProgressCheck&) = delete;
        ProgressCheck& operator=(const ProgressCheck&) = delete;

    private:
        static int _Ask(void* data);

        Database* fDatabase;
        std::function<bool()> fCancelled;
    };

    // The status result for one of SQLite's result codes.
    static status_t StatusFor(int result);
    // Moves the database file, with its write-ahead log, to the same names with suffix
    // appended, replacing files left there before; the shared-memory index is removed. Only
    // while no connection has the file open. A missing log is no failure.
    static status_t SetAside(const char* path, const char* suffix);

private:
    friend class Statement;
    explicit Database(sqlite3* connection);

    // The status of result on this connection: a failed write is told apart by its errno.
    status_t _StatusFor(int result) const;

    sqlite3* fConnection;
};

// A scope in which changes are made together: Begin starts it, Commit makes its changes
// durable at once, and leaving the scope without a commit undoes them all.
class Transaction {
public:
    explicit Transaction(Database* database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Takes the write lock at once (BEGIN IMMEDIATE), so a transaction never fails half-way for
    // want of it.
    status_t Begin();
    status_t Commit();

private:
    Database* fDatabase;
    bool fOpen = false;
};
