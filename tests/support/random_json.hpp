#pragma once
// Random JSON values for differential tests of the JSON readers and writers.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "lib/json.hpp"

namespace tessaline::testing {

// Random JSON values, biased towards what records hold and towards the
// awkward cases: wrong types, nulls, escapes, large and negative integers.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  Json scalar() {
    switch (pick(12)) {
      case 0:
        return nullptr;
      case 1:
        return pick(2) == 0;
      case 2:
        return static_cast<std::int64_t>(pick(2000)) - 1000;
      case 3:
        return std::uint64_t{18446744073709551615ULL} - static_cast<std::uint64_t>(pick(3));
      case 4:
        return -9223372036854775807LL - 1 + pick(3);
      case 5:
        return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
      case 6:
        return std::ldexp(1.0, pick(2000) - 1000);
      case 7:
        return text();
      case 8:
        return 4294967296LL + pick(3) - 1;
      case 9:
        return 256 + pick(3) - 2;
      default:
        return pick(3) == 0 ? Json(0.5) : Json(pick(100));
    }
  }

  std::string text() {
    static const char* kPieces[] = {"a",    "Z", " ",  "\"", "\\",     "\n", "\t", "\x01", "\x1f",
                                    "\x7f", "é", "字", "😀",  "\u2028", "/",  "ok", "id",   "content"};
    std::string out;
    const int n = pick(6);
    for (int i = 0; i < n; ++i) out += kPieces[pick(static_cast<int>(std::size(kPieces)))];
    return out;
  }

  Json value(int depth) {
    if (depth > 3 || pick(4) != 0) return scalar();
    if (pick(2) == 0) {
      Json a = Json::array();
      for (int i = pick(4); i > 0; --i) a.push_back(value(depth + 1));
      return a;
    }
    Json o = Json::object();
    for (int i = pick(4); i > 0; --i) o[text()] = value(depth + 1);
    return o;
  }

  // A record from a valid one: fields dropped, swapped for random values or
  // nulls, unknown keys added, or the whole thing given as an array.
  Json mutate(Json record) {
    const int edits = pick(3);
    for (int e = 0; e < edits; ++e) {
      if (!record.is_object() || record.empty()) break;
      auto it = record.begin();
      std::advance(it, pick(static_cast<int>(record.size())));
      switch (pick(4)) {
        case 0:
          record.erase(it.key());
          break;
        case 1:
          it.value() = scalar();
          break;
        case 2:
          it.value() = value(0);
          break;
        default:
          record[text()] = value(1);
      }
    }
    if (record.is_object() && pick(8) == 0) {
      Json positional = Json::array();
      for (auto& [k, v] : record.items()) positional.push_back(v);
      return positional;
    }
    return record;
  }

 private:
  std::mt19937 rng_;
};

}  // namespace tessaline::testing
