// A prepared statement borrowed from a connection's cache: bound, stepped, and reset when the
// borrower is done so the next call finds it clean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct sqlite3_stmt;

namespace sarnet {

class SqliteStatement {
public:
    explicit SqliteStatement(sqlite3_stmt* statement, int prepareResult);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1. Text is bound as a blob: names are code-page bytes, not
    // UTF-8.
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, std::string_view bytes);
    SqliteStatement& bind(int index, const void* data, std::size_t size);

    // SQLITE_ROW, SQLITE_DONE or the first error met while preparing, binding or stepping.
    int step();

    std::int64_t integer(int column) const;
    // Valid until the next step.
    std::string_view bytes(int column) const;

private:
    sqlite3_stmt* m_statement;
    int m_error;
};

} // namespace sarnet
