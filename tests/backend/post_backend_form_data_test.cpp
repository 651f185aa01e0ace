/*
 * Runs the post_backend_form_data command through the dispatcher against the loopback server and
 * checks both ends: the JSON the caller gets back and the request the server recorded. The request
 * target selects the canned reply, so a test picks an outcome through its path. Since the boundary
 * is random, tests read it from the recorded Content-Type and build the expected body around it.
 * Much of the rest concerns the upload file on disk, namely when it is removed and when it has to
 * stay.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "backend/backend_fixture.hpp"
#include "backend/golden_form.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
using tessaline::testing::call_json;
using tessaline::testing::CannedReply;
using tessaline::testing::CapturedRequest;
using tessaline::testing::err;
using tessaline::testing::LoopbackBackendTest;
using tessaline::testing::LoopbackServer;
namespace fs = std::filesystem;

namespace {

// The single group captures the boundary for boundary_of().
const std::regex kContentType("multipart/form-data; boundary=([0-9a-f]{16}-[0-9a-f]{16}-[0-9a-f]{16}-[0-9a-f]{16})");

class PostBackendFormDataTest : public LoopbackBackendTest {
 protected:
  // The handler is static and so needs no object, which matters because the base class is
  // constructed before this one.
  PostBackendFormDataTest() : LoopbackBackendTest(answer) {}

  std::string make_file(const std::string& name, const std::string& bytes) {
    auto path = (dir.path() / name).string();
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the path is handed on.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The type and the removal flag are Json, so that a case can pass null or a value of the wrong
  // type.
  static Json file_part(const std::string& path, Json mime = "audio/wav", Json remove = false) {
    return {{"fieldName", "audio"},
            {"fileName", "input_audio.wav"},
            {"mimeType", mime},
            {"filePath", path},
            {"deleteAfterUpload", remove}};
  }

  // A null token leaves authToken out of the arguments, while an empty string is still passed. The
  // base URL ends in a slash and the path normally starts with one; the recorded target shows that
  // they are joined with a single slash.
  Json post(const std::string& path, Json payload, Json token = "tok") {
    Json args{{"baseUrl", server.base_url() + "/"}, {"path", path}, {"payload", std::move(payload)}};
    if (!token.is_null()) args["authToken"] = token;
    return call_json(dispatcher, "post_backend_form_data", args);
  }

  // The boundary the request announced, checked against the pattern.
  static std::string boundary_of(const CapturedRequest& r) {
    std::smatch m;
    // Kept in a named string because the match results point into it.
    std::string type = r.header("Content-Type").value_or("");
    // Returns an empty string on a mismatch, so a caller has to rule that out before building a
    // body from it.
    if (!std::regex_match(type, m, kContentType)) return "";
    return m[1];
  }

  // Runs on the server's connection threads and keeps no state, so it needs no lock.
  static CannedReply answer(const CapturedRequest& r, LoopbackServer&) {
    if (r.target == "/fail") return {500, "{\"error\":\"Upload rejected\"}"};
    if (r.target == "/fail-plain") return {502, "{\"error\":42}"};
    if (r.target == "/empty") return {200, ""};
    if (r.target == "/null") return {200, "null"};
    // The byte E9 is "é" in Latin-1 but is not valid UTF-8 when a quote follows it.
    if (r.target == "/latin1") return {200, "\"caf\xe9\""};
    return {200, "{\"uploaded\":true}"};
  }

  tessaline::testing::TempDir dir;
};

// Suites are named after the subsystem so `ctest -R backend` selects them.
using backend_form_upload = PostBackendFormDataTest;

TEST_F(backend_form_upload, SendsTheGoldenBodyWithBoundaryAndToken) {
  std::string path = make_file("take.wav", tessaline::testing::kGoldenFileBytes);
  // deleteAfterUpload is left out on purpose: the file must survive, and the second post below
  // reads it again.
  Json file{{"fieldName", "audio"},
            {"fileName", tessaline::testing::kGoldenFileName},
            {"mimeType", "audio/wav"},
            {"filePath", path}};
  ASSERT_EQ(post("/subtitles/jobs/j1/upload", {{"fields", tessaline::testing::golden_fields()}, {"file", file}}),
            Json({{"uploaded", true}}));
  // The server records a request before it answers, so the entry is there as soon as the post has
  // returned.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/subtitles/jobs/j1/upload");
  EXPECT_EQ(r.header("Authorization"), "Bearer tok");
  std::string boundary = boundary_of(r);
  ASSERT_FALSE(boundary.empty()) << r.header("Content-Type").value_or("(none)");
  EXPECT_EQ(r.body, tessaline::testing::golden_body(boundary));
  EXPECT_TRUE(fs::exists(path)) << "kept without deleteAfterUpload";

  // A fresh boundary for every form.
  ASSERT_EQ(post("/x", {{"fields", Json::object()}, {"file", file}}), Json({{"uploaded", true}}));
  EXPECT_NE(boundary_of(server.requests().back()), boundary);
}

// Records may also come as arrays with their values in field order: fields and file for the
// payload; field name, file name, type, path and removal flag for the file. A null or empty type
// both leave out the part's Content-Type line. A null token sends no Authorization header, but an
// empty one sends "Bearer " with nothing after it.
TEST_F(backend_form_upload, ArrayRecordsEmptyFieldsAndNoContentType) {
  // The cases share this file, so the null removal flag in the first one must count as false or
  // the later ones would find nothing to send.
  std::string path = make_file("a.bin", "xyz");
  struct Case {
    Json payload;
    Json token;
    std::string part_header;
    std::optional<std::string> authorization;
  } cases[] = {
      {Json::array({Json::object(), Json::array({"audio", "a.wav", nullptr, path, nullptr})}), nullptr,
       "Content-Disposition: form-data; name=\"audio\"; filename=\"a.wav\"\r\n\r\n", std::nullopt},
      {{{"fields", Json::object()}, {"file", file_part(path, "")}},
       "",
       "Content-Disposition: form-data; name=\"audio\"; filename=\"input_audio.wav\"\r\n\r\n",
       "Bearer "},
      {{{"fields", Json::object()}, {"file", file_part(path, nullptr)}},
       "t",
       "Content-Disposition: form-data; name=\"audio\"; filename=\"input_audio.wav\"\r\n\r\n",
       "Bearer t"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(post("/u", c.payload, c.token), Json({{"uploaded", true}})) << c.payload.dump();
    const auto r = server.requests().back();
    std::string b = boundary_of(r);
    EXPECT_EQ(r.body, "--" + b + "\r\n" + c.part_header + "xyz\r\n--" + b + "--\r\n") << c.payload.dump();
    // The trailing space of "Bearer " can be compared because the server strips leading spaces
    // alone.
    EXPECT_EQ(r.header("Authorization"), c.authorization);
  }
}

TEST_F(backend_form_upload, ReplyHandling) {
  std::string path = make_file("a.bin", "x");
  Json payload{{"fields", Json::object()}, {"file", file_part(path)}};
  EXPECT_EQ(post("/null", payload), nullptr);
  // The single bad byte E9 comes back as the three bytes EF BF BD.
  EXPECT_EQ(post("/latin1", payload), "caf\xef\xbf\xbd") << "invalid UTF-8 becomes U+FFFD";
  EXPECT_EQ(post("/fail", payload), err("Upload rejected"));
  // The reply does have an "error" entry, but it is a number, so the message falls back to the
  // status.
  EXPECT_EQ(post("/fail-plain", payload), err("Backend request failed with status 502"));
  Json empty = post("/empty", payload);
  // A search with rfind from position 0 can match at the start alone, so this tests the prefix and
  // leaves the parser's own wording open.
  EXPECT_EQ(empty["error"].get<std::string>().rfind("Failed to parse backend response JSON: ", 0), 0u) << empty;
}

// Once the payload is decoded, the file goes away whatever happens next, even when a bad type,
// path or name stops the command before it sends anything.
TEST_F(backend_form_upload, FileIsRemovedAfterEveryOutcomeWhenAsked) {
  struct Case {
    std::string name;
    std::string path;
    Json file_changes;
    // Empty stands for success; otherwise the error has to start with this text.
    std::string expected_prefix;
    bool sent;
  } cases[] = {
      {"success", "/ok", Json::object(), "", true},
      {"backend error", "/fail", Json::object(), "Upload rejected", true},
      {"empty reply", "/empty", Json::object(), "Failed to parse backend response JSON: ", true},
      {"invalid MIME type", "/ok", {{"mimeType", " "}}, "Invalid MIME type: ", false},
      {"MIME type with a line break", "/ok", {{"mimeType", "audio/wav\r\nX: 1"}}, "Invalid MIME type: ", false},
      {"path without slash", "ok", Json::object(), "Backend request path must begin with '/'", false},
      {"file name with a line break",
       "/ok",
       {{"fileName", "a\r\nContent-Type: text/html"}},
       "Invalid upload file name: control characters are not allowed",
       false},
      {"field name with a line break",
       "/ok",
       {{"fieldName", "a\nb"}},
       "Invalid form field name: control characters are not allowed",
       false},
  };
  for (const auto& c : cases) {
    // Written anew for each case, because the one before has removed it.
    std::string file_path = make_file("upload.wav", "RIFF");
    Json file = file_part(file_path, "audio/wav", true);
    // Overwrites single entries of a valid file record, so that each failing case has one cause.
    for (const auto& [k, v] : c.file_changes.items()) file[k] = v;
    // The server keeps its records across the cases, so the number sent is measured as a
    // difference.
    std::size_t before = server.requests().size();
    Json got = post(c.path, {{"fields", {{"manifest", "{}"}}}, {"file", file}});
    if (c.expected_prefix.empty()) {
      EXPECT_EQ(got, Json({{"uploaded", true}})) << c.name;
    } else {
      ASSERT_TRUE(got.contains("error")) << c.name << ": " << got;
      EXPECT_EQ(got["error"].get<std::string>().rfind(c.expected_prefix, 0), 0u) << c.name << ": " << got;
    }
    EXPECT_FALSE(fs::exists(file_path)) << c.name;
    EXPECT_EQ(server.requests().size(), before + (c.sent ? 1 : 0)) << c.name;
  }
}

// The removal is attempted even though the read failed. The caller gets the read error, and the
// failed removal shows up in the log on stderr.
TEST_F(backend_form_upload, MissingFileIsReportedAndItsRemovalLogged) {
  std::string path = (dir.path() / "gone.wav").string();
  ::testing::internal::CaptureStderr();
  Json got = post("/ok", {{"fields", Json::object()}, {"file", file_part(path, "audio/wav", true)}});
  // Ends the capture before the checks, so stderr is back to normal when they run.
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, err("Failed to read upload file from disk: No such file or directory"));
  EXPECT_EQ(log, "Failed to clean up temporary upload file " + path + ": No such file or directory\n");
  EXPECT_TRUE(server.requests().empty());
}

// Here decoding itself fails, so the removal flag has no effect even where a case sets it to true.
// This is the opposite of the later failures, which do remove the file.
TEST_F(backend_form_upload, PayloadDecodingErrorsSendAndRemoveNothing) {
  std::string path = make_file("keep.wav", "RIFF");
  const std::string prefix = "invalid args `payload` for command `post_backend_form_data`: ";
  struct Case {
    Json payload;
    std::string reason;
  } cases[] = {
      {Json::array({Json::object(), Json::array({"audio", "a.wav", nullptr, path})}),
       "invalid length 4, expected struct BackendFormFilePayload with 5 elements"},
      {Json::array({Json::object()}), "invalid length 1, expected struct BackendFormPayload with 2 elements"},
      {Json::array({Json::object(), file_part(path, "a/b", true), 3}),
       "invalid length 3, expected struct BackendFormPayload with 2 elements"},
      {{{"fields", {{"n", 5}}}, {"file", file_part(path, "a/b", true)}},
       "invalid type: integer `5`, expected a string"},
      {{{"fields", {{"n", nullptr}}}, {"file", file_part(path, "a/b", true)}}, "invalid type: null, expected a string"},
      {{{"fields", Json::array()}, {"file", file_part(path, "a/b", true)}}, "invalid type: sequence, expected a map"},
      {{{"fields", Json::object()}, {"file", "x"}},
       "invalid type: string \"x\", expected struct BackendFormFilePayload"},
      {{{"fields", Json::object()}}, "missing field `file`"},
      {{{"fields", Json::object()}, {"file", {{"fieldName", "audio"}, {"filePath", path}}}},
       "missing field `fileName`"},
      {{{"fields", Json::object()}, {"file", file_part(path, "a/b", "yes")}},
       "invalid type: string \"yes\", expected a boolean"},
      {"payload", "invalid type: string \"payload\", expected struct BackendFormPayload"},
  };
  for (const auto& c : cases) EXPECT_EQ(post("/ok", c.payload), err(prefix + c.reason)) << c.payload.dump();
  // Nothing in the loop writes the file again, so one check afterwards covers all the cases.
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
