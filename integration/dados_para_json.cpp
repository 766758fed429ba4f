// Mapping entries of the traceability interface and the ordered list that owns them.
#include "integration/dados_para_json.h"

#include <stdexcept>

namespace r08::integration {

TDeDadosParaJSON::TDeDadosParaJSON(std::string ANomeColunaDataSet, std::string ANomeColunaAPI,
                                   TJSONTipoCampo ATipoDoCampoJSon)
    : FNomeColunaDataSet(std::move(ANomeColunaDataSet)),
      FNomeColunaAPI(std::move(ANomeColunaAPI)),
      FTipoDoCampoJSON(ATipoDoCampoJSon) {}

void TDeDadosParaJSON::SetNomeColunaDataSet(std::string Value) {
  FNomeColunaDataSet = std::move(Value);
}

void TDeDadosParaJSON::SetNomeColunaAPI(std::string Value) { FNomeColunaAPI = std::move(Value); }

void TDeDadosParaJSON::SetTipoDoCampoJSON(TJSONTipoCampo Value) noexcept {
  FTipoDoCampoJSON = Value;
}

TDadosParaJSONList::~TDadosParaJSONList() { Clear(); }

int TDadosParaJSONList::Add(std::string key, std::unique_ptr<TDeDadosParaJSON> entry) {
  if (!entry) throw std::invalid_argument("TDadosParaJSONList::Add: entry is null");
  FItens.emplace_back(std::move(key), std::move(entry));
  return Count() - 1;
}

std::size_t TDadosParaJSONList::CheckedIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("TDadosParaJSONList: index " + std::to_string(index) +
                            " out of bounds (" + std::to_string(Count()) + ")");
  }
  return static_cast<std::size_t>(index);
}

const std::string& TDadosParaJSONList::Key(int index) const {
  return FItens[CheckedIndex(index)].first;
}

TDeDadosParaJSON& TDadosParaJSONList::operator[](int index) const {
  return *FItens[CheckedIndex(index)].second;
}

int TDadosParaJSONList::IndexOf(std::string_view key) const noexcept {
  for (std::size_t i = 0; i < FItens.size(); ++i) {
    if (FItens[i].first == key) return static_cast<int>(i);
  }
  return -1;
}

TDeDadosParaJSON* TDadosParaJSONList::Find(std::string_view key) const noexcept {
  const int i = IndexOf(key);
  return i < 0 ? nullptr : FItens[static_cast<std::size_t>(i)].second.get();
}

void TDadosParaJSONList::Clear() noexcept {
  // Explicit front-to-back walk: the order in which a vector destroys its elements is not
  // something to rely on. Destructors do not throw, so freeing one entry cannot stop the walk.
  for (auto& item : FItens) item.second.reset();
  FItens.clear();
}

}  // namespace r08::integration
