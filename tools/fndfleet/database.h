// The small interface the fleet's store speaks to a database through. Both databases run the
// same SQL: placeholders are written "?" and numbered for PostgreSQL here, and every value
// crosses as text, an integer, a real or null.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace fndfleet {

using Param = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

struct Field {
    std::optional<std::string> text;  // nullopt: SQL null
    std::string str() const { return text.value_or(std::string()); }
    std::int64_t integer() const { return text ? std::stoll(*text) : 0; }
    std::optional<double> real() const {
        if (!text) return std::nullopt;
        return std::stod(*text);
    }
};
using Row = std::vector<Field>;
using Rows = std::vector<Row>;

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One connection. Not shared between threads while leased.
class Connection {
public:
    virtual ~Connection() = default;
    virtual Rows Query(const std::string& sql, const std::vector<Param>& params = {}) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
};

// Connections for the server's threads.
class Database {
public:
    virtual ~Database() = default;
    virtual std::string Kind() const = 0;  // "sqlite" or "postgresql"

    class Lease {
    public:
        Lease(Database& db, std::unique_ptr<Connection> c) : db_(&db), c_(std::move(c)) {}
        Lease(Lease&& other) noexcept : db_(other.db_), c_(std::move(other.c_)) {}
        ~Lease() {
            if (c_) db_->Return(std::move(c_));
        }
        Connection* operator->() { return c_.get(); }
        Connection& operator*() { return *c_; }
        // The connection broke (its server went away): do not give it back.
        void Discard() { c_.reset(); }

    private:
        Database* db_;
        std::unique_ptr<Connection> c_;
    };
    virtual Lease Acquire() = 0;

protected:
    virtual void Return(std::unique_ptr<Connection> c) = 0;
};

// "postgresql://..." or "postgres://..." or a libpq key=value string with "pg:" in front: a
// PostgreSQL server; anything else: the path of a SQLite file.
std::unique_ptr<Database> OpenDatabase(const std::string& where, int connections = 8);
bool IsPostgres(const std::string& where);

// Runs `work` in a transaction, committing at the end; rolls back and rethrows on an exception.
template <typename F>
auto InTransaction(Connection& c, F&& work) {
    c.Begin();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            c.Commit();
        } else {
            auto result = work();
            c.Commit();
            return result;
        }
    } catch (...) {
        try {
            c.Rollback();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace fndfleet
