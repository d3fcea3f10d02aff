// Private to the database layer: the engine handles behind Connection and Recordset.
#pragma once

#include "ado.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

class AdoConnectionData {
public:
    ~AdoConnectionData();
    sqlite3* db { nullptr };
    std::string path;
    int busyTimeoutMs { 30000 };
};

class AdoStatementData {
public:
    ~AdoStatementData();
    std::shared_ptr<AdoConnectionData> connection; // keeps the engine open while rows are read
    sqlite3_stmt* stmt { nullptr };
    bool eof { true };
    std::vector<std::string> columnNames;
    std::vector<std::string> declaredTypes; // upper case, empty for expressions
};

namespace lum::ado {

// Raises AdoError for an engine result code, with the engine's message.
[[noreturn]] void Raise(sqlite3* db, int rc, const std::string& context);
std::string DataSourceFromConnectionString(const std::string& connectionString);
AdoValue ReadColumn(sqlite3_stmt* stmt, int column, const std::string& declaredType);
void BindValue(sqlite3_stmt* stmt, int index, const AdoValue& value);
std::string QuoteIdentifier(const std::string& name);

} // namespace lum::ado
