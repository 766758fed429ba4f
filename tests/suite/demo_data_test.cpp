// The demo slaughter day: deterministic contents, the cases the report must meet, the logos,
// and the rejection of bad options.
#include "suite/demo_data.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "suite/suite_database.h"
#include "suite/suite_server.h"
#include "tests/support/temp_suite.h"

namespace r08 {
namespace {

using suite::DemoOptions;
using suite::DemoSummary;
using suite::GenerateSlaughterDay;

// The fixed day of most tests. Day and WithDays splice its whole part into SQL, and kDay - 1 is
// the previous day that the generator also fills.
const double kDay = EncodeDateTime({2024, 3, 14});

// Read access to a suite file with the plain SQLite API.
class Reader {
 public:
  // Opens read-only, so checking a file can never change it. A failed open is recorded as a test
  // failure, and every query made later reports its own failure too.
  explicit Reader(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
  }
  // sqlite3_close accepts a null handle as a no-op, so a Reader whose open failed still destroys
  // cleanly.
  ~Reader() { sqlite3_close(db_); }

  // Every row of the query, each value written with its type so that equal dumps mean equal
  // contents.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    // A statement that does not prepare is reported and yields an empty list. The test therefore
    // fails without comparing two empty dumps as if they were contents.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql;
      return rows;
    }
    // Stops at the first step result other than SQLITE_ROW, so the list holds the rows read up to
    // that point.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      // Each value gets a one-letter type tag and a closing '|'. Integer 1 becomes "I1|", real 1.0
      // becomes "F1|" and text '1' becomes "T1|", so values equal in text but stored with another
      // type still make the dumps differ.
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        char buffer[40];
        switch (sqlite3_column_type(stmt, i)) {
          case SQLITE_NULL:
            row += "N|";
            break;
          case SQLITE_INTEGER:
            row += "I" + std::to_string(sqlite3_column_int64(stmt, i)) + "|";
            break;
          case SQLITE_FLOAT:
            // Seventeen significant digits are enough to tell any two distinct doubles apart, so
            // values that differ only in their last bits still print differently.
            std::snprintf(buffer, sizeof buffer, "F%.17g|", sqlite3_column_double(stmt, i));
            row += buffer;
            break;
          // Each blob byte is written as two lowercase hex digits, e.g. bytes 0x42 0x4d give
          // "B424d|". The first byte is read only when the blob has at least one byte, so a
          // zero-length blob gives "B|".
          case SQLITE_BLOB: {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
            row += "B";
            for (int k = 0; k < sqlite3_column_bytes(stmt, i); ++k) {
              std::snprintf(buffer, sizeof buffer, "%02x", p[k]);
              row += buffer;
            }
            row += "|";
            break;
          }
          // Reached for SQLITE_TEXT, the only type left after the cases above.
          default:
            row += "T" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))) + "|";
        }
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
  }

  // Returns the first column of the first row as a 64-bit integer. It returns -1 when the
  // statement fails to prepare or gives no row. A NULL value reads as 0, so a sum() over no rows
  // counts as zero.
  long long Number(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql;
      return v;
    }
    if (sqlite3_step(stmt) == SQLITE_ROW) v = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return v;
  }

  // Returns the first column of the first row as bytes. The result is empty when the statement
  // fails or gives no row, and also for a NULL or zero-length value. No failure is recorded, so
  // callers check the size themselves.
  std::vector<unsigned char> Blob(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::vector<unsigned char> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 0));
      out.assign(p, p + sqlite3_column_bytes(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return out;
  }

  // The suite's tables, row by row; the server catalog (random salts) is left out.
  std::vector<std::string> Dump() {
    std::vector<std::string> out;
    // Rows returns each name as tagged text, e.g. "TTARVO_PEC.DIA|". Cutting the first and last
    // characters leaves the bare table name. Ordering by name fixes the order of the tables in the
    // dump.
    for (const std::string& name : Rows("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'SYS.%' "
                                        "ORDER BY name")) {
      const std::string table = name.substr(1, name.size() - 2);
      out.push_back("== " + table);
      // Ordering by rowid lists rows in the order they were written. Two files then dump equal
      // only if their rows were also inserted in the same order.
      for (const std::string& row : Rows("SELECT * FROM \"" + table + "\" ORDER BY rowid")) out.push_back(row);
    }
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Leaves every other DemoOptions field at its default, so the tests vary only the count, the seed
// and the date.
DemoOptions Options(int animals, std::uint64_t seed = 1, double date = kDay) {
  DemoOptions o;
  o.animals = animals;
  o.seed = seed;
  o.date = date;
  return o;
}

// Truncates a date to its whole day number as decimal text, for splicing into SQL comparisons with
// DATA_ABATE and DATA.
std::string Day(double d) { return std::to_string(static_cast<long long>(d)); }

TEST(DemoData, SameOptionsGiveIdenticalTablesAndAnotherSeedOthers) {
  testing::TempSuite first, second, third;
  const DemoSummary a = GenerateSlaughterDay(first.path, Options(600, 7));
  const DemoSummary b = GenerateSlaughterDay(second.path, Options(600, 7));
  const DemoSummary c = GenerateSlaughterDay(third.path, Options(600, 8));
  const std::vector<std::string> dump_a = Reader(first.path).Dump();
  const std::vector<std::string> dump_b = Reader(second.path).Dump();
  const std::vector<std::string> dump_c = Reader(third.path).Dump();
  // Guards against two near-empty dumps comparing equal: a 600-animal day must give more than 2000
  // lines.
  ASSERT_GT(dump_a.size(), 2000u);
  EXPECT_TRUE(dump_a == dump_b);
  EXPECT_EQ(a.sides, b.sides);
  EXPECT_EQ(a.anomalies, b.anomalies);
  EXPECT_EQ(a.lots, b.lots);

  EXPECT_FALSE(dump_a == dump_c);
  // Another seed changes the registrations themselves, not only their count.
  EXPECT_EQ(c.registrations, a.registrations);
  Reader ra(first.path), rc(third.path);
  const std::string registrations = "SELECT * FROM \"TARVO_PEC.REGISTRO_ABATE\" ORDER BY rowid";
  EXPECT_NE(ra.Rows(registrations), rc.Rows(registrations));
}

// With zero animals no table of the day gets a row, yet the returned date is still the one asked
// for.
TEST(DemoData, NoAnimalsWritesOnlyTheLogos) {
  testing::TempSuite suite;
  const DemoSummary s = GenerateSlaughterDay(suite.path, Options(0));
  EXPECT_EQ(s.registrations, 0);
  EXPECT_EQ(s.lots, 0);
  EXPECT_EQ(s.sides, 0);
  EXPECT_EQ(s.anomalies, 0);
  EXPECT_EQ(s.date, kDay);
  Reader r(suite.path);
  for (const char* table :
       {"TARVO_PEC.ORDEM_COMPRA_GADO", "TARVO_PEC.LOTE_ABATE", "TARVO_PEC.REGISTRO_ABATE", "TARVO_PEC.DIA",
        "TARVO_PEC.TIPIFICACAO_GADO", "TARVO_PEC.HISTORICO_ANOMALIA", "TARVO_PEC.HISTORICO_ABERTURA_CAMARA"}) {
    EXPECT_EQ(r.Number(std::string("SELECT count(*) FROM \"") + table + "\""), 0) << table;
  }
  // Only two companies get a logo. The logo test shows that company 3 stays without one.
  EXPECT_EQ(r.Number("SELECT count(*) FROM \"TARVO_FIS.EMPRESA\" WHERE LOGOTIPO IS NOT NULL"), 2);
}

// A little-endian field of a byte stream.
unsigned Field(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  unsigned v = 0;
  // Walks from the last byte down, so the first byte ends lowest: bytes 36 00 00 00 give 0x36 =
  // 54.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

TEST(DemoData, LogosAreWindowsBitmapsInTheCompanyColour) {
  testing::TempSuite suite;
  GenerateSlaughterDay(suite.path, Options(0));
  Reader r(suite.path);
  std::vector<unsigned char> logos[2];
  for (int company : {1, 2}) {
    std::vector<unsigned char> bmp =
        r.Blob("SELECT LOGOTIPO FROM \"TARVO_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = " + std::to_string(company));
    // The 54 header bytes are a 14-byte file header plus a 40-byte info header. Each row is 160
    // pixels × 3 bytes = 480 bytes, already a multiple of 4 and so unpadded, and 60 rows give
    // 28800 pixel bytes.
    ASSERT_EQ(bmp.size(), 54u + 480u * 60u) << company;
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Field(bmp, 2, 4), bmp.size());  // file size
    EXPECT_EQ(Field(bmp, 10, 4), 54u);        // pixel offset
    EXPECT_EQ(Field(bmp, 14, 4), 40u);        // BITMAPINFOHEADER
    EXPECT_EQ(Field(bmp, 18, 4), 160u);       // width
    EXPECT_EQ(Field(bmp, 22, 4), 60u);        // height, bottom-up
    EXPECT_EQ(Field(bmp, 26, 2), 1u);         // planes
    EXPECT_EQ(Field(bmp, 28, 2), 24u);        // bits per pixel
    EXPECT_EQ(Field(bmp, 30, 4), 0u);         // BI_RGB
    // The corner is the border (company colour), the middle of the right half is white.
    const std::size_t corner = 54;
    // Offset 54 is the first stored pixel, the bottom-left corner, stored blue, green, red. It
    // must not be all 255, i.e. not white.
    EXPECT_FALSE(bmp[corner] == 255 && bmp[corner + 1] == 255 && bmp[corner + 2] == 255);
    // 54 + 480 × 5 + 3 × 100 = 2754. That is column 100, in the right half of the 160-pixel width,
    // on row 5 counted from the bottom because the positive height stores rows bottom-up.
    const std::size_t blank = 54 + 480 * 5 + 3 * 100;  // row 5 from the bottom, column 100
    EXPECT_EQ(bmp[blank], 255);
    EXPECT_EQ(bmp[blank + 1], 255);
    EXPECT_EQ(bmp[blank + 2], 255);
    logos[company - 1] = bmp;
  }
  // The two logos must differ in their bytes, so each company gets a logo of its own.
  EXPECT_NE(logos[0], logos[1]);
  EXPECT_EQ(r.Number("SELECT count(*) FROM \"TARVO_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = 3 AND LOGOTIPO IS NULL"), 1);
}

// A default-sized day for a few seeds: the cases must not depend on the seed.
class DemoDay : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  // Each test of the suite gets a fresh temporary suite filled with a 600-animal day for its seed
  // parameter. No state carries from one test to the next.
  void SetUp() override { summary_ = GenerateSlaughterDay(suite_.path, Options(600, GetParam())); }
  testing::TempSuite suite_;
  DemoSummary summary_;
};
// Each TEST_P below runs once per listed seed, so every case and rule must hold for all four of
// them.
INSTANTIATE_TEST_SUITE_P(Seeds, DemoDay, ::testing::Values(1u, 2u, 12345u, 0xDEADBEEFu));

// Replaces every "{D}" by the day and "{P}" by the previous day.
std::string WithDays(std::string sql) {
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{D}", Day(kDay)}, {"{P}", Day(kDay - 1)}}) {
    // The search resumes at the replaced position. The inserted text is digits, so it can never
    // start another mark. Marks are replaced in the order "{D}", then "{P}".
    for (std::size_t at = sql.find(mark); at != std::string::npos; at = sql.find(mark, at)) {
      sql.replace(at, mark.size(), value);
    }
  }
  return sql;
}

TEST_P(DemoDay, CountsMatchTheTables) {
  Reader r(suite_.path);
  EXPECT_EQ(summary_.date, kDay);
  EXPECT_EQ(summary_.registrations, 600);
  EXPECT_EQ(r.Number(WithDays("SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D}")), 600);
  EXPECT_EQ(r.Number(WithDays("SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" WHERE DATA = {D}")), summary_.lots);
  // count() skips NULLs, so an animal whose B side has no address adds one side instead of two.
  EXPECT_EQ(r.Number(WithDays("SELECT count(ID_ENDERECO_ALMOXARIFADO) + count(ID_ENDERECO_ALMOXARIFADO_B) "
                              "FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D}")),
            summary_.sides);
  EXPECT_EQ(r.Number(WithDays("SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H JOIN "
                              "\"TARVO_PEC.REGISTRO_ABATE\" R USING (ID_REGISTRO_ABATE) WHERE R.DATA_ABATE = {D}")),
            summary_.anomalies);
  // Anomalies on about a fifth of the sides (companies 2 and 3: one band per animal).
  const long long flagged = r.Number(WithDays(
      "SELECT count(*) FROM (SELECT DISTINCT H.ID_REGISTRO_ABATE, H.BANDA FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H "
      "JOIN \"TARVO_PEC.REGISTRO_ABATE\" R USING (ID_REGISTRO_ABATE) WHERE R.DATA_ABATE = {D})"));
  // Company 1 records anomalies per side, A and B, while the others record one AB band per animal.
  // The count of possible bands therefore weighs company 1 animals twice.
  const long long bands =
      r.Number(WithDays("SELECT sum(CASE WHEN CODIGO_EMPRESA = 1 THEN 2 ELSE 1 END) FROM \"TARVO_PEC.REGISTRO_ABATE\" "
                        "WHERE DATA_ABATE = {D}"));
  // The flagged share must lie between 12% and 28%, kept in integers to avoid rounding. With 900
  // bands, for example, between 108 and 252 bands must carry anomalies.
  EXPECT_GE(flagged * 100, bands * 12);
  EXPECT_LE(flagged * 100, bands * 28);
}

// Structural rules that hold for every row: the statement counts the rows breaking them.
TEST_P(DemoDay, RowsAreConsistent) {
  // Each rule pairs its description with a statement counting the rows that break it. The
  // numbering rules check a gapless run from 1 by comparing the minimum to 1 and the maximum and
  // the distinct count to the row count. Sequences 1, 2, 4, for example, give HI 4 against C 3.
  struct Rule {
    const char* what;
    const char* violations;
  } rules[] = {
      {"orders only on the active slaughter lines, with the line's company",
       "SELECT count(*) FROM \"TARVO_PEC.ORDEM_COMPRA_GADO\" O JOIN \"TARVO_PCP.LINHA_PRODUCAO\" L "
       "USING (ID_LINHA_PRODUCAO) WHERE L.ATIVA <> 1 OR L.TIPO_PROCESSO <> 'M' OR L.CODIGO_EMPRESA <> "
       "O.CODIGO_EMPRESA"},
      {"registrations carry their order's company and their lot's date",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R JOIN \"TARVO_PEC.LOTE_ABATE\" L USING (ID_LOTE_ABATE) "
       "JOIN \"TARVO_PEC.ORDEM_COMPRA_GADO\" O USING (ID_ORDEM_COMPRA_GADO) "
       "WHERE R.CODIGO_EMPRESA <> O.CODIGO_EMPRESA OR R.DATA_ABATE <> L.DATA OR O.DATA <> L.DATA"},
      {"QUANTIDADE is the lot's number of animals, 10 to 40",
       "SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" L WHERE L.QUANTIDADE NOT BETWEEN 10 AND 40 OR L.QUANTIDADE <> "
       "(SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE)"},
      {"lot numbers run from 1 per company and day",
       "SELECT count(*) FROM (SELECT O.CODIGO_EMPRESA, L.DATA, min(L.SEQUENCIA) AS LO, max(L.SEQUENCIA) AS HI, "
       "count(DISTINCT L.SEQUENCIA) AS N, count(*) AS C FROM \"TARVO_PEC.LOTE_ABATE\" L "
       "JOIN \"TARVO_PEC.ORDEM_COMPRA_GADO\" O USING (ID_ORDEM_COMPRA_GADO) GROUP BY 1, 2) "
       "WHERE LO <> 1 OR HI <> C OR N <> C"},
      {"slaughter sequences run from 1 per company and day, in lot order",
       "SELECT count(*) FROM (SELECT R.CODIGO_EMPRESA, R.DATA_ABATE, min(SEQUENCIA_ABATE) AS LO, "
       "max(SEQUENCIA_ABATE) AS HI, count(DISTINCT SEQUENCIA_ABATE) AS N, count(*) AS C "
       "FROM \"TARVO_PEC.REGISTRO_ABATE\" R GROUP BY 1, 2) WHERE LO <> 1 OR HI <> C OR N <> C"},
      {"a later lot never holds an earlier slaughter sequence",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R1 JOIN \"TARVO_PEC.LOTE_ABATE\" L1 USING (ID_LOTE_ABATE), "
       "\"TARVO_PEC.REGISTRO_ABATE\" R2 JOIN \"TARVO_PEC.LOTE_ABATE\" L2 ON L2.ID_LOTE_ABATE = R2.ID_LOTE_ABATE "
       "WHERE R1.CODIGO_EMPRESA = R2.CODIGO_EMPRESA AND R1.DATA_ABATE = R2.DATA_ABATE "
       "AND L1.SEQUENCIA < L2.SEQUENCIA AND R1.SEQUENCIA_ABATE > R2.SEQUENCIA_ABATE"},
      {"the animal document is a 15-digit number",
       "SELECT count(*) FROM \"TARVO_PEC.DIA\" WHERE length(NUMERO_DIA) <> 15 OR NUMERO_DIA GLOB '*[^0-9]*'"},
      {"every registration has an ear tag",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE NUMERO_BRINCO IS NULL OR NUMERO_BRINCO = ''"},
      {"side weights of 110 to 160 kg; only rendered sides carry the reason GRAX",
       "SELECT count(*) FROM \"TARVO_PEC.TIPIFICACAO_GADO\" WHERE PESO NOT BETWEEN 110 AND 160 "
       "OR (GRAXARIA = 1) <> (MOTIVO_DESCLASSIFICACAO IS 'GRAX') OR GRAXARIA NOT IN (0, 1)"},
      {"each typification belongs to one side",
       "SELECT count(*) FROM \"TARVO_PEC.TIPIFICACAO_GADO\" T WHERE (SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" "
       "R "
       "WHERE R.ID_TIPIFICACAO = T.ID_TIPIFICACAO_GADO OR R.ID_TIPIFICACAO_B = T.ID_TIPIFICACAO_GADO) <> 1"},
      {"every side A hangs on a rail",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE ID_ENDERECO_ALMOXARIFADO IS NULL"},
      {"sides hang only in their company's active cooling chambers, or company 1's tunnel",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R JOIN \"TARVO_MAT.ENDERECO_ALMOXARIFADO\" E "
       "ON E.ID_ENDERECO_ALMOXARIFADO IN (R.ID_ENDERECO_ALMOXARIFADO, R.ID_ENDERECO_ALMOXARIFADO_B) "
       "WHERE NOT (R.CODIGO_EMPRESA = 1 AND E.ID_CAMARA IN (1, 2, 3, 4, 5, 7) "
       "OR R.CODIGO_EMPRESA = 2 AND E.ID_CAMARA IN (9, 10) OR R.CODIGO_EMPRESA = 3 AND E.ID_CAMARA = 11)"},
      {"addresses exist",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R WHERE NOT EXISTS (SELECT 1 FROM "
       "\"TARVO_MAT.ENDERECO_ALMOXARIFADO\" E WHERE E.ID_ENDERECO_ALMOXARIFADO = R.ID_ENDERECO_ALMOXARIFADO) "
       "OR (R.ID_ENDERECO_ALMOXARIFADO_B IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
       "\"TARVO_MAT.ENDERECO_ALMOXARIFADO\" E WHERE E.ID_ENDERECO_ALMOXARIFADO = R.ID_ENDERECO_ALMOXARIFADO_B))"},
      {"company 1 records bands A and B, companies 2 and 3 only AB",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H JOIN \"TARVO_PEC.REGISTRO_ABATE\" R "
       "USING (ID_REGISTRO_ABATE) WHERE (R.CODIGO_EMPRESA = 1) <> (H.BANDA IN ('A', 'B')) OR H.BANDA NOT IN ('A', "
       "'B', 'AB')"},
      {"anomalies name a known control point, reason and result",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H WHERE H.PONTO_CONTROLE NOT IN (SELECT PONTO_CONTROLE "
       "FROM \"TARVO_PEC.PONTO_CONTROLE\") OR H.ID_MOTIVO_DESCLASSIFICACAO NOT IN (SELECT ID_MOTIVO_DESCLASSIFICACAO "
       "FROM \"TARVO_PEC.MOTIVO_DESCLASSIFICACAO\") OR H.RESULTADO_CLASSIFICACAO NOT IN ('NR', 'NE', 'OK', 'AP')"},
      {"destinations are active qualifications",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R, \"TARVO_PEC.DESTINO_ABATE\" D WHERE D.ATIVO = 0 AND "
       "D.ID_DESTINO_ABATE IN (R.PROCEDENCIA_CAMARA, R.PROCEDENCIA_CAMARA_B, R.PROCEDENCIA_CLASSFINAL, "
       "R.PROCEDENCIA_CLASSFINAL_B)"},
      {"chambers close after they open, on their day",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ABERTURA_CAMARA\" WHERE DATA_FECHAMENTO_CAMARA <= "
       "DATA_ABERTURA_CAMARA OR DATA_ABERTURA_CAMARA < DATA_ABATE OR DATA_FECHAMENTO_CAMARA >= DATA_ABATE + 1"},
  };
  Reader r(suite_.path);
  // A statement that fails to prepare returns -1, so it also fails the rule, and the description
  // tells which rule it was.
  for (const Rule& rule : rules) EXPECT_EQ(r.Number(rule.violations), 0) << rule.what;
}

// The cases the report has to meet: each statement counts the rows of one case on the day.
TEST_P(DemoDay, HoldsTheReportCases) {
  // Bounds are inclusive, and equal bounds demand an exact count. The three line counts 330 + 150
  // + 120 make up all 600 animals. Statements without "{D}" or "{P}" count over the whole file,
  // both days included.
  struct Case {
    const char* what;
    const char* count;
    long long at_least;
    long long at_most;
  } cases[] = {
      {"line 10 animals",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R JOIN \"TARVO_PEC.LOTE_ABATE\" "
       "USING (ID_LOTE_ABATE) JOIN \"TARVO_PEC.ORDEM_COMPRA_GADO\" O USING (ID_ORDEM_COMPRA_GADO) "
       "WHERE R.DATA_ABATE = {D} AND O.ID_LINHA_PRODUCAO = 10",
       330, 330},
      {"line 20 animals",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R JOIN \"TARVO_PEC.LOTE_ABATE\" "
       "USING (ID_LOTE_ABATE) JOIN \"TARVO_PEC.ORDEM_COMPRA_GADO\" O USING (ID_ORDEM_COMPRA_GADO) "
       "WHERE R.DATA_ABATE = {D} AND O.ID_LINHA_PRODUCAO = 20",
       150, 150},
      {"line 21 and 30 animals",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R JOIN \"TARVO_PEC.LOTE_ABATE\" "
       "USING (ID_LOTE_ABATE) JOIN \"TARVO_PEC.ORDEM_COMPRA_GADO\" O USING (ID_ORDEM_COMPRA_GADO) "
       "WHERE R.DATA_ABATE = {D} AND O.ID_LINHA_PRODUCAO IN (21, 30)",
       120, 120},
      {"lots without a rural property",
       "SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" WHERE DATA = {D} AND "
       "ID_PROPRIEDADE_RURAL IS NULL",
       3, 12},
      {"home-market lots", "SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" WHERE DATA = {D} AND ID_DESTINO_ABATE = 7", 3,
       12},
      {"export lots", "SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" WHERE DATA = {D} AND ID_DESTINO_ABATE <> 7", 10,
       1000},
      {"registrations without an animal document",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" "
       "WHERE DATA_ABATE = {D} AND ID_DIA IS NULL",
       20, 120},
      {"export results",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D} AND "
       "RESULTADO_CLASSIFICACAO = 'EX'",
       350, 600},
      {"home-market results",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D} AND "
       "RESULTADO_CLASSIFICACAO = 'MI'",
       10, 200},
      {"results CO",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D} AND "
       "RESULTADO_CLASSIFICACAO = 'CO'",
       3, 100},
      {"no result",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D} AND "
       "RESULTADO_CLASSIFICACAO IS NULL",
       3, 60},
      {"sides A without typification",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D} AND "
       "ID_TIPIFICACAO IS NULL",
       3, 80},
      {"sides B without typification",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D} AND "
       "ID_TIPIFICACAO_B IS NULL",
       1, 80},
      {"registrations without side-B address",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" "
       "WHERE DATA_ABATE = {D} AND ID_ENDERECO_ALMOXARIFADO_B IS NULL",
       3, 60},
      {"sides sent to rendering",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R JOIN "
       "\"TARVO_PEC.TIPIFICACAO_GADO\" T ON T.ID_TIPIFICACAO_GADO IN (R.ID_TIPIFICACAO, R.ID_TIPIFICACAO_B) "
       "WHERE R.DATA_ABATE = {D} AND T.GRAXARIA = 1",
       4, 40},
      {"animals with sides in two chambers",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D} "
       "AND ID_ENDERECO_ALMOXARIFADO / 100 <> ID_ENDERECO_ALMOXARIFADO_B / 100",
       2, 100},
      {"sides in chamber 1050",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R, \"TARVO_MAT.ENDERECO_ALMOXARIFADO\" "
       "E WHERE R.DATA_ABATE = {D} AND E.ID_CAMARA = 5 AND E.ID_ENDERECO_ALMOXARIFADO IN (R.ID_ENDERECO_ALMOXARIFADO, "
       "R.ID_ENDERECO_ALMOXARIFADO_B)",
       1, 100},
      {"company 1 sides in the tunnel",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" R, "
       "\"TARVO_MAT.ENDERECO_ALMOXARIFADO\" E WHERE R.DATA_ABATE = {D} AND E.ID_CAMARA = 7 AND "
       "E.ID_ENDERECO_ALMOXARIFADO IN (R.ID_ENDERECO_ALMOXARIFADO, R.ID_ENDERECO_ALMOXARIFADO_B)",
       2, 12},
      {"every active cooling chamber of the companies holds sides",
       "SELECT count(DISTINCT E.ID_CAMARA) FROM "
       "\"TARVO_PEC.REGISTRO_ABATE\" R JOIN \"TARVO_MAT.ENDERECO_ALMOXARIFADO\" E ON E.ID_ENDERECO_ALMOXARIFADO IN "
       "(R.ID_ENDERECO_ALMOXARIFADO, R.ID_ENDERECO_ALMOXARIFADO_B) WHERE R.DATA_ABATE = {D} AND E.ID_CAMARA <> 7",
       8, 8},
      {"sides with a chamber classification",
       "SELECT count(PROCEDENCIA_CAMARA) + count(PROCEDENCIA_CAMARA_B) FROM "
       "\"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D}",
       700, 1100},
      {"sides with a final classification only",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE "
       "DATA_ABATE = {D} AND PROCEDENCIA_CAMARA IS NULL AND PROCEDENCIA_CLASSFINAL IS NOT NULL",
       20, 200},
      {"sides whose two classifications differ",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE "
       "DATA_ABATE = {D} AND PROCEDENCIA_CAMARA_B <> PROCEDENCIA_CLASSFINAL_B",
       1, 200},
      {"sides left to the lot's destination",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE "
       "DATA_ABATE = {D} AND PROCEDENCIA_CAMARA IS NULL AND PROCEDENCIA_CLASSFINAL IS NULL",
       20, 200},
      {"anomalies before the chamber (order below 7)",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H JOIN "
       "\"TARVO_PEC.V_DESCRICAO_PONTO_CONTROLE\" V USING (PONTO_CONTROLE) WHERE V.ORDEM < 7",
       20, 1000},
      {"anomalies at the chamber and after (order 7 and above)",
       "SELECT count(*) FROM "
       "\"TARVO_PEC.HISTORICO_ANOMALIA\" H JOIN \"TARVO_PEC.V_DESCRICAO_PONTO_CONTROLE\" V USING (PONTO_CONTROLE) "
       "WHERE V.ORDEM >= 7",
       20, 1000},
      {"anomalies after the chamber",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" WHERE "
       "PONTO_CONTROLE = 'EXP'",
       1, 100},
      {"anomalies at a control point missing from the view",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H "
       "WHERE NOT EXISTS (SELECT 1 FROM \"TARVO_PEC.V_DESCRICAO_PONTO_CONTROLE\" V WHERE V.PONTO_CONTROLE = "
       "H.PONTO_CONTROLE)",
       2, 100},
      {"non-conforming results NR",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" WHERE "
       "RESULTADO_CLASSIFICACAO = 'NR'",
       20, 1000},
      {"non-conforming results NE",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" WHERE "
       "RESULTADO_CLASSIFICACAO = 'NE'",
       10, 1000},
      {"accepted results OK and AP",
       "SELECT count(DISTINCT RESULTADO_CLASSIFICACAO) FROM "
       "\"TARVO_PEC.HISTORICO_ANOMALIA\" WHERE RESULTADO_CLASSIFICACAO IN ('OK', 'AP')",
       2, 2},
      {"anomaly reasons used",
       "SELECT count(DISTINCT ID_MOTIVO_DESCLASSIFICACAO) FROM "
       "\"TARVO_PEC.HISTORICO_ANOMALIA\"",
       10, 10},
      {"company 1 side-B anomalies", "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" WHERE BANDA = 'B'", 3,
       1000},
      {"company 2 anomalies for the animal (AB)",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H JOIN "
       "\"TARVO_PEC.REGISTRO_ABATE\" R USING (ID_REGISTRO_ABATE) WHERE R.CODIGO_EMPRESA = 2 AND H.BANDA = 'AB'",
       5, 1000},
      {"company 3 anomalies (AB)",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H JOIN "
       "\"TARVO_PEC.REGISTRO_ABATE\" R USING (ID_REGISTRO_ABATE) WHERE R.CODIGO_EMPRESA = 3 AND H.BANDA = 'AB'",
       2, 1000},
      {"sides with 4 or more chamber anomalies",
       "SELECT count(*) FROM (SELECT 1 FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" "
       "WHERE PONTO_CONTROLE = 'CAM' GROUP BY ID_REGISTRO_ABATE, BANDA HAVING count(*) >= 4)",
       4, 100},
      {"chamber anomaly texts over 40 characters",
       "SELECT count(*) FROM (SELECT length(group_concat(DISTINCT "
       "M.CODIGO)) AS L FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H JOIN \"TARVO_PEC.MOTIVO_DESCLASSIFICACAO\" M "
       "USING (ID_MOTIVO_DESCLASSIFICACAO) WHERE H.PONTO_CONTROLE = 'CAM' GROUP BY H.ID_REGISTRO_ABATE, H.BANDA) "
       "WHERE L > 40",
       3, 100},
      {"a code recorded twice at the chamber for one side",
       "SELECT count(*) FROM (SELECT 1 FROM "
       "\"TARVO_PEC.HISTORICO_ANOMALIA\" WHERE PONTO_CONTROLE = 'CAM' GROUP BY ID_REGISTRO_ABATE, BANDA, "
       "ID_MOTIVO_DESCLASSIFICACAO HAVING count(*) > 1)",
       1, 100},
      {"shown sides of company 1 non-conforming by an anomaly before the chamber",
       "SELECT count(*) FROM "
       "\"TARVO_PEC.REGISTRO_ABATE\" R JOIN \"TARVO_MAT.ENDERECO_ALMOXARIFADO\" E ON E.ID_ENDERECO_ALMOXARIFADO = "
       "R.ID_ENDERECO_ALMOXARIFADO WHERE R.CODIGO_EMPRESA = 1 AND R.ID_TIPIFICACAO IS NOT NULL AND E.ID_CAMARA <> 7 "
       "AND EXISTS (SELECT 1 FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H LEFT JOIN "
       "\"TARVO_PEC.V_DESCRICAO_PONTO_CONTROLE\" "
       "V USING (PONTO_CONTROLE) WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND H.BANDA = 'A' AND "
       "H.RESULTADO_CLASSIFICACAO IN ('NR', 'NE') AND coalesce(V.ORDEM, 0) < 7)",
       5, 1000},
      {"shown sides with non-conforming anomalies only from the chamber on (still conforming)",
       "SELECT count(*) FROM "
       "\"TARVO_PEC.HISTORICO_ANOMALIA\" H JOIN \"TARVO_PEC.V_DESCRICAO_PONTO_CONTROLE\" V USING (PONTO_CONTROLE) "
       "WHERE V.ORDEM >= 7 AND H.RESULTADO_CLASSIFICACAO IN ('NR', 'NE') AND NOT EXISTS (SELECT 1 FROM "
       "\"TARVO_PEC.HISTORICO_ANOMALIA\" X LEFT JOIN \"TARVO_PEC.V_DESCRICAO_PONTO_CONTROLE\" W USING (PONTO_CONTROLE) "
       "WHERE X.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE AND X.BANDA = H.BANDA AND X.RESULTADO_CLASSIFICACAO IN ('NR', "
       "'NE') AND coalesce(W.ORDEM, 0) < 7)",
       5, 1000},
      {"chamber 3 has no closing on the day",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ABERTURA_CAMARA\" WHERE "
       "ID_CAMARA = 3 AND DATA_ABATE = {D}",
       0, 0},
      {"chamber 1 closed once on the day",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ABERTURA_CAMARA\" WHERE "
       "ID_CAMARA = 1 AND DATA_ABATE = {D}",
       1, 1},
      {"chamber 4 closed twice, at two times, as maturation",
       "SELECT count(DISTINCT DATA_FECHAMENTO_CAMARA) FROM "
       "\"TARVO_PEC.HISTORICO_ABERTURA_CAMARA\" WHERE ID_CAMARA = 4 AND DATA_ABATE = {D} AND MATURACAO = 1",
       2, 2},
      {"only chamber 4 in maturation",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ABERTURA_CAMARA\" WHERE "
       "MATURACAO = 1 AND ID_CAMARA <> 4",
       0, 0},
      {"closings without maturation flag",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ABERTURA_CAMARA\" WHERE "
       "MATURACAO IS NULL AND DATA_ABATE = {D}",
       1, 10},
      {"chamber 1 closed on the previous day",
       "SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ABERTURA_CAMARA\" WHERE "
       "ID_CAMARA = 1 AND DATA_ABATE = {P}",
       1, 1},
      {"lots of the previous day", "SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" WHERE DATA = {P}", 2, 5},
      {"registrations of the previous day",
       "SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE "
       "DATA_ABATE = {P}",
       10, 60},
      {"lot numbers used on both days",
       "SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" P WHERE P.DATA = {P} AND "
       "EXISTS (SELECT 1 FROM \"TARVO_PEC.LOTE_ABATE\" D WHERE D.DATA = {D} AND D.SEQUENCIA = P.SEQUENCIA)",
       1, 5},
      {"rows on other days",
       "SELECT (SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE NOT IN ({D}, "
       "{P})) + (SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" WHERE DATA NOT IN ({D}, {P}))",
       0, 0},
  };
  Reader r(suite_.path);
  for (const Case& c : cases) {
    // A failed statement gives -1, below every lower bound including 0, so it cannot pass a case
    // by accident.
    const long long n = r.Number(WithDays(c.count));
    EXPECT_GE(n, c.at_least) << c.what;
    EXPECT_LE(n, c.at_most) << c.what;
  }
}

// The server routines the report calls, on the demo day: chamber anomaly texts up to 41
// characters in every band, and qualification lists from all five down to none.
TEST(DemoData, ServerRoutinesGiveTheReportTextsOfTheDay) {
  testing::TempSuite suite;
  GenerateSlaughterDay(suite.path, Options(600));
  // The connection opens with the suite backend and the suite's own user and password. The role is
  // then set with its password before either routine is called.
  db::Connection c;
  c.SetBackendFactory([](const db::ParamList&) { return suite::MakeSuiteBackend(); });
  c.Params().Set("Database", suite.path);
  c.Params().Set("User_Name", suite.user);
  c.Params().Set("Password", suite.password);
  c.Open();
  db::Query role(c);
  role.SetSQL({"SET ROLE TARVO_USER IDENTIFIED BY " + suite.role_password});
  role.ExecSQL();

  db::Query texts(c);
  // Takes the longest chamber anomaly text per band. Grouping and ordering by band fix the result
  // order. Each band must reach exactly 41 characters, one more than the 40 the report cuts lists
  // to.
  texts.SetSQL({"SELECT H.BANDA, max(length(TARVO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(",
                "  H.ID_REGISTRO_ABATE, 'CAM', 0, 0, H.BANDA)))",
                "FROM TARVO_PEC.HISTORICO_ANOMALIA H GROUP BY H.BANDA ORDER BY H.BANDA"});
  texts.Open();
  std::vector<std::string> longest;
  for (texts.First(); !texts.Eof(); texts.Next()) {
    longest.push_back(texts.Fields(0).AsString() + "=" + texts.Fields(1).AsString());
  }
  EXPECT_EQ(longest, (std::vector<std::string>{"A=41", "AB=41", "B=41"}));

  db::Query lists(c);
  // Folding NULL into '-' makes the distinct count include the NULL list as one value. The two
  // sums count the sides with no list and the sides that qualify for all five codes. Company 1
  // asks for band A, the others for AB, and all registrations in the file are included.
  lists.SetSQL({"SELECT count(DISTINCT coalesce(X.L, '-')), sum(CASE WHEN X.L IS NULL THEN 1 ELSE 0 END),",
                "       sum(CASE WHEN X.L = 'UE,CHN,EUA,CHL,LST' THEN 1 ELSE 0 END)",
                "FROM (SELECT TARVO_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA(R.ID_REGISTRO_ABATE,",
                "        CASE WHEN R.CODIGO_EMPRESA = 1 THEN 'A' ELSE 'AB' END) AS L",
                "      FROM TARVO_PEC.REGISTRO_ABATE R) X"});
  lists.Open();
  EXPECT_GE(lists.Fields(0).AsInteger(), 5);    // several distinct lists
  EXPECT_GE(lists.Fields(1).AsInteger(), 1);    // a side barred from every qualification
  EXPECT_GE(lists.Fields(2).AsInteger(), 300);  // most sides qualify for all
}

// Small and large days keep the rules: every animal registered once, lots summing up.
TEST(DemoData, AnyNumberOfAnimalsIsRegisteredExactly) {
  // Covers a single animal, counts around the 10-to-40 lot size, and a large day, each in its own
  // fresh suite with seed 3.
  for (int animals : {1, 3, 9, 10, 41, 77, 20000}) {
    testing::TempSuite suite;
    const DemoSummary s = GenerateSlaughterDay(suite.path, Options(animals, 3));
    Reader r(suite.path);
    EXPECT_EQ(s.registrations, animals);
    EXPECT_EQ(r.Number(WithDays("SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = {D}")), animals);
    // The lot quantities must add up to the animals asked for, so no animal is dropped or counted
    // twice across lots.
    EXPECT_EQ(r.Number(WithDays("SELECT sum(QUANTIDADE) FROM \"TARVO_PEC.LOTE_ABATE\" WHERE DATA = {D}")), animals);
    EXPECT_EQ(r.Number(WithDays("SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" WHERE DATA = {D}")), s.lots);
    EXPECT_EQ(r.Number("SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" L WHERE L.QUANTIDADE <> (SELECT count(*) FROM "
                       "\"TARVO_PEC.REGISTRO_ABATE\" R WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE)"),
              0)
        << animals;
    // Chamber 4's two maturation closings are written whatever the animal count, even for a single
    // animal.
    EXPECT_EQ(r.Number(WithDays("SELECT count(*) FROM \"TARVO_PEC.HISTORICO_ABERTURA_CAMARA\" WHERE ID_CAMARA = 4 "
                                "AND DATA_ABATE = {D}")),
              2)
        << animals;
    // Lots hold 10 to 40 animals; only a line with fewer than ten animals has a smaller lot.
    EXPECT_EQ(r.Number("SELECT count(*) FROM \"TARVO_PEC.LOTE_ABATE\" L JOIN \"TARVO_PEC.ORDEM_COMPRA_GADO\" O "
                       "USING (ID_ORDEM_COMPRA_GADO) WHERE L.QUANTIDADE NOT BETWEEN 1 AND 40 OR (L.QUANTIDADE < 10 "
                       "AND EXISTS (SELECT 1 FROM \"TARVO_PEC.LOTE_ABATE\" L2 JOIN \"TARVO_PEC.ORDEM_COMPRA_GADO\" "
                       "O2 USING (ID_ORDEM_COMPRA_GADO) WHERE O2.ID_LINHA_PRODUCAO = O.ID_LINHA_PRODUCAO AND "
                       "L2.DATA = L.DATA AND L2.ID_LOTE_ABATE <> L.ID_LOTE_ABATE))"),
              0)
        << animals;
  }
}

TEST(DemoData, DateZeroMeansToday) {
  testing::TempSuite suite;
  // The current day is taken before and after the call. A run that crosses midnight then still
  // matches one of them.
  const double before = std::floor(NowLocal());
  const DemoSummary s = GenerateSlaughterDay(suite.path, Options(30, 1, 0));
  const double after = std::floor(NowLocal());
  EXPECT_TRUE(s.date == before || s.date == after) << s.date;
  Reader r(suite.path);
  // The rows carry that same day, not day zero.
  EXPECT_EQ(r.Number("SELECT count(*) FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = " + Day(s.date)), 30);
}

TEST(DemoData, BadOptionsAndDatabasesAreRejectedWithoutWriting) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    DemoOptions options;
    const char* message;  // part of the error text
  } cases[] = {
      {"negative count", Options(-1), "animals"},           {"count too large", Options(200001), "200000"},
      {"negative date", Options(10, 1, -5), "date"},        {"date before day 1", Options(10, 1, 0.5), "date"},
      {"date not a number", Options(10, 1, nan), "date"},   {"infinite date", Options(10, 1, infinity), "date"},
      {"date after 9999", Options(10, 1, 3000000), "date"},
  };
  // Each bad option runs against a fresh suite. It must throw DbError whose text names the option
  // or its limit, e.g. "200000" for a count of 200001.
  for (const Case& c : cases) {
    testing::TempSuite suite;
    try {
      GenerateSlaughterDay(suite.path, c.options);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const db::DbError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    // A run with any valid count writes the logos, so an empty LOGOTIPO column shows that the
    // refusal came before anything was written.
    EXPECT_EQ(Reader(suite.path).Number("SELECT count(LOGOTIPO) FROM \"TARVO_FIS.EMPRESA\""), 0) << c.what;
  }

  // A missing file, a file that is not a suite database, a suite that already holds a day.
  testing::TempSuite suite;
  // A path that does not exist is refused, and the refusal must not create the file.
  EXPECT_THROW(GenerateSlaughterDay((suite.folder / "missing.db").string(), Options(10)), db::DbError);
  EXPECT_FALSE(std::filesystem::exists(suite.folder / "missing.db"));
  const std::string other = (suite.folder / "other.db").string();
  {
    sqlite3* db = nullptr;
    // sqlite3_open creates the file, giving a valid SQLite database with one unrelated table but
    // none of the suite's.
    sqlite3_open(other.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE T (X)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  EXPECT_THROW(GenerateSlaughterDay(other, Options(10)), db::DbError);

  GenerateSlaughterDay(suite.path, Options(50));
  const std::vector<std::string> before = Reader(suite.path).Dump();
  try {
    // A second day, with another seed and the next date, must be refused with a message containing
    // "already".
    GenerateSlaughterDay(suite.path, Options(50, 2, kDay + 1));
    ADD_FAILURE() << "a second day was accepted";
  } catch (const db::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("already"), std::string::npos) << e.what();
  }
  // The whole dump, the server catalog aside, must be unchanged after the refusal.
  EXPECT_TRUE(Reader(suite.path).Dump() == before);
}

// A role password that no session could send (IDENTIFIED BY "…" holds no double quote) makes
// no database; random role passwords may start with a digit, like any the deployment holds.
TEST(SuiteDatabase, RolePasswordsAreThoseASessionCanSend) {
  testing::TempSuite suite;
  suite::SuiteCredentials credentials;
  credentials.users.push_back(suite::SuiteUser{"U", "p", {1}});
  // An embedded double quote can never be sent in IDENTIFIED BY "…", so creation must refuse it.
  credentials.role_password = "AB\"CD";
  const std::string path = (suite.folder / "unusable.db").string();
  try {
    suite::CreateSuiteDatabase(path, credentials);
    ADD_FAILURE() << "accepted a role password with a double quote";
  } catch (const db::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("double quote"), std::string::npos) << e.what();
    // The message must mention the double quote without echoing the password itself.
    EXPECT_EQ(std::string(e.what()).find("AB\"CD"), std::string::npos) << e.what();
  }
  // The refusal must come before the database file is created.
  EXPECT_FALSE(std::filesystem::exists(path));
  bool digit_first = false;
  // Draws up to 400 random role passwords, each 29 characters long, and stops at the first one
  // that begins with a digit. The test passes only if such a password appears.
  for (int i = 0; i < 400 && !digit_first; ++i) {
    const std::string password = suite::RandomRolePassword();
    ASSERT_EQ(password.size(), 29u);
    digit_first = password[0] >= '0' && password[0] <= '9';
  }
  EXPECT_TRUE(digit_first);
}

}  // namespace
}  // namespace r08
