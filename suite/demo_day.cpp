// The shared set-up of a suite database with a demo day.
#include "suite/demo_day.h"

#include <filesystem>

#include "suite/sqlite_file.h"

namespace r08::suite {

// Creates the suite file first and only then the day, since GenerateSlaughterDay opens the
// database by path. The single user is allowed companies 1 and 2. A failure inside
// CreateSuiteDatabase propagates without any removal here.
DemoDatabase CreateDemoDatabase(const std::string& path, const std::string& user, const std::string& password,
                                const std::optional<DemoOptions>& day, std::string role_password) {
  DemoDatabase out;
  out.path = path;
  out.user = user;
  out.password = password;
  // The chosen password is kept in the result, so callers can still connect with it when it was
  // generated at random.
  out.role_password = role_password.empty() ? RandomRolePassword() : std::move(role_password);
  SuiteCredentials credentials;
  credentials.users.push_back({user, password, {1, 2}});
  credentials.role_password = out.role_password;
  CreateSuiteDatabase(path, credentials);
  if (day) {
    try {
      out.day = GenerateSlaughterDay(path, *day);
    } catch (...) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      throw;
    }
  }
  return out;
}

// If anything throws before Commit, the SqliteFile destructor rolls the transaction back.
void AddQualificationRows(const std::string& path, const QualificationRows& rows) {
  SqliteFile db(path, SqliteFile::Mode::Existing, "Qualifications: ", "Qualifications: cannot open the database ");
  db.Begin();
  if (rows.replace_type) {
    SqliteStatement(db, "DELETE FROM \"TARVO_PEC.DESTINO_ABATE\" WHERE TIPO_DESTINO = ?").Text(1, rows.type).Run();
  }
  // insert is declared after db, so it is finalized before the file closes.
  SqliteStatement insert(db,
                         "INSERT INTO \"TARVO_PEC.DESTINO_ABATE\" (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, "
                         "PRIORIDADE, ATIVO) VALUES (?, ?, ?, ?, ?, ?)");
  // Example with first_id 1000: n = 7 gives id 1007, code "Q7" and the China suffix, and n = 10
  // gives ATIVO 0. A count of 0 or less inserts nothing.
  for (int n = 1; n <= rows.count; ++n) {
    const std::string description =
        "Habilitação número " + std::to_string(n) + (n % 7 == 0 ? " (exportação China)" : "");
    insert.Int(1, rows.first_id + n)
        .Text(2, "Q" + std::to_string(n))
        .Text(3, description)
        .Text(4, rows.type)
        .Int(5, rows.priority(n))
        .Int(6, n % 10 != 0)
        .Run();
  }
  db.Commit();
}

}  // namespace r08::suite
