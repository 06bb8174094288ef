#include "content/index/match_instances.h"

#include <sqlite3.h>

namespace vorna::content {

namespace {

void match_instances(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**) {
    int count = 0;
    if (const int code = api->xInstCount(fts, &count); code != SQLITE_OK) {
        sqlite3_result_error_code(context, code);
        return;
    }
    sqlite3_result_int64(context, count);
}

} // namespace

IndexResult<void> register_match_instances(Connection& connection) {
    sqlite3* db = connection.handle();
    sqlite3_stmt* statement = nullptr;
    if (const int code = sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr); code != SQLITE_OK) {
        return std::unexpected(connection.error_of(code));
    }
    fts5_api* api = nullptr;
    sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    const int stepped = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (stepped != SQLITE_ROW || api == nullptr) return std::unexpected(connection.error_of(stepped));
    if (const int code = api->xCreateFunction(api, match_instances_function, nullptr, match_instances, nullptr);
        code != SQLITE_OK) {
        return std::unexpected(connection.error_of(code));
    }
    return {};
}

} // namespace vorna::content
