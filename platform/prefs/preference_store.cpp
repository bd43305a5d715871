#include "platform/prefs/preference_store.h"

#include <sqlite3.h>

#include <bit>
#include <optional>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace Engine {

namespace {

// Bumped when the table layout or the meaning of a stored value changes.
// Files of a newer version are refused rather than misread.
constexpr int64_t FormatVersion = 1;

// Type tags of the `type` column. Stored in files: never renumber.
enum class ValueType : int64_t { Int = 1, Float = 2, String = 3 };

// Floats are kept as their 32-bit pattern: an SQLite REAL would turn NaN
// into NULL. The CHECK keeps every row readable by its tag.
constexpr const char* CreateSchemaSql =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS preferences ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " value NOT NULL,"
    " CHECK ((type = 1 AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)"
    "     OR (type = 2 AND typeof(value) = 'integer' AND value BETWEEN 0 AND 4294967295)"
    "     OR (type = 3 AND typeof(value) = 'text'))"
    ") WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

// A statement prepared once at open and reused for every call.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// One execution of a prepared statement. Bound texts are borrowed, so the
// statement is reset and its bindings dropped when the use ends, before the
// caller's strings can go away.
class StatementUse {
public:
    explicit StatementUse(const Statement& statement) : statement_(statement.Get()) {}
    ~StatementUse()
    {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

    void Bind(int index, std::string_view text)
    {
        // A null pointer would bind SQL NULL; the empty text must stay text.
        const char* data = text.empty() ? "" : text.data();
        Keep(sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8));
    }
    void Bind(int index, int64_t value) { Keep(sqlite3_bind_int64(statement_, index, value)); }

    // SQLITE_ROW, SQLITE_DONE or an error code (also a failed bind, which
    // would otherwise run the statement with a NULL parameter).
    int Step() { return bindResult_ != SQLITE_OK ? bindResult_ : sqlite3_step(statement_); }

    sqlite3_stmt* Get() const { return statement_; }

private:
    void Keep(int result)
    {
        if (bindResult_ == SQLITE_OK) {
            bindResult_ = result;
        }
    }

    sqlite3_stmt* statement_;
    int bindResult_ = SQLITE_OK;
};

int64_t ReadFormatVersion(sqlite3* db)
{
    Statement statement(db, "PRAGMA user_version");
    StatementUse use(statement);
    if (use.Step() != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    return sqlite3_column_int64(use.Get(), 0);
}

void Execute(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

DatabaseHandle OpenDatabase(const std::string& path)
{
    sqlite3* raw = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DatabaseHandle db(raw);
    if (result != SQLITE_OK) {
        throw std::runtime_error(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(result));
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // Reading the version is the first real file access, so this is where a
    // file that is not a database is refused.
    int64_t version = ReadFormatVersion(db.get());
    if (version > FormatVersion) {
        throw std::runtime_error(
            fmt::format("format version {} is newer than the supported version {}", version, FormatVersion));
    }
    // A commit is durable once it returns.
    Execute(db.get(), "PRAGMA synchronous = FULL");
    if (version < FormatVersion) {
        Execute(db.get(), CreateSchemaSql);
    }
    return db;
}

}  // namespace

struct PreferenceStore::Connection {
    explicit Connection(const std::string& path) : db(OpenDatabase(path)) {}

    // Declared first so it is closed after every statement is finalized.
    DatabaseHandle db;
    Statement select{db.get(), "SELECT value FROM preferences WHERE key = ?1 AND type = ?2"};
    Statement exists{db.get(), "SELECT 1 FROM preferences WHERE key = ?1"};
    Statement upsert{db.get(), "INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, ?2, ?3)"};
    Statement deleteOne{db.get(), "DELETE FROM preferences WHERE key = ?1"};
    Statement deleteAll{db.get(), "DELETE FROM preferences"};
    Statement begin{db.get(), "BEGIN IMMEDIATE"};
    Statement commit{db.get(), "COMMIT"};

    // True while writes made since the last Save() wait in the transaction.
    bool pending = false;

    void LogFailure(std::string_view operation, std::optional<std::string_view> key)
    {
        if (key) {
            Log::Error(fmt::format("[Prefs] {}(\"{}\") failed: {}", operation, *key, sqlite3_errmsg(db.get())));
        } else {
            Log::Error(fmt::format("[Prefs] {} failed: {}", operation, sqlite3_errmsg(db.get())));
        }
        // Some errors (disk full, I/O) make SQLite roll the transaction back
        // on its own; the loss must not pass unnoticed.
        if (pending && !InTransaction()) {
            pending = false;
            Log::Error("[Prefs] The changes since the last Save() were rolled back.");
        }
    }

    bool InTransaction() const { return sqlite3_get_autocommit(db.get()) == 0; }

    // Every write joins the one transaction that Save() commits.
    bool BeginWrite(std::string_view operation, std::optional<std::string_view> key)
    {
        if (InTransaction()) {
            return true;
        }
        StatementUse use(begin);
        if (use.Step() != SQLITE_DONE) {
            LogFailure(operation, key);
            return false;
        }
        pending = true;
        return true;
    }

    // Runs a write statement whose parameters `bind` sets; false (logged)
    // when the write was dropped.
    template <typename BindParameters>
    bool Write(std::string_view operation, std::optional<std::string_view> key, const Statement& statement,
               BindParameters&& bind)
    {
        if (!BeginWrite(operation, key)) {
            return false;
        }
        StatementUse use(statement);
        bind(use);
        if (use.Step() != SQLITE_DONE) {
            LogFailure(operation, key);
            return false;
        }
        return true;
    }

    bool Put(std::string_view operation, std::string_view key, ValueType type, auto value)
    {
        return Write(operation, key, upsert, [&](StatementUse& use) {
            use.Bind(1, key);
            use.Bind(2, static_cast<int64_t>(type));
            use.Bind(3, value);
        });
    }

    // Calls read(statement) when the key holds a value of the type.
    template <typename ReadValue>
    void Find(std::string_view operation, std::string_view key, ValueType type, ReadValue&& read)
    {
        StatementUse use(select);
        use.Bind(1, key);
        use.Bind(2, static_cast<int64_t>(type));
        int result = use.Step();
        if (result == SQLITE_ROW) {
            read(use.Get());
        } else if (result != SQLITE_DONE) {
            LogFailure(operation, key);
        }
    }
};

PreferenceStore::PreferenceStore(const std::string& path) : path_(path)
{
    if (path.empty()) {
        throw ArgumentException("The preference store needs a file path.", "path");
    }
    try {
        connection_ = std::make_unique<Connection>(path);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(fmt::format("Cannot open the preference store \"{}\": {}", path, error.what()));
    }
}

PreferenceStore::~PreferenceStore()
{
    Save();
}

int32_t PreferenceStore::GetInt(std::string_view key, int32_t defaultValue)
{
    int32_t result = defaultValue;
    connection_->Find("GetInt", key, ValueType::Int, [&](sqlite3_stmt* statement) {
        // The schema's CHECK keeps the value within int32.
        result = static_cast<int32_t>(sqlite3_column_int64(statement, 0));
    });
    return result;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue)
{
    float result = defaultValue;
    connection_->Find("GetFloat", key, ValueType::Float, [&](sqlite3_stmt* statement) {
        result = std::bit_cast<float>(static_cast<uint32_t>(sqlite3_column_int64(statement, 0)));
    });
    return result;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue)
{
    std::string result(defaultValue);
    connection_->Find("GetString", key, ValueType::String, [&](sqlite3_stmt* statement) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        int size = sqlite3_column_bytes(statement, 0);
        result = text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
                                 : std::string();
    });
    return result;
}

// Each write that reached the store becomes a "pref" trace record; a
// dropped write (logged) leaves none.
void PreferenceStore::SetInt(std::string_view key, int32_t value)
{
    if (connection_->Put("SetInt", key, ValueType::Int, static_cast<int64_t>(value))) {
        Trace::Record("pref", {{"call", "SetInt"}, {"key", key}, {"value", value}});
    }
}

void PreferenceStore::SetFloat(std::string_view key, float value)
{
    if (connection_->Put("SetFloat", key, ValueType::Float, static_cast<int64_t>(std::bit_cast<uint32_t>(value)))) {
        Trace::Record("pref", {{"call", "SetFloat"}, {"key", key}, {"value", value}});
    }
}

void PreferenceStore::SetString(std::string_view key, std::string_view value)
{
    if (connection_->Put("SetString", key, ValueType::String, value)) {
        Trace::Record("pref", {{"call", "SetString"}, {"key", key}, {"value", value}});
    }
}

bool PreferenceStore::HasKey(std::string_view key)
{
    StatementUse use(connection_->exists);
    use.Bind(1, key);
    int result = use.Step();
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        connection_->LogFailure("HasKey", key);
    }
    return result == SQLITE_ROW;
}

void PreferenceStore::DeleteKey(std::string_view key)
{
    if (connection_->Write("DeleteKey", key, connection_->deleteOne, [&](StatementUse& use) { use.Bind(1, key); })) {
        Trace::Record("pref", {{"call", "DeleteKey"}, {"key", key}});
    }
}

void PreferenceStore::DeleteAll()
{
    if (connection_->Write("DeleteAll", std::nullopt, connection_->deleteAll, [](StatementUse&) {})) {
        Trace::Record("pref", {{"call", "DeleteAll"}});
    }
}

bool PreferenceStore::Save()
{
    if (!connection_->InTransaction()) {
        return true;
    }
    StatementUse use(connection_->commit);
    if (use.Step() != SQLITE_DONE) {
        connection_->LogFailure("Save", std::nullopt);
        return false;
    }
    connection_->pending = false;
    Trace::Record("pref", {{"call", "Save"}});
    return true;
}

}  // namespace Engine
