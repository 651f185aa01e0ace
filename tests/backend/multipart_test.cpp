/*
 * Pins the exact bytes of multipart bodies and the verdicts on MIME types, without any network.
 * Forms are built with fixed boundaries, so that whole bodies can be compared as strings, while
 * the random boundaries are checked for shape and repetition on their own. The form tests add
 * parts first and call finish() last, which closes the body with the final boundary line.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "backend/golden_form.hpp"
#include "backend/mime_type.hpp"
#include "backend/multipart_form.hpp"

using namespace tessaline;
using namespace tessaline::backend;

namespace {

const std::regex kBoundaryPattern("[0-9a-f]{16}-[0-9a-f]{16}-[0-9a-f]{16}-[0-9a-f]{16}");

TEST(backend_multipart_form, BoundariesAreFourRandomHexWords) {
  // A repeated boundary would leave the set smaller than the 50 draws.
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string b = random_boundary();
    EXPECT_TRUE(std::regex_match(b, kBoundaryPattern)) << b;
    seen.insert(b);
  }
  EXPECT_EQ(seen.size(), 50u);
}

// A name made up of the characters in the third case stays quoted as it is. Any other character
// listed here switches the whole name to the extended form, which escapes by UTF-8 byte: "é" is
// the two bytes C3 A9 and becomes %C3%A9.
TEST(backend_multipart_form, NameParameterIsPlainOrExtended) {
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"audio", "name=\"audio\""},
      {"", "name=\"\""},
      {"a-b_c.d~!$&'()*+,;=:@[]", "name=\"a-b_c.d~!$&'()*+,;=:@[]\""},
      {"a b", "name*=utf-8''a%20b"},
      {"é", "name*=utf-8''%C3%A9"},
      {"q\"uote", "name*=utf-8''q%22uote"},
      {"#%/<>?`{}", "name*=utf-8''%23%25%2F%3C%3E%3F%60%7B%7D"},
      {"日本", "name*=utf-8''%E6%97%A5%E6%9C%AC"},
  };
  for (const auto& c : cases) EXPECT_EQ(disposition_name(c.name), c.expected) << c.name;
}

TEST(backend_multipart_form, BodyMatchesTheGoldenFixtureByteForByte) {
  // Has the same shape as a random boundary, but its value is known, so the golden body can be
  // built around it.
  const std::string boundary = "0123456789abcdef-fedcba9876543210-0000000000000000-ffffffffffffffff";
  MultipartForm form(boundary);
  const Json fields = tessaline::testing::golden_fields();
  for (const auto& [name, value] : fields.items()) {
    ASSERT_TRUE(form.add_text(name, value.get<std::string>()).ok());
  }
  std::string data(tessaline::testing::kGoldenFileBytes.begin(), tessaline::testing::kGoldenFileBytes.end());
  ASSERT_TRUE(form.add_file("audio", tessaline::testing::kGoldenFileName, "audio/wav", data).ok());
  EXPECT_EQ(form.finish(), tessaline::testing::golden_body(boundary));
  EXPECT_EQ(form.content_type(), "multipart/form-data; boundary=" + boundary);
}

// Without a type the part has no Content-Type line: the blank line follows the disposition
// directly.
TEST(backend_multipart_form, FilePartWithoutTypeAndFormWithoutFields) {
  MultipartForm form("b");
  ASSERT_TRUE(form.add_file("f", "x.bin", std::nullopt, "hi").ok());
  EXPECT_EQ(form.finish(),
            "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\n\r\nhi\r\n--b--\r\n");
}

TEST(backend_multipart_form, ControlCharactersInNamesAreRefused) {
  const std::string field_error = "Invalid form field name: control characters are not allowed";
  const std::string file_error = "Invalid upload file name: control characters are not allowed";
  // The length is given for the name with a NUL, because a plain literal would end at that byte.
  for (std::string bad : std::vector<std::string>{"a\r\nContent-Type: text/html", "a\nb", "a\rb", "tab\there",
                                                  std::string("nul\0x", 5), "del\x7f"}) {
    MultipartForm form("b");
    EXPECT_EQ(form.add_text(bad, "v").error(), field_error);
    EXPECT_EQ(form.add_file(bad, "ok.wav", std::nullopt, {}).error(), field_error);
    EXPECT_EQ(form.add_file("audio", bad, std::nullopt, {}).error(), file_error);
    // The same form took three refused parts, so a leftover from any of them would show before the
    // closing line.
    EXPECT_EQ(form.finish(), "--b--\r\n") << "nothing of a refused part is written";
  }
}

TEST(backend_mime_type, AcceptsMediaTypesAndRefusesEverythingElse) {
  for (std::string ok : std::vector<std::string>{"audio/wav", "audio/x-wav", "application/vnd.api+json",
                                                 "text/plain; charset=utf-8", "text/plain;charset=UTF-8",
                                                 "multipart/mixed; boundary=\"a b;c\"", "a/b;x=1; y=\"\\\"\""}) {
    EXPECT_TRUE(check_mime_type(ok).ok()) << ok << ": " << check_mime_type(ok).error();
  }
  for (std::string bad : std::vector<std::string>{
           "", " ", "audio", "audio/", "/wav", " audio/wav", "audio/wav ", "audio wav", "audio/wav;", "audio/wav; rate",
           "audio/wav; rate=", "audio/wav\r\nX-Injected: 1", "a/b; x=\"open", "audio/wav/extra", "é/x"}) {
    auto result = check_mime_type(bad);
    // Stops the test on an accepted type, since the next line reads an error that would not be
    // there.
    ASSERT_FALSE(result.ok()) << "[" << bad << "]";
    EXPECT_FALSE(result.error().empty());
  }
  // The messages are compared in full for two kinds of failure: a wrong character, with its
  // position counted from 0, and input that ends too early.
  EXPECT_EQ(check_mime_type(" ").error(), "invalid character ' ' at position 0, expected a type");
  EXPECT_EQ(check_mime_type("audio").error(), "unexpected end of input, expected '/'");
}

}  // namespace
