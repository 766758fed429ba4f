// JSON value root class, the Boolean and null classes, and the shared false/true/null constants.
#include "integration/json_constants.h"

namespace r08::integration {

namespace {

// Plain pointers, constant-initialised: nothing runs before the loader's attach notification
// and nothing is destroyed behind its detach notification.
_Boolean* gFalse = nullptr;
_Boolean* gTrue = nullptr;
TJSONNull* gNull = nullptr;

template <typename T>
void FreeAndEmpty(T*& variable) noexcept {
  T* object = variable;
  variable = nullptr;
  delete object;
}

}  // namespace

bool TZAbstractObject::equals(const TZAbstractObject* Value) const {
  return Value != nullptr && Value == this;
}

std::unique_ptr<TZAbstractObject> TZAbstractObject::Clone() const {
  throw NotImplmentedFeature(kRotinaNaoImplementada);
}

std::string TZAbstractObject::toString() const {
  // Written by hand rather than with printf's %p, whose form differs between C libraries.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr int kWidth = static_cast<int>(sizeof(void*) * 2);
  std::uintptr_t identity = hash();
  std::string token(kWidth, '0');
  for (int i = kWidth - 1; i >= 0; --i) {
    token[static_cast<std::size_t>(i)] = kDigits[identity & 0xF];
    identity >>= 4;
  }
  return std::string(ClassName()) + " <" + token + ">";
}

std::uintptr_t TZAbstractObject::hash() const noexcept {
  return reinterpret_cast<std::uintptr_t>(this);
}

bool TZAbstractObject::instanceOf(const TZAbstractObject* Value) const noexcept {
  return Value != nullptr;
}

std::unique_ptr<TZAbstractObject> _Boolean::Clone() const {
  return std::make_unique<_Boolean>(FValue);
}

std::string _Boolean::toString() const { return FValue ? "true" : "false"; }

_Boolean* _Boolean::_TRUE() noexcept { return gTrue; }

_Boolean* _Boolean::_FALSE() noexcept { return gFalse; }

_Boolean* _Boolean::valueOf(bool Value) noexcept { return Value ? gTrue : gFalse; }

bool TJSONNull::equals(const TZAbstractObject* Value) const {
  return Value == nullptr || dynamic_cast<const TJSONNull*>(Value) != nullptr;
}

std::string TJSONNull::toString() const { return "null"; }

TJSONNull* SharedJSONNull() noexcept { return gNull; }

void CreateSharedJSONConstants() {
  ReleaseSharedJSONConstants();
  gFalse = new _Boolean(false);
  gTrue = new _Boolean(true);
  gNull = new TJSONNull();
}

void ReleaseSharedJSONConstants() noexcept {
  FreeAndEmpty(gFalse);
  FreeAndEmpty(gTrue);
  FreeAndEmpty(gNull);
}

}  // namespace r08::integration
