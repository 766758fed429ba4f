// Root class of JSON values and the three shared JSON constants (false, true, null) that the
// module keeps for the traceability interface's serializer.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace r08::integration {

// Raised by an operation that a JSON value class does not provide (the root's Clone).
class NotImplmentedFeature : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text of the NotImplmentedFeature that the root's Clone raises (UTF-8).
inline constexpr const char* kRotinaNaoImplementada = "Rotina N\xC3\xA3o Implementada";

// Root of the JSON values. The three virtual operations are declared first, in this order:
// equals, Clone, toString.
class TZAbstractObject {
 public:
  TZAbstractObject() noexcept : TZAbstractObject("TZAbstractObject") {}

  // True when `Value` is present and is this very object.
  virtual bool equals(const TZAbstractObject* Value) const;
  // The root cannot copy itself: raises NotImplmentedFeature("Rotina Não Implementada").
  virtual std::unique_ptr<TZAbstractObject> Clone() const;
  // The class name and an identity token: "%s <%p>", the pointer written as fixed-width
  // upper-case hexadecimal (8 digits in the 32-bit module), e.g. "TZAbstractObject <0061FE1C>".
  virtual std::string toString() const;

  virtual ~TZAbstractObject() = default;

  TZAbstractObject(const TZAbstractObject&) = delete;
  TZAbstractObject& operator=(const TZAbstractObject&) = delete;

  // An identity number: the object's address.
  std::uintptr_t hash() const noexcept;
  // True when `Value` is present.
  bool instanceOf(const TZAbstractObject* Value) const noexcept;

  const char* ClassName() const noexcept { return FClassName; }

 protected:
  explicit TZAbstractObject(const char* className) noexcept : FClassName(className) {}

 private:
  const char* FClassName;
};

// A JSON Boolean.
class _Boolean : public TZAbstractObject {
 public:
  explicit _Boolean(bool Value) noexcept : TZAbstractObject("_Boolean"), FValue(Value) {}

  // A new _Boolean with the same value.
  std::unique_ptr<TZAbstractObject> Clone() const override;
  // "true" or "false".
  std::string toString() const override;

  bool boolValue() const noexcept { return FValue; }

  // The shared constants; nullptr while they do not exist (before InicializarMapasAPI, after
  // FinalizarMapasAPI).
  static _Boolean* _TRUE() noexcept;
  static _Boolean* _FALSE() noexcept;
  static _Boolean* valueOf(bool Value) noexcept;

 private:
  bool FValue;
};

// The JSON null class (called NULL in the interface's vocabulary; that name is the C/C++ macro).
// It does not override Clone, so cloning it raises NotImplmentedFeature like the root.
class TJSONNull : public TZAbstractObject {
 public:
  TJSONNull() noexcept : TZAbstractObject("NULL") {}

  // True when `Value` is absent or is a JSON null.
  bool equals(const TZAbstractObject* Value) const override;
  // "null".
  std::string toString() const override;
};

// The shared null constant; nullptr while it does not exist.
TJSONNull* SharedJSONNull() noexcept;

// Creates the shared constants in the order false, true, null (a previous set is released
// first). Called by InicializarMapasAPI.
void CreateSharedJSONConstants();
// Frees the shared constants and empties them; harmless when they do not exist.
void ReleaseSharedJSONConstants() noexcept;

}  // namespace r08::integration
