/*
 * Reads parsed JSON values into typed C++ values and compares the exact error texts, first for
 * single types and then for records and named command arguments. The tables run through
 * check_rows, where an empty expected text means that the value reads. A user type joins in by
 * specializing JsonRead, as Pair does with a RecordReader, and Args adds the argument and command
 * names in front of the same reading errors.
 */
#include <gtest/gtest.h>

#include "lib/command.hpp"

using namespace tessaline;

namespace {

struct Row {
  const char* json;
  std::string expected;  // "" = reads fine
};

template <class T>
void check_rows(const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    auto r = read_json<T>(Json::parse(row.json));
    if (row.expected.empty()) {
      EXPECT_TRUE(r.ok()) << row.json << ": " << (r.ok() ? "" : r.error());
    } else {
      // An ASSERT in a helper leaves only the helper, so the test goes on with its next table
      // after a failure here.
      ASSERT_FALSE(r.ok()) << row.json;
      EXPECT_EQ(r.error(), row.expected) << row.json;
    }
  }
}

}  // namespace

TEST(JsonRead, IntegerKindsRefuseFractionsNegativesAndRange) {
  // The number's spelling decides its type: 1.0 and 1e3 are refused as floating point although
  // their values are whole. A negative integer has the right type but not the right range, so it
  // is an "invalid value" and not an "invalid type".
  check_rows<std::uint64_t>({
      {"5", ""},
      {"-1", "invalid value: integer `-1`, expected u64"},
      {"1.5", "invalid type: floating point `1.5`, expected u64"},
      {"1.0", "invalid type: floating point `1.0`, expected u64"},
      {"1e3", "invalid type: floating point `1000.0`, expected u64"},
      {"\"5\"", "invalid type: string \"5\", expected u64"},
      {"null", "invalid type: null, expected u64"},
  });
  // Each narrower type is tried at its limit and one past it: 4294967295 is 2^32 - 1 and still
  // fits, 4294967296 does not.
  check_rows<std::uint32_t>({{"4294967295", ""}, {"4294967296", "invalid value: integer `4294967296`, expected u32"}});
  check_rows<std::int32_t>({{"-2147483648", ""}, {"2147483648", "invalid value: integer `2147483648`, expected i32"}});
  check_rows<std::uint16_t>({{"65535", ""}, {"65536", "invalid value: integer `65536`, expected u16"}});
  check_rows<std::uint8_t>({{"255", ""}, {"256", "invalid value: integer `256`, expected u8"}});
}

TEST(JsonRead, ScalarsAndContainers) {
  // An integer is accepted where a double is wanted, though not the other way round.
  check_rows<double>({{"3", ""}, {"-2.5", ""}, {"true", "invalid type: boolean `true`, expected f64"}});
  check_rows<std::string>({{"\"x\"", ""},
                           {"42", "invalid type: integer `42`, expected a string"},
                           {"{}", "invalid type: map, expected a string"}});
  check_rows<bool>({{"false", ""}, {"0", "invalid type: integer `0`, expected a boolean"}});
  check_rows<std::vector<std::string>>({{"[]", ""},
                                        {"[\"a\",1]", "invalid type: integer `1`, expected a string"},
                                        {"\"a\"", "invalid type: string \"a\", expected a sequence"}});
  // Bytes arrive as an array of numbers, and each element is checked against the range of u8.
  check_rows<Bytes>({{"[0,255]", ""}, {"[256]", "invalid value: integer `256`, expected u8"}});
  // Reading as Json takes the value as it is, so null is a value here and not a missing one.
  check_rows<Json>({{"null", ""}, {"{\"a\":1}", ""}});
}

namespace {
struct Pair {
  std::string name;
  std::optional<double> weight;
};
}  // namespace

// Has to stand before the first read_json<Pair>, because a specialization must be declared before
// its use would instantiate the general template.
template <>
struct tessaline::JsonRead<Pair> {
  static Result<Pair> read(const Json& v) {
    // The 2 is the exact length asked of the array form. An optional field still needs its place
    // there, so ["x"] is refused while the object form may leave out weight.
    TL_TRY(auto r, RecordReader::open(v, "Pair", 2));
    // Keep the reads in the order of the array's elements: ["x", 2.5] gives the first to name and
    // the second to weight.
    TL_TRY(auto name, r.required<std::string>("name"));
    TL_TRY(auto weight, r.optional<double>("weight"));
    return Pair{std::move(name), weight};
  }
};

TEST(JsonRead, RecordsArriveAsObjectsOrArrays) {
  // Unknown keys such as "extra" are ignored.
  auto a = read_json<Pair>(Json::parse(R"({"name":"x","extra":1})"));
  ASSERT_TRUE(a.ok());
  EXPECT_FALSE(a->weight.has_value());
  auto b = read_json<Pair>(Json::parse(R"(["x", 2.5])"));
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(*b->weight, 2.5);
  check_rows<Pair>({
      {R"({"weight":1})", "missing field `name`"},
      {R"({"name":"x","weight":null})", ""},
      {R"(["x"])", "invalid length 1, expected struct Pair with 2 elements"},
      {R"(["x",1,2])", "invalid length 3, expected struct Pair with 2 elements"},
      {R"(7)", "invalid type: integer `7`, expected struct Pair"},
  });
}

TEST(Args, MissingNullWrongTypeAndExtraKeys) {
  // Holds null under two keys on purpose: it reads as absent for an optional, as a value for Json
  // and as an error for a string.
  Args args("backend_json_request", Json::parse(R"({"path":"/x","timeoutSeconds":null,"body":null,"unknown":1})"));
  auto missing = args.required<std::string>("baseUrl");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "invalid args `baseUrl` for command `backend_json_request`: command backend_json_request missing "
            "required key baseUrl");
  auto null_optional = args.optional<std::uint64_t>("timeoutSeconds");
  ASSERT_TRUE(null_optional.ok());
  EXPECT_FALSE(null_optional->has_value());
  // The key is absent, so the type asked for plays no part and the result is empty without an
  // error.
  auto absent_optional = args.optional<std::uint64_t>("authToken");
  ASSERT_TRUE(absent_optional.ok());
  EXPECT_FALSE(absent_optional->has_value());
  EXPECT_TRUE(args.required<Json>("body").ok()) << "null fits any JSON";
  EXPECT_FALSE(args.required<std::string>("body").ok()) << "null does not fit a required string";

  // Optional covers absent and null. A value that is present must still fit the type.
  Args wrong("backend_json_request", Json::parse(R"({"timeoutSeconds":1.5})"));
  EXPECT_EQ(wrong.optional<std::uint64_t>("timeoutSeconds").error(),
            "invalid args `timeoutSeconds` for command `backend_json_request`: invalid type: floating point `1.5`, "
            "expected u64");
  Args negative("backend_json_request", Json::parse(R"({"timeoutSeconds":-1})"));
  EXPECT_EQ(negative.optional<std::uint64_t>("timeoutSeconds").error(),
            "invalid args `timeoutSeconds` for command `backend_json_request`: invalid value: integer `-1`, "
            "expected u64");
}
