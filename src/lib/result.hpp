/*
 * Carries either a value or an error through return values, and gives callers macros to pass
 * errors up. A function returns a plain value or fail(message), and both convert implicitly to its
 * Result. The caller tests ok() before touching either side, or lets TL_TRY and TL_CHECK do the
 * test and return the error early. The void form stores just an optional error.
 */
#pragma once
// One result type for the whole program: a value or an error value.
// Errors never travel as exceptions across a command boundary.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tessaline {

// Marks a value as an error, so a Result whose value and error are both strings still knows which
// one it was given.
template <class E>
struct Unexpected {
  E error;
};

inline Unexpected<std::string> fail(std::string message) { return {std::move(message)}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  // Alternatives are chosen by index, not by type, which keeps this working when T and E are the
  // same type.
  Result(const T& value) : storage_(std::in_place_index<0>, value) {}
  Result(T&& value) : storage_(std::in_place_index<0>, std::move(value)) {}
  // G may differ from E as long as E can be constructed from it.
  template <class G>
  Result(Unexpected<G> err) : storage_(std::in_place_index<1>, std::move(err.error)) {}

  bool ok() const { return storage_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // On a failed Result std::get throws std::bad_variant_access, and so does error() on a
  // successful one.
  T& value() & { return std::get<0>(storage_); }
  const T& value() const& { return std::get<0>(storage_); }
  T&& value() && { return std::get<0>(std::move(storage_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return std::get<1>(storage_); }
  const E& error() const& { return std::get<1>(storage_); }
  E&& error() && { return std::get<1>(std::move(storage_)); }

  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, E> storage_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  // A default-constructed Result<void> means success, so `return {};` reports it.
  Result() = default;
  template <class G>
  Result(Unexpected<G> err) : error_(std::move(err.error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Precondition: ok() is false. Dereferencing an empty optional is undefined, unlike the throwing
  // access of the general template.
  E& error() & { return *error_; }
  const E& error() const& { return *error_; }
  E&& error() && { return std::move(*error_); }

 private:
  std::optional<E> error_;
};

}  // namespace tessaline

// The extra level makes __LINE__ expand before ## pastes it; pasting directly would give every
// temporary the same name.
#define TL_CONCAT_INNER(a, b) a##b
#define TL_CONCAT(a, b) TL_CONCAT_INNER(a, b)

// TL_TRY(auto x, expr): binds the value of a Result or returns its error.
#define TL_TRY(decl, expr) TL_TRY_IMPL(TL_CONCAT(tl_try_, __LINE__), decl, expr)
// Expands to several statements so that decl stays visible to the code after it. It therefore
// needs a braced block and cannot be the sole body of an if.
#define TL_TRY_IMPL(tmp, decl, expr)                                     \
  auto tmp = (expr);                                                     \
  if (!tmp.ok()) return ::tessaline::Unexpected{std::move(tmp).error()}; \
  decl = std::move(tmp).value()

// TL_CHECK(expr): returns the error of a Result<void> (or any Result) on failure.
#define TL_CHECK(expr) TL_CHECK_IMPL(TL_CONCAT(tl_check_, __LINE__), expr)
// The loop runs once; it makes the macro a single statement and keeps the temporary in its own
// scope.
#define TL_CHECK_IMPL(tmp, expr)                                           \
  do {                                                                     \
    auto tmp = (expr);                                                     \
    if (!tmp.ok()) return ::tessaline::Unexpected{std::move(tmp).error()}; \
  } while (0)
