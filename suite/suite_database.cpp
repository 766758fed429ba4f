// Creation of the embedded suite database: server catalog, schema and reference data.
#include "suite/suite_database.h"

#include <sqlite3.h>

#include <filesystem>
#include <random>

#include "platform/base/text.h"
#include "platform/db/error.h"
#include "suite/suite_server.h"

namespace r08::suite {
namespace {

using db::DbError;

// Tables are named "OWNER.TABLE" so statements can name them as the server does.
constexpr const char* kSchema = R"SQL(
CREATE TABLE "SYS.USERS" (
  NAME VARCHAR2(30) PRIMARY KEY,
  SALT VARCHAR2(32) NOT NULL,
  PASSWORD_HASH VARCHAR2(64) NOT NULL);
CREATE TABLE "SYS.ROLES" (
  NAME VARCHAR2(30) PRIMARY KEY,
  SALT VARCHAR2(32) NOT NULL,
  PASSWORD_HASH VARCHAR2(64) NOT NULL);
CREATE TABLE "TARVO_FIS.EMPRESA" (
  CODIGO_EMPRESA NUMBER(8) PRIMARY KEY,
  RAZAO_SOCIAL VARCHAR2(100) NOT NULL,
  NOME_FANTASIA VARCHAR2(60),
  LOGOTIPO BLOB);
CREATE TABLE "TARVO.USUARIO_EMPRESA" (
  USUARIO VARCHAR2(30) NOT NULL,
  CODIGO_EMPRESA NUMBER(8) NOT NULL REFERENCES "TARVO_FIS.EMPRESA" (CODIGO_EMPRESA),
  PRIMARY KEY (USUARIO, CODIGO_EMPRESA));
)SQL";

// Three companies are inserted with codes 1 to 3; their LOGOTIPO stays NULL.
constexpr const char* kReferenceData = R"SQL(
INSERT INTO "TARVO_FIS.EMPRESA" (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA) VALUES
  (1, 'Frigorifico Vale do Rio Claro S.A.', 'Vale do Rio Claro'),
  (2, 'Frigorifico Serra Azul Ltda.', 'Serra Azul'),
  (3, 'Matadouro Campo Verde Ltda.', 'Campo Verde');
)SQL";

class Database {
 public:
  explicit Database(const std::string& path) {
    // A failed open may still leave a handle holding the error text, so it is read and then
    // closed; a null handle means SQLite could not allocate one.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DbError("Cannot create database " + path + ": " + message);
    }
  }
  ~Database() { sqlite3_close(db_); }
  void Exec(const std::string& sql) {
    char* message = nullptr;
    // sqlite3_exec runs every statement in the text, which kSchema needs for its four CREATE TABLE
    // statements; the error text it allocates is freed before throwing.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      throw DbError(text);
    }
  }
  // The texts bind to parameters 1, 2, … in order and are copied (SQLITE_TRANSIENT), so
  // temporaries are fine; a company code bound as "3" is stored as integer 3 under the NUMBER
  // column's numeric affinity.
  void Insert(const std::string& sql, const std::vector<std::string>& texts) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      sqlite3_bind_text(stmt, static_cast<int>(i) + 1, texts[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    // The statement is finalized before its result is checked, so an error path does not leak it.
    int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw DbError(sqlite3_errmsg(db_));
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

std::string RandomSecret(std::size_t length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  // pick spans the 36 letters and digits and never reaches the terminating NUL at index 36.
  std::uniform_int_distribution<int> pick(0, 35);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += kAlphabet[pick(device)];
  return out;
}

void CreateSuiteDatabase(const std::string& path, const SuiteCredentials& credentials) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) throw DbError("Database file already exists: " + path);
  if (credentials.role_password.empty()) throw DbError("The role password must not be empty");
  try {
    // The database is scoped inside the try, so its handle is closed before the catch removes the
    // file.
    Database db(path);
    // Schema, reference data and accounts go into one transaction, so a half-written catalog is
    // never committed.
    db.Exec("BEGIN;");
    db.Exec(kSchema);
    db.Exec(kReferenceData);
    std::string salt = RandomSecret(16);
    db.Insert("INSERT INTO \"SYS.ROLES\" VALUES ('TARVO_USER', ?, ?)",
              {salt, PasswordHash(salt, credentials.role_password)});
    for (const SuiteUser& user : credentials.users) {
      // Names are upper-cased as Setup does at login; a repeated name, or a repeated company for
      // one user, breaks a primary key and undoes the whole creation.
      std::string name = UpperName(user.name);
      std::string user_salt = RandomSecret(16);
      db.Insert("INSERT INTO \"SYS.USERS\" VALUES (?, ?, ?)",
                {name, user_salt, PasswordHash(user_salt, user.password)});
      for (int company : user.companies) {
        db.Insert("INSERT INTO \"TARVO.USUARIO_EMPRESA\" VALUES (?, ?)", {name, std::to_string(company)});
      }
    }
    db.Exec("COMMIT;");
  } catch (...) {
    // Any failure deletes the new file; removal errors are ignored through ec and the original
    // exception is rethrown.
    std::filesystem::remove(path, ec);
    throw;
  }
}

}  // namespace r08::suite
