// The demo slaughter day: plans orders, lots and animals with a seeded generator, places the
// cases the report has to handle on chosen animals, and writes it all in one transaction.
#include "suite/demo_data.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/bitmap.h"
#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/db/error.h"
#include "suite/sqlite_file.h"

namespace r08::suite {
namespace {

using db::DbError;

constexpr int kMaxAnimals = 200000;
constexpr double kLastDay = 2958465;  // 31/12/9999

// ---- random numbers: our own generator and range mapping, so every platform and library
// ---- gives the same sequence for a seed.

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // splitmix64.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) for n > 0: values below 2^64 mod n are drawn again, so no residue is
  // favoured.
  int Below(int n) {
    const std::uint64_t range = static_cast<std::uint64_t>(n);
    const std::uint64_t threshold = (0 - range) % range;
    std::uint64_t r = Next();
    while (r < threshold) r = Next();
    return static_cast<int>(r % range);
  }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Chance(int per_mille) { return Below(1000) < per_mille; }

 private:
  std::uint64_t state_;
};

template <class T>
struct Weighted {
  T value;
  int weight;
};

template <class T>
T Pick(Random& rng, std::initializer_list<Weighted<T>> table) {
  int total = 0;
  for (const Weighted<T>& w : table) total += w.weight;
  int r = rng.Below(total);
  for (const Weighted<T>& w : table) {
    if (r < w.weight) return w.value;
    r -= w.weight;
  }
  return table.begin()->value;
}

// ---- reference data the plan refers to (ids of suite/reference_data.cpp).

enum Destination { kUE = 1, kCHN = 2, kEUA = 3, kCHL = 4, kLST = 5, kMI = 7 };
constexpr int kTunnel = 7;  // chamber 7: a freezing tunnel, not a cooling chamber

int LotDestination(Random& rng) {
  return Pick<int>(rng, {{kUE, 30}, {kCHN, 22}, {kEUA, 10}, {kCHL, 10}, {kLST, 15}, {kMI, 8}});
}

// The active cooling chambers of each company, weighted by how much they take in a day;
// chamber 5 (number 1050) takes only a few sides.
int CoolingChamber(Random& rng, int company) {
  switch (company) {
    case 1:
      return Pick<int>(rng, {{1, 30}, {2, 30}, {3, 20}, {4, 16}, {5, 4}});
    case 2:
      return Pick<int>(rng, {{9, 55}, {10, 45}});
    default:
      return 11;
  }
}

const char* CompanyUfCode(int company) { return company == 1 ? "35" : company == 2 ? "50" : "52"; }

// IBGE state code of the farms (properties 1..6) for the animal document number.
const char* PropertyUfCode(int property) {
  static const char* const kCodes[] = {"", "35", "50", "52", "35", "50", "35"};
  return kCodes[property];
}

// Whether the company disqualifies the two sides separately (its parameters row).
bool SeparateBands(int company) { return company == 1; }

// ---- the plan of a day.

struct Anomaly {
  const char* point;
  int reason;  // ID_MOTIVO_DESCLASSIFICACAO
  const char* result;
};

struct Side {
  bool typified = true;
  bool rendering = false;  // GRAXARIA = 1
  int weight_cents = 0;
  int chamber = 0;  // 0: no storage address
  int rail = 1;
  int chamber_destination = 0;  // PROCEDENCIA_CAMARA(_B); 0 = NULL
  int final_destination = 0;    // PROCEDENCIA_CLASSFINAL(_B); 0 = NULL
  std::vector<Anomaly> anomalies;
};

struct Animal {
  int company = 0;
  int lot = 0;  // index into Day::lots
  int sequence = 0;
  int minute = 0;  // slaughter time, minutes after midnight
  std::string ear_tag;
  std::string document;          // NUMERO_DIA; empty = no TARVO_PEC.DIA row
  const char* result = nullptr;  // RESULTADO_CLASSIFICACAO; nullptr = NULL
  Side a, b;                     // for companies without separate bands only side A carries anomalies ("AB")
  bool chosen = false;           // already carries one of the placed cases
};

struct Order {
  int company = 0;
  int line = 0;
  int number = 0;
};

struct Lot {
  int company = 0;
  int order = 0;  // index into Day::orders
  int sequence = 0;
  int destination = 0;
  int property = 0;  // 0 = none
  int quantity = 0;
  int main_chamber = 0;
};

struct Day {
  double date = 0;
  std::vector<Order> orders;
  std::vector<Lot> lots;
  std::vector<Animal> animals;
};

struct LineShare {
  int line;
  int company;
  std::vector<int> lot_sizes;
};

// Lots of 10 to 40 animals; a remainder of up to 40 makes the last lot.
std::vector<int> SplitIntoLots(Random& rng, int animals) {
  std::vector<int> sizes;
  int remaining = animals;
  while (remaining > 0) {
    int size = rng.Between(10, 40);
    if (remaining <= 40) {
      size = remaining;
    } else if (remaining - size < 10) {
      size = remaining - 10;
    }
    sizes.push_back(size);
    remaining -= size;
  }
  return sizes;
}

void RandomAnomalies(Random& rng, std::vector<Anomaly>& out) {
  if (!rng.Chance(200)) return;
  // Rarely a side collects many chamber findings.
  if (rng.Chance(10)) {
    int count = rng.Between(4, 10);
    int first = rng.Below(10);
    for (int i = 0; i < count; ++i) {
      out.push_back({"CAM", (first + i) % 10 + 1, Pick<const char*>(rng, {{"NR", 60}, {"NE", 40}})});
    }
    return;
  }
  int count = Pick<int>(rng, {{1, 60}, {2, 28}, {3, 12}});
  for (int i = 0; i < count; ++i) {
    const char* point = Pick<const char*>(rng, {{"REC", 5},
                                                {"ANT", 6},
                                                {"LIM", 14},
                                                {"DIF", 14},
                                                {"TIP", 9},
                                                {"TOA", 9},
                                                {"CAM", 32},
                                                {"EXP", 6},
                                                {"AUD", 5}});
    int reason =
        Pick<int>(rng, {{1, 15}, {2, 15}, {3, 10}, {4, 12}, {5, 5}, {6, 3}, {7, 8}, {8, 8}, {9, 12}, {10, 12}});
    const char* result = Pick<const char*>(rng, {{"NR", 45}, {"NE", 30}, {"OK", 15}, {"AP", 10}});
    out.push_back({point, reason, result});
  }
}

// The chamber classification and the final classification of a side.
void RandomDestinations(Random& rng, int lot_destination, Side& side) {
  auto pick = [&] { return rng.Chance(800) ? lot_destination : LotDestination(rng); };
  switch (Pick<int>(rng, {{0, 55}, {1, 20}, {2, 15}, {3, 10}})) {
    case 0:
      side.chamber_destination = pick();
      break;
    case 1:
      side.chamber_destination = pick();
      side.final_destination = pick();
      break;
    case 2:
      side.final_destination = pick();
      break;
    default:
      break;  // the lot's destination applies
  }
}

void RandomTypification(Random& rng, Side& side) {
  side.typified = rng.Chance(940);
  side.rendering = side.typified && rng.Chance(15);
  side.weight_cents = rng.Between(11000, 16000);
}

Animal RandomAnimal(Random& rng, const Lot& lot) {
  Animal a;
  a.company = lot.company;
  a.ear_tag = std::to_string(rng.Between(1000000, 9999999));
  if (rng.Chance(900)) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09d", rng.Below(1000000000));
    std::string document =
        std::string("105") + (lot.property ? PropertyUfCode(lot.property) : CompanyUfCode(lot.company)) + digits;
    int sum = 0;
    for (char c : document) sum += c - '0';
    a.document = document + static_cast<char>('0' + sum % 10);
  }
  if (lot.destination == kMI) {
    a.result = Pick<const char*>(rng, {{"MI", 90}, {"CO", 6}, {nullptr, 4}});
  } else {
    a.result = Pick<const char*>(rng, {{"EX", 86}, {"MI", 5}, {"CO", 5}, {nullptr, 4}});
  }

  RandomTypification(rng, a.a);
  RandomTypification(rng, a.b);

  a.a.chamber = rng.Chance(850) ? lot.main_chamber : CoolingChamber(rng, lot.company);
  a.a.rail = rng.Between(1, 4);
  if (rng.Chance(40)) {
    a.b.chamber = 0;
  } else if (rng.Chance(900)) {
    a.b.chamber = a.a.chamber;
    a.b.rail = a.a.rail;
  } else {
    a.b.chamber = CoolingChamber(rng, lot.company);
    for (int tries = 0; tries < 8 && a.b.chamber == a.a.chamber; ++tries) {
      a.b.chamber = CoolingChamber(rng, lot.company);
    }
    a.b.rail = rng.Between(1, 4);
  }
  // Company 1 sends a handful of sides through the freezing tunnel.
  if (lot.company == 1) {
    if (rng.Chance(3)) a.a.chamber = kTunnel;
    if (a.b.chamber != 0 && rng.Chance(3)) a.b.chamber = kTunnel;
  }

  RandomDestinations(rng, lot.destination, a.a);
  RandomDestinations(rng, lot.destination, a.b);

  RandomAnomalies(rng, a.a.anomalies);
  if (SeparateBands(lot.company)) RandomAnomalies(rng, a.b.anomalies);
  return a;
}

// Plans the orders, lots and animals of one day: per company the lots of its lines are
// slaughtered in an interleaved order, numbered from 1, the animals numbered from 1.
void PlanDay(Random& rng, std::vector<LineShare> shares, int* order_numbers, Day& day) {
  for (int company = 1; company <= 3; ++company) {
    struct Pending {
      int order;
      int size;
    };
    std::vector<std::vector<Pending>> per_line;
    for (const LineShare& share : shares) {
      if (share.company != company) continue;
      std::vector<Pending> pending;
      std::size_t i = 0;
      while (i < share.lot_sizes.size()) {
        // A purchase order brings one to three lots.
        int in_order = rng.Between(1, 3);
        day.orders.push_back({company, share.line, ++order_numbers[company]});
        for (int k = 0; k < in_order && i < share.lot_sizes.size(); ++k, ++i) {
          pending.push_back({static_cast<int>(day.orders.size()) - 1, share.lot_sizes[i]});
        }
      }
      per_line.push_back(std::move(pending));
    }

    std::vector<std::size_t> next(per_line.size(), 0);
    std::vector<int> order_property(day.orders.size(), 0);
    int sequence = 0;
    const std::size_t first_lot = day.lots.size();
    for (;;) {
      int left = 0;
      for (std::size_t l = 0; l < per_line.size(); ++l) left += static_cast<int>(per_line[l].size() - next[l]);
      if (left == 0) break;
      // The next lot comes from a line with probability proportional to its waiting lots.
      int r = rng.Below(left);
      std::size_t l = 0;
      while (r >= static_cast<int>(per_line[l].size() - next[l])) {
        r -= static_cast<int>(per_line[l].size() - next[l]);
        ++l;
      }
      const Pending& p = per_line[l][next[l]++];
      Lot lot;
      lot.company = company;
      lot.order = p.order;
      lot.sequence = ++sequence;
      lot.destination = LotDestination(rng);
      if (order_property[p.order] == 0) order_property[p.order] = rng.Between(1, 6);
      lot.property = rng.Chance(80) ? 0 : order_property[p.order];
      // Every company's second lot goes to the home market; its third comes without a property.
      if (lot.sequence == 2) lot.destination = kMI;
      if (lot.sequence == 3) lot.property = 0;
      lot.quantity = p.size;
      lot.main_chamber = CoolingChamber(rng, company);
      day.lots.push_back(lot);
    }

    const std::size_t lots_end = day.lots.size();
    int total = 0;
    for (std::size_t l = first_lot; l < lots_end; ++l) total += day.lots[l].quantity;
    int animal_sequence = 0;
    for (std::size_t l = first_lot; l < lots_end; ++l) {
      for (int k = 0; k < day.lots[l].quantity; ++k) {
        Animal animal = RandomAnimal(rng, day.lots[l]);
        animal.lot = static_cast<int>(l);
        // The line works from 06:00 to 17:00.
        animal.minute = 360 + 660 * animal_sequence / total;
        animal.sequence = ++animal_sequence;
        day.animals.push_back(std::move(animal));
      }
    }
  }
}

// ---- cases placed on chosen animals, so that every run holds them whatever the seed.

class Cases {
 public:
  Cases(Random& rng, Day& day) : rng_(rng), day_(day) {}

  // An animal of the company that carries no placed case yet; nullptr when there is none.
  Animal* Choose(int company) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < day_.animals.size(); ++i) {
      if (day_.animals[i].company == company && !day_.animals[i].chosen) candidates.push_back(i);
    }
    if (candidates.empty()) return nullptr;
    Animal* a = &day_.animals[candidates[rng_.Below(static_cast<int>(candidates.size()))]];
    a->chosen = true;
    return a;
  }

  // Makes a side show up in the report: typified, not rendered, in a cooling chamber.
  Side& Shown(Animal& a, bool side_b) {
    Side& s = side_b ? a.b : a.a;
    s.typified = true;
    s.rendering = false;
    if (s.chamber == 0 || s.chamber == kTunnel) s.chamber = day_.lots[a.lot].main_chamber;
    return s;
  }

  void WithAnomalies(int company, bool side_b, const std::vector<Anomaly>& anomalies) {
    if (Animal* a = Choose(company)) Shown(*a, side_b).anomalies = anomalies;
  }

  void Place() {
    for (int company = 1; company <= 3; ++company) {
      // Sides missing from the detail: no typification; a registration without side-B address.
      if (Animal* a = Choose(company)) a->a.typified = false;
      if (Animal* a = Choose(company)) {
        Shown(*a, false);
        a->b.chamber = 0;
      }
      // Sides sent to rendering.
      if (Animal* a = Choose(company)) Shown(*a, false).rendering = true;
      // An animal shown by its ear tag, and registrations without and with other results.
      if (Animal* a = Choose(company)) a->document.clear();
      if (Animal* a = Choose(company)) a->result = nullptr;
      if (Animal* a = Choose(company)) a->result = "CO";
    }

    // Company 1 disqualifies the sides separately: band "A" and band "B".
    if (Animal* a = Choose(1)) a->b.typified = false;
    if (Animal* a = Choose(1)) Shown(*a, true).rendering = true;
    if (Animal* a = Choose(1)) {
      Shown(*a, false).chamber = 1;
      Shown(*a, true).chamber = 2;
    }
    if (Animal* a = Choose(1)) Shown(*a, false).chamber = 5;
    if (Animal* a = Choose(1)) a->a.chamber = kTunnel;
    if (Animal* a = Choose(1)) {
      Shown(*a, false);
      a->b.chamber = kTunnel;
    }
    if (Animal* a = Choose(1)) a->result = "MI";
    // Destinations: chamber classification only, final classification only, neither, both.
    if (Animal* a = Choose(1)) {
      Side& s = Shown(*a, false);
      s.chamber_destination = day_.lots[a->lot].destination == kMI ? kUE : kMI;
      s.final_destination = 0;
    }
    if (Animal* a = Choose(1)) {
      Side& s = Shown(*a, false);
      s.chamber_destination = 0;
      s.final_destination = day_.lots[a->lot].destination == kCHN ? kLST : kCHN;
    }
    if (Animal* a = Choose(1)) {
      Side& s = Shown(*a, false);
      s.chamber_destination = 0;
      s.final_destination = 0;
    }
    if (Animal* a = Choose(1)) {
      Side& s = Shown(*a, true);
      s.chamber_destination = kEUA;
      s.final_destination = kCHL;
    }

    // Anomalies before the chamber (non-conforming), at and after it (conforming), at an
    // inactive control point (non-conforming: not in the view), and with accepted results.
    WithAnomalies(1, false, {{"LIM", 1, "NR"}});
    WithAnomalies(1, true, {{"DIF", 4, "NE"}});
    WithAnomalies(1, false, {{"AUD", 6, "NR"}});
    WithAnomalies(1, true, {{"CAM", 2, "NR"}, {"EXP", 3, "NE"}});
    WithAnomalies(1, false, {{"TIP", 1, "OK"}, {"CAM", 5, "AP"}});
    // Many chamber findings: a code recorded twice shows once; all ten codes make a text of
    // 41 characters, cut by the report at 40.
    const std::vector<Anomaly> all_ten = {{"CAM", 9, "NR"}, {"CAM", 10, "NR"}, {"CAM", 1, "NR"}, {"CAM", 2, "NE"},
                                          {"CAM", 3, "NR"}, {"CAM", 4, "NR"},  {"CAM", 5, "NE"}, {"CAM", 6, "NR"},
                                          {"CAM", 7, "NR"}, {"CAM", 8, "NR"}};
    WithAnomalies(1, false, {{"CAM", 9, "NR"}, {"CAM", 10, "NE"}, {"CAM", 1, "NR"}, {"CAM", 9, "NE"}});
    WithAnomalies(1, true, all_ten);
    WithAnomalies(1, false, all_ten);
    WithAnomalies(1, false,
                  {{"CAM", 3, "NR"}, {"CAM", 4, "NE"}, {"CAM", 7, "NR"}, {"CAM", 8, "OK"}, {"CAM", 10, "NR"}});

    // Companies 2 and 3 record anomalies for the animal as a whole: band "AB".
    if (Animal* a = Choose(2)) {
      Shown(*a, false).chamber = 9;
      Shown(*a, true).chamber = 10;
    }
    WithAnomalies(2, false, {{"ANT", 7, "NR"}});
    WithAnomalies(2, false, {{"AUD", 5, "NE"}});
    WithAnomalies(2, false, {{"CAM", 9, "NR"}, {"CAM", 10, "NE"}, {"CAM", 1, "NR"}, {"CAM", 2, "AP"}});
    WithAnomalies(2, false, all_ten);
    WithAnomalies(3, false, {{"CAM", 1, "NR"}});
    WithAnomalies(3, false, {{"REC", 2, "NE"}});
  }

 private:
  Random& rng_;
  Day& day_;
};

// ---- company logos: small 24-bit Windows bitmaps drawn here.

constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return 0xFF000000u | r << 16 | g << 8 | b; }

std::string LogoBitmap(unsigned r, unsigned g, unsigned b, bool diamond) {
  constexpr int kWidth = 160, kHeight = 60;
  const std::uint32_t ink = Rgb(r, g, b);
  const std::uint32_t white = Rgb(255, 255, 255);
  const std::uint32_t pale = Rgb((r + 510) / 3, (g + 510) / 3, (b + 510) / 3);
  Bitmap image;
  image.width = kWidth;
  image.height = kHeight;
  image.pixels.assign(kWidth * kHeight, white);  // top row first
  auto put = [&](int x, int y, std::uint32_t c) { image.pixels[y * kWidth + x] = c; };

  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2) put(x, y, ink);
      // The emblem: a disc or a diamond with a white ring and a white bar across.
      const int dx = x - 30, dy = y - 30;
      const bool inside = diamond ? std::abs(dx) + std::abs(dy) <= 24 : dx * dx + dy * dy <= 22 * 22;
      if (!inside) continue;
      const int d2 = dx * dx + dy * dy;
      const bool ring = d2 >= 11 * 11 && d2 <= 14 * 14;
      const bool bar = std::abs(dy) <= 2 && std::abs(dx) <= 9;
      put(x, y, ring || bar ? white : ink);
    }
  }
  // Three bars standing for the company's name and city.
  for (int y = 14; y < 26; ++y) {
    for (int x = 62; x < 150; ++x) put(x, y, ink);
  }
  for (int y = 32; y < 37; ++y) {
    for (int x = 62; x < 136; ++x) put(x, y, pale);
  }
  for (int y = 42; y < 47; ++y) {
    for (int x = 62; x < 120; ++x) put(x, y, pale);
  }
  return EncodeBmp24(image);
}

// ---- writing.

class Writer {
 public:
  explicit Writer(SqliteFile& db)
      : order_(db,
               "INSERT INTO \"TARVO_PEC.ORDEM_COMPRA_GADO\" (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, "
               "ID_LINHA_PRODUCAO, NUMERO, DATA) VALUES (?, ?, ?, ?, ?)"),
        lot_(db,
             "INSERT INTO \"TARVO_PEC.LOTE_ABATE\" (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, "
             "ID_DESTINO_ABATE, ID_PROPRIEDADE_RURAL, QUANTIDADE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        document_(db, "INSERT INTO \"TARVO_PEC.DIA\" (ID_DIA, NUMERO_DIA) VALUES (?, ?)"),
        typification_(db,
                      "INSERT INTO \"TARVO_PEC.TIPIFICACAO_GADO\" (ID_TIPIFICACAO_GADO, GRAXARIA, "
                      "MOTIVO_DESCLASSIFICACAO, PESO) VALUES (?, ?, ?, ?)"),
        registration_(db,
                      "INSERT INTO \"TARVO_PEC.REGISTRO_ABATE\" (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, "
                      "DATA_ABATE, SEQUENCIA_ABATE, NUMERO_BRINCO, ID_DIA, RESULTADO_CLASSIFICACAO, "
                      "ID_TIPIFICACAO, ID_TIPIFICACAO_B, ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B, "
                      "PROCEDENCIA_CAMARA, PROCEDENCIA_CAMARA_B, PROCEDENCIA_CLASSFINAL, PROCEDENCIA_CLASSFINAL_B) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        anomaly_(db,
                 "INSERT INTO \"TARVO_PEC.HISTORICO_ANOMALIA\" (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, "
                 "PONTO_CONTROLE, ID_MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, DATA_REGISTRO) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        opening_(db,
                 "INSERT INTO \"TARVO_PEC.HISTORICO_ABERTURA_CAMARA\" (ID_HISTORICO_ABERTURA_CAMARA, ID_CAMARA, "
                 "DATA_ABATE, DATA_ABERTURA_CAMARA, DATA_FECHAMENTO_CAMARA, MATURACAO) VALUES (?, ?, ?, ?, ?, ?)") {}

  // Writes a planned day; returns its counts.
  DemoSummary WriteDay(const Day& day) {
    DemoSummary summary;
    summary.date = day.date;
    const long long first_order = order_id_ + 1;
    for (const Order& o : day.orders) {
      order_.Int(1, ++order_id_).Int(2, o.company).Int(3, o.line).Int(4, o.number).Real(5, day.date).Run();
    }
    const long long first_lot = lot_id_ + 1;
    for (const Lot& l : day.lots) {
      lot_.Int(1, ++lot_id_)
          .Int(2, first_order + l.order)
          .Int(3, l.sequence)
          .Real(4, day.date)
          .Int(5, l.destination)
          .OptionalId(6, l.property)
          .Int(7, l.quantity)
          .Run();
      ++summary.lots;
    }
    for (const Animal& a : day.animals) {
      long long document = 0;
      if (!a.document.empty()) {
        document_.Int(1, ++document_id_).Text(2, a.document.c_str()).Run();
        document = document_id_;
      }
      const long long type_a = Typification(a.a);
      const long long type_b = Typification(a.b);
      const long long id = ++registration_id_;
      registration_.Int(1, id)
          .Int(2, first_lot + a.lot)
          .Int(3, a.company)
          .Real(4, day.date)
          .Int(5, a.sequence)
          .Text(6, a.ear_tag.c_str())
          .OptionalId(7, document)
          .Text(8, a.result)
          .OptionalId(9, type_a)
          .OptionalId(10, type_b)
          .OptionalId(11, Address(a.a))
          .OptionalId(12, Address(a.b))
          .OptionalId(13, a.a.chamber_destination)
          .OptionalId(14, a.b.chamber_destination)
          .OptionalId(15, a.a.final_destination)
          .OptionalId(16, a.b.final_destination)
          .Run();
      ++summary.registrations;
      summary.sides += (a.a.chamber != 0) + (a.b.chamber != 0);
      const bool separate = SeparateBands(a.company);
      summary.anomalies += Anomalies(id, separate ? "A" : "AB", a.a, day.date, a.minute);
      if (separate) summary.anomalies += Anomalies(id, "B", a.b, day.date, a.minute);
    }
    return summary;
  }

  void Opening(int chamber, double date, int opened, int closed, int maturation) {
    opening_.Int(1, ++opening_id_)
        .Int(2, chamber)
        .Real(3, date)
        .Real(4, date + opened / 1440.0)
        .Real(5, date + closed / 1440.0);
    if (maturation < 0) {
      opening_.OptionalId(6, 0);
    } else {
      opening_.Int(6, maturation);
    }
    opening_.Run();
  }

 private:
  static long long Address(const Side& s) { return s.chamber == 0 ? 0 : s.chamber * 100 + s.rail; }

  long long Typification(const Side& s) {
    if (!s.typified) return 0;
    typification_.Int(1, ++typification_id_)
        .Int(2, s.rendering ? 1 : 0)
        .Text(3, s.rendering ? "GRAX" : nullptr)
        .Real(4, s.weight_cents / 100.0)
        .Run();
    return typification_id_;
  }

  int Anomalies(long long registration, const char* band, const Side& s, double date, int minute) {
    for (const Anomaly& h : s.anomalies) {
      anomaly_.Int(1, ++anomaly_id_)
          .Int(2, registration)
          .Text(3, band)
          .Text(4, h.point)
          .Int(5, h.reason)
          .Text(6, h.result)
          .Real(7, date + (minute + PointDelay(h.point)) / 1440.0)
          .Run();
    }
    return static_cast<int>(s.anomalies.size());
  }

  // Minutes between the slaughter and the finding at a control point.
  static int PointDelay(const std::string& point) {
    if (point == "REC") return -120;
    if (point == "ANT") return -60;
    if (point == "LIM") return 10;
    if (point == "DIF") return 20;
    if (point == "TIP") return 25;
    if (point == "TOA") return 30;
    if (point == "CAM") return 90;
    if (point == "EXP") return 240;
    return 180;  // audit
  }

  SqliteStatement order_, lot_, document_, typification_, registration_, anomaly_, opening_;
  long long order_id_ = 0, lot_id_ = 0, document_id_ = 0, typification_id_ = 0, registration_id_ = 0, anomaly_id_ = 0,
            opening_id_ = 0;
};

double ValidatedDate(double date) {
  if (!std::isfinite(date) || date < 0) {
    throw DbError("Demo data: the date must be a day number greater than 0");
  }
  const double day = date == 0 ? std::floor(NowLocal()) : std::floor(date);
  if (day < 1 || day > kLastDay) {
    throw DbError("Demo data: the date must be a day number from 1 (31/12/1899) to 2958465 (31/12/9999)");
  }
  return day;
}

void CheckEmpty(SqliteFile& db) {
  static const char* const kTables[] = {
      "TARVO_PEC.ORDEM_COMPRA_GADO",        "TARVO_PEC.LOTE_ABATE",     "TARVO_PEC.DIA",
      "TARVO_PEC.TIPIFICACAO_GADO",         "TARVO_PEC.REGISTRO_ABATE", "TARVO_PEC.HISTORICO_ANOMALIA",
      "TARVO_PEC.HISTORICO_ABERTURA_CAMARA"};
  for (const char* table : kTables) {
    SqliteStatement exists(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?");
    exists.Text(1, table);
    if (exists.Single() == 0) throw DbError("Demo data: not a suite database (no table " + std::string(table) + ")");
    SqliteStatement rows(db, "SELECT count(*) FROM \"" + std::string(table) + "\"");
    if (rows.Single() != 0) {
      throw DbError("Demo data: the database already holds slaughter data (table " + std::string(table) + ")");
    }
  }
}

}  // namespace

DemoSummary GenerateSlaughterDay(const std::string& database_path, const DemoOptions& options) {
  if (options.animals < 0 || options.animals > kMaxAnimals) {
    throw DbError("Demo data: the number of animals must be from 0 to " + std::to_string(kMaxAnimals) + " (got " +
                  std::to_string(options.animals) + ")");
  }
  const double date = ValidatedDate(options.date);

  SqliteFile db(database_path, SqliteFile::Mode::Existing, "Demo data: ", "Demo data: cannot open the database ");
  db.Exec("PRAGMA foreign_keys = ON");  // every reference written is checked
  db.Begin();
  CheckEmpty(db);

  SqliteStatement logo(db, "UPDATE \"TARVO_FIS.EMPRESA\" SET LOGOTIPO = ? WHERE CODIGO_EMPRESA = ?");
  logo.Blob(1, LogoBitmap(0x2E, 0x7D, 0x32, false)).Int(2, 1).Run();
  logo.Blob(1, LogoBitmap(0x15, 0x65, 0xC0, true)).Int(2, 2).Run();

  DemoSummary summary;
  summary.date = date;
  if (options.animals > 0) {
    Random rng(options.seed);
    Writer writer(db);
    int order_numbers[4] = {0, 1000, 2000, 3000};

    // A few lots of the previous day, which the report of the day must leave out.
    Day previous;
    previous.date = date - 1;
    PlanDay(rng, {{10, 1, {12, 15}}, {20, 2, {10}}}, order_numbers, previous);
    writer.WriteDay(previous);
    writer.Opening(1, previous.date, 5 * 60 + 30, 17 * 60 + rng.Below(30), 0);

    // The day: most animals on line 10, a good share on line 20, fewer on 21 and 30.
    const int n = options.animals;
    const int line10 = n * 55 / 100, line20 = n * 25 / 100, line21 = n * 10 / 100;
    const int line30 = n - line10 - line20 - line21;
    Day day;
    day.date = date;
    std::vector<LineShare> shares = {{10, 1, SplitIntoLots(rng, line10)},
                                     {20, 2, SplitIntoLots(rng, line20)},
                                     {21, 2, SplitIntoLots(rng, line21)},
                                     {30, 3, SplitIntoLots(rng, line30)}};
    PlanDay(rng, shares, order_numbers, day);
    Cases(rng, day).Place();
    summary = writer.WriteDay(day);

    // Chamber closings of the day: none for chamber 3, two for the maturation chamber 4.
    // MATURACAO -1 stands for NULL. Times in minutes after midnight, moved by up to 19 minutes.
    struct Closing {
      int chamber, opened, closed, maturation;
    };
    static const Closing kClosings[] = {{1, 5 * 60 + 30, 17 * 60 + 40, 0},  {2, 5 * 60 + 45, 18 * 60 + 20, -1},
                                        {4, 5 * 60, 14 * 60 + 30, 1},       {4, 15 * 60 + 10, 21 * 60 + 50, 1},
                                        {5, 6 * 60, 19 * 60 + 10, 0},       {9, 5 * 60 + 30, 17 * 60, -1},
                                        {10, 5 * 60 + 40, 18 * 60 + 45, 0}, {11, 6 * 60 + 10, 16 * 60 + 30, 0}};
    for (const Closing& c : kClosings) {
      const int opened = c.opened + rng.Below(20);
      const int closed = c.closed + rng.Below(20);
      writer.Opening(c.chamber, date, opened, closed, c.maturation);
    }
  }
  db.Commit();
  return summary;
}

}  // namespace r08::suite
