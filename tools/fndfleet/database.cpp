/*
 * Runs the same SQL on a SQLite file or a PostgreSQL server behind one pool of connections.
 * OpenDatabase picks the kind from the string and builds a Pool, which opens one connection at
 * once and more on demand, up to its limit. Acquire hands a connection out in a Lease, and the
 * Lease's destructor brings it back through Return; both keep idle_ and made_ under one mutex. The
 * two connection classes turn column values into text or null and report library failures as
 * DatabaseError.
 */
#include "database.h"

#include <sqlite3.h>

#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>

namespace fndfleet {
namespace {

// --- SQLite ---------------------------------------------------------------------------------

class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open usually still leaves a handle, which holds the message and has to be
            // closed; it is null when SQLite had no memory for it.
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw DatabaseError("cannot open the SQLite file " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 30000);
        Query("PRAGMA journal_mode=WAL", {});
        Query("PRAGMA synchronous=NORMAL", {});
        // This setting belongs to the connection and not to the file, so each new connection has
        // to make it again.
        Query("PRAGMA foreign_keys=ON", {});
    }
    ~SqliteConnection() override { sqlite3_close(db_); }

    // Compiles and runs only the first statement in sql, since the tail is not asked for.
    // Parameter i goes to placeholder i + 1, as SQLite counts from 1.
    Rows Query(const std::string& sql, const std::vector<Param>& params) override {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_) + " in: " + sql);
        }
        // Finalizes the statement on every way out, the throw below included; one left open would
        // keep sqlite3_close from closing the database.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            const Param& p = params[i];
            if (std::holds_alternative<std::nullptr_t>(p)) sqlite3_bind_null(stmt, n);
            else if (auto* v = std::get_if<std::int64_t>(&p)) sqlite3_bind_int64(stmt, n, *v);
            else if (auto* d = std::get_if<double>(&p)) sqlite3_bind_double(stmt, n, *d);
            else {
                const std::string& s = std::get<std::string>(p);
                // SQLITE_TRANSIENT makes SQLite copy the text at once, so the binding does not
                // depend on how long params lives.
                sqlite3_bind_text(stmt, n, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
        }
        Rows rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_) + " in: " + sql);
            Row row;
            const int columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.push_back({std::nullopt});
                } else {
                    // The text is fetched before its size, because turning a number into text is
                    // what settles the byte count. The string copies it, as the pointer is good
                    // only until the next step.
                    const unsigned char* text = sqlite3_column_text(stmt, c);
                    const int size = sqlite3_column_bytes(stmt, c);
                    row.push_back({std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))});
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    // Writers take the lock at the start, so two writers never deadlock upgrading a read lock.
    void Begin() override { Query("BEGIN IMMEDIATE", {}); }
    void Commit() override { Query("COMMIT", {}); }
    // SQLite gives an error when no transaction is open, so this can throw; InTransaction swallows
    // that and rethrows the first exception.
    void Rollback() override { Query("ROLLBACK", {}); }

private:
    sqlite3* db_ = nullptr;
};

// --- PostgreSQL -----------------------------------------------------------------------------

// "?" placeholders outside quotes become $1, $2, ...
std::string Numbered(const std::string& sql) {
    std::string out;
    int n = 0;
    // The quote character the scan is inside of, or 0. "a = ? AND b = '?' AND c = ?" becomes "a =
    // $1 AND b = '?' AND c = $2". A doubled quote, as in 'it''s', closes and reopens at once, so
    // the state stays right.
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += "$" + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

class PgConnection : public Connection {
public:
    // The try covers the construction of c_, which a try inside the body could not.
    explicit PgConnection(const std::string& where) try : c_(where) {
    } catch (const std::exception& e) {
        throw DatabaseError(std::string("cannot connect to PostgreSQL: ") + e.what());
    }

    Rows Query(const std::string& sql, const std::vector<Param>& params) override {
        try {
            // Owns the characters that values points to. Both vectors get their full size first,
            // so no string moves after its pointer is taken; a null pointer stands for SQL null.
            std::vector<std::string> texts(params.size());
            std::vector<const char*> values(params.size());
            for (std::size_t i = 0; i < params.size(); ++i) {
                const Param& p = params[i];
                if (std::holds_alternative<std::nullptr_t>(p)) {
                    values[i] = nullptr;
                    continue;
                }
                if (auto* v = std::get_if<std::int64_t>(&p)) texts[i] = std::to_string(*v);
                else if (auto* d = std::get_if<double>(&p)) texts[i] = pqxx::to_string(*d);
                else texts[i] = std::get<std::string>(p);
                values[i] = texts[i].c_str();
            }
            // Between Begin and Commit the statement joins the open transaction; otherwise Auto
            // gives it one of its own.
            pqxx::result r = work_ ? work_->exec_params(Numbered(sql), pqxx::prepare::make_dynamic_params(values))
                                   : Auto(sql, values);
            Rows rows;
            for (const auto& row : r) {
                Row out;
                for (const auto& field : row) {
                    out.push_back({field.is_null() ? std::nullopt : std::optional<std::string>(field.c_str())});
                }
                rows.push_back(std::move(out));
            }
            return rows;
        } catch (const pqxx::broken_connection& e) {
            // The transaction is lost with its connection. Once it is dropped, a later Rollback
            // finds nothing to do.
            work_.reset();
            throw DatabaseError(std::string("PostgreSQL: the connection broke: ") + e.what());
        } catch (const DatabaseError&) {
            throw;
        } catch (const std::exception& e) {
            throw DatabaseError(std::string("PostgreSQL: ") + e.what());
        }
    }
    void Begin() override {
        try {
            work_ = std::make_unique<pqxx::work>(c_);
        } catch (const std::exception& e) {
            throw DatabaseError(std::string("PostgreSQL: ") + e.what());
        }
    }
    void Commit() override {
        if (!work_) throw DatabaseError("PostgreSQL: commit without a transaction");
        try {
            work_->commit();
            work_.reset();
        } catch (const std::exception& e) {
            // Leaves no transaction behind, so the Rollback that InTransaction calls next simply
            // returns.
            work_.reset();
            throw DatabaseError(std::string("PostgreSQL: the commit failed: ") + e.what());
        }
    }
    void Rollback() override {
        if (!work_) return;
        try {
            work_->abort();
        } catch (...) {
        }
        work_.reset();
    }
    bool Open() const { return c_.is_open(); }

private:
    pqxx::result Auto(const std::string& sql, const std::vector<const char*>& values) {
        pqxx::work w(c_);
        pqxx::result r = w.exec_params(Numbered(sql), pqxx::prepare::make_dynamic_params(values));
        // Without the commit, the destructor of w would abort and the change would be lost.
        w.commit();
        return r;
    }
    // Declared before work_, so that an open transaction is destroyed while its connection still
    // exists.
    pqxx::connection c_;
    std::unique_ptr<pqxx::work> work_;
};

// --- the pool -------------------------------------------------------------------------------

class Pool : public Database {
public:
    Pool(std::string kind, std::string where, int size) : kind_(std::move(kind)), where_(std::move(where)), size_(size) {
        Return(Make());  // fails here, at the start, when the database cannot be opened
    }
    std::string Kind() const override { return kind_; }
    Lease Acquire() override {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !idle_.empty() || made_ < size_; });
        if (!idle_.empty()) {
            std::unique_ptr<Connection> c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
        // The place is counted before the lock is released, so other threads cannot pass size_
        // while this one connects, and a slow connect does not hold them up.
        ++made_;
        lock.unlock();
        try {
            return Lease(*this, Make());
        } catch (...) {
            // Gives the reserved place back and wakes a waiter that may now try; otherwise each
            // failed connect would shrink the pool.
            std::lock_guard<std::mutex> again(mutex_);
            --made_;
            ready_.notify_one();
            throw;
        }
    }

protected:
    void Return(std::unique_ptr<Connection> c) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (c) {
            // A closed PostgreSQL connection is dropped rather than kept. made_ then falls by one,
            // which lets a later Acquire open a fresh one.
            if (auto* pg = dynamic_cast<PgConnection*>(c.get()); pg && !pg->Open()) c.reset();
        }
        if (c) idle_.push_back(std::move(c));
        else --made_;
        ready_.notify_one();
    }

private:
    std::unique_ptr<Connection> Make() {
        if (kind_ == "sqlite") return std::make_unique<SqliteConnection>(where_);
        return std::make_unique<PgConnection>(where_);
    }
    std::string kind_, where_;
    int size_;
    // Starts at 1 for the connection the constructor makes, which reaches idle_ through Return
    // without being counted there.
    int made_ = 1;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

bool IsPostgres(const std::string& where) {
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0 || where.rfind("pg:", 0) == 0;
}

std::unique_ptr<Database> OpenDatabase(const std::string& where, int connections) {
    if (IsPostgres(where)) {
        // Only the "pg:" mark is cut off; the URL forms go to libpq whole.
        const std::string conninfo = where.rfind("pg:", 0) == 0 ? where.substr(3) : where;
        return std::make_unique<Pool>("postgresql", conninfo, connections);
    }
    // One writer at a time in any case; a few readers beside it.
    return std::make_unique<Pool>("sqlite", where, std::min(connections, 4));
}

}  // namespace fndfleet
