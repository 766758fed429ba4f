// Entries that map a data-set column to a field of the traceability interface's JSON records,
// and the ordered, owning list (map) that holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace r08::integration {

// JSON type of a field. The ordinal values (0 to 6) are part of the vocabulary: keep the order.
enum class TJSONTipoCampo : std::uint8_t {
  tpString,
  tpNumeric,
  tpInteger,
  tpBoolean,
  tpDate,
  tpDateTime,
  tpMoney,
};

// One mapping entry: which data-set column feeds which API field, and as which JSON type.
class TDeDadosParaJSON {
 public:
  TDeDadosParaJSON(std::string ANomeColunaDataSet, std::string ANomeColunaAPI,
                   TJSONTipoCampo ATipoDoCampoJSon);
  // Virtual so that a list can own (and free) entries of derived classes.
  virtual ~TDeDadosParaJSON() = default;

  TDeDadosParaJSON(const TDeDadosParaJSON&) = delete;
  TDeDadosParaJSON& operator=(const TDeDadosParaJSON&) = delete;

  const std::string& NomeColunaDataSet() const noexcept { return FNomeColunaDataSet; }
  const std::string& NomeColunaAPI() const noexcept { return FNomeColunaAPI; }
  TJSONTipoCampo TipoDoCampoJSON() const noexcept { return FTipoDoCampoJSON; }

  void SetNomeColunaDataSet(std::string Value);
  void SetNomeColunaAPI(std::string Value);
  void SetTipoDoCampoJSON(TJSONTipoCampo Value) noexcept;

 private:
  std::string FNomeColunaDataSet;
  std::string FNomeColunaAPI;
  TJSONTipoCampo FTipoDoCampoJSON;
};

// A map of entries: (key, entry) pairs in insertion order. It is not sorted and admits equal
// keys; lookup by key compares exactly (letter case counts) and finds the first match. The list
// owns its entries and frees them in list order when cleared or destroyed.
class TDadosParaJSONList {
 public:
  TDadosParaJSONList() = default;
  ~TDadosParaJSONList();

  TDadosParaJSONList(const TDadosParaJSONList&) = delete;
  TDadosParaJSONList& operator=(const TDadosParaJSONList&) = delete;

  // Appends the entry under the key; returns its index. A null entry is refused
  // (std::invalid_argument).
  int Add(std::string key, std::unique_ptr<TDeDadosParaJSON> entry);

  int Count() const noexcept { return static_cast<int>(FItens.size()); }

  // Index access; an index outside 0..Count()-1 raises std::out_of_range.
  const std::string& Key(int index) const;
  TDeDadosParaJSON& operator[](int index) const;

  // Index of the first pair whose key equals `key`, or -1.
  int IndexOf(std::string_view key) const noexcept;
  // Entry of the first pair whose key equals `key`, or nullptr.
  TDeDadosParaJSON* Find(std::string_view key) const noexcept;

  // Frees the entries one by one in list order, then empties the list.
  void Clear() noexcept;

 private:
  std::size_t CheckedIndex(int index) const;

  std::vector<std::pair<std::string, std::unique_ptr<TDeDadosParaJSON>>> FItens;
};

}  // namespace r08::integration
