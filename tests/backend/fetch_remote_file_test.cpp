/*
 * Checks the fetch_remote_file_bytes command against a loopback server with a fixed set of
 * targets. The command takes only a URL and replies with the body as a JSON array of byte values,
 * or with an error whose prefix shows whether the failure came before or during the body. fetch()
 * sends the command, answer() picks the canned reply by target, and the captured requests show
 * what went over the wire.
 */
#include <gtest/gtest.h>

#include "backend/backend_fixture.hpp"

using namespace tessaline;
using tessaline::testing::call_json;
using tessaline::testing::CannedReply;
using tessaline::testing::CapturedRequest;
using tessaline::testing::err;
using tessaline::testing::LoopbackBackendTest;
using tessaline::testing::LoopbackServer;

namespace {

class FetchRemoteFileTest : public LoopbackBackendTest {
 protected:
  FetchRemoteFileTest() : LoopbackBackendTest(answer) {}
  Json fetch(const std::string& url) { return call_json(dispatcher, "fetch_remote_file_bytes", {{"url", url}}); }

  static CannedReply answer(const CapturedRequest& r, LoopbackServer&) {
    // The length is given because the text contains a NUL; without it the string would stop after
    // "ID3".
    if (r.target == "/voice.mp3") return {200, std::string("ID3\x00\x7f\x80\xff", 7)};
    if (r.target == "/empty") return {200, ""};
    if (r.target == "/moved") return {302, "", {{"Location", "/voice.mp3"}}};
    if (r.target == "/to-file") return {302, "", {{"Location", "file:///etc/passwd"}}};
    if (r.target == "/broken") return {200, "abc", {}, false, true};
    if (r.target == "/error") return {500, "{\"error\":\"hidden\"}"};
    return {404, "not here"};
  }
};

// Suites are named after the subsystem so `ctest -R backend` selects them.
using backend_fetch_remote_file = FetchRemoteFileTest;

// The scheme is matched as written: upper case, a leading space or a single slash after the colon
// is enough for a refusal.
TEST_F(backend_fetch_remote_file, OnlyHttpAndHttpsAddressesAreFetched) {
  for (std::string url : std::vector<std::string>{"HTTP://127.0.0.1/x", "Https://127.0.0.1/x", "ftp://127.0.0.1/x",
                                                  "file:///etc/passwd", " http://127.0.0.1/x", "", "http:/x"}) {
    EXPECT_EQ(fetch(url), err("Only http(s) URLs are supported")) << url;
  }
  EXPECT_TRUE(server.requests().empty());
}

// Bytes come back as numbers from 0 to 255, so 0x80 must read 128 and not -128. A redirect is
// followed, and an error status hides the body the server sent with it.
TEST_F(backend_fetch_remote_file, RepliesWithTheBodyBytesOrTheStatus) {
  struct Case {
    std::string target;
    Json expected;
  } cases[] = {
      {"/voice.mp3", {73, 68, 51, 0, 127, 128, 255}},
      {"/empty", Json::array()},
      {"/moved", {73, 68, 51, 0, 127, 128, 255}},
      {"/missing", err("Remote file request failed with status 404")},
      {"/error", err("Remote file request failed with status 500")},
  };
  for (const auto& c : cases) EXPECT_EQ(fetch(server.base_url() + c.target), c.expected) << c.target;
  // This list also holds the second request that "/moved" leads to.
  for (const auto& r : server.requests()) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("Authorization"), std::nullopt);
  }
}

TEST_F(backend_fetch_remote_file, FailuresBeforeAndAfterTheHead) {
  struct Case {
    std::string url;
    std::string prefix;
  } cases[] = {
      {"http://127.0.0.1:1/x", "Remote file request failed: "},
      {"http://", "Remote file request failed: "},
      {server.base_url() + "/to-file", "Remote file request failed: "},
      {server.base_url() + "/broken", "Failed reading remote file bytes: "},
  };
  for (const auto& c : cases) {
    Json got = fetch(c.url);
    ASSERT_TRUE(got.contains("error")) << c.url;
    std::string message = got["error"];
    EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << c.url << " -> " << message;
    EXPECT_GT(message.size(), c.prefix.size()) << "the cause follows";
  }
}

}  // namespace
