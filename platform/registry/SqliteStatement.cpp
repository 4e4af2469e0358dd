/*
 * Wraps a borrowed sqlite3 statement so that the first failure, whether from preparing, binding or
 * stepping, is kept in m_error. After that, later binds are skipped and step returns the stored
 * error, so callers can chain binds and check only step.
 */
#include "platform/registry/SqliteStatement.h"

#include <sqlite3.h>

namespace sarnet {

// A null statement reported as SQLITE_OK still counts as SQLITE_ERROR, so step never runs on a
// null pointer.
SqliteStatement::SqliteStatement(sqlite3_stmt* statement, int prepareResult)
    : m_statement(statement),
      m_error(statement == nullptr && prepareResult == SQLITE_OK ? SQLITE_ERROR : prepareResult) {}

SqliteStatement::~SqliteStatement() {
    if (m_statement != nullptr) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    if (m_error == SQLITE_OK) {
        m_error = sqlite3_bind_int64(m_statement, index, value);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view bytes) {
    return bind(index, bytes.data(), bytes.size());
}

SqliteStatement& SqliteStatement::bind(int index, const void* data, std::size_t size) {
    // A null pointer would bind NULL; an empty name or value is an empty blob.
    static const char empty = 0;
    if (m_error == SQLITE_OK) {
        m_error = sqlite3_bind_blob64(m_statement, index, size == 0 ? &empty : data,
                                      static_cast<sqlite3_uint64>(size), SQLITE_TRANSIENT);
    }
    return *this;
}

int SqliteStatement::step() {
    if (m_error != SQLITE_OK) {
        return m_error;
    }
    const int result = sqlite3_step(m_statement);
    // Only real errors stick; SQLITE_ROW and SQLITE_DONE leave the statement usable for further
    // steps.
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        m_error = result;
    }
    return result;
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string_view SqliteStatement::bytes(int column) const {
    const void* data = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    // A NULL column and a zero-length blob both come back as an empty view.
    if (data == nullptr || size <= 0) {
        return {};
    }
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

} // namespace sarnet
