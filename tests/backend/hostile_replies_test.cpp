// What a hostile server or a planted file can hand the backend client:
// replies nested past the limit, with stray bytes, too large to hold; upload
// sources that are FIFOs or devices; peers that never send a byte. Each ends
// in an error reply and the process goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>

#include "backend/backend_error_message.hpp"
#include "backend/backend_fixture.hpp"
#include "backend/backend_json_request.hpp"
#include "backend/fetch_remote_file.hpp"
#include "lib/json_text.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
using namespace tessaline::backend;
using tessaline::testing::call_json;
using tessaline::testing::CannedReply;
using tessaline::testing::CapturedRequest;
using tessaline::testing::err;
using tessaline::testing::LoopbackBackendTest;
using tessaline::testing::LoopbackServer;
namespace fs = std::filesystem;

namespace {

// The depth counts the arrays inside one another: 2 gives "[[]]".
std::string nested_text(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A chunked reply carries no total length up front, so a client can find out that it is too large
// only by counting what arrives.
CannedReply chunked(int status, std::string body) {
  CannedReply reply{status, std::move(body)};
  reply.chunked = true;
  return reply;
}

// The mutex is needed because tests add routes while the server's handler looks them up. As the
// first base of the fixture, this table is destroyed after the server that uses it.
struct Routes {
  std::mutex mutex;
  std::map<std::string, CannedReply> routes;
};

class HostileRepliesTest : protected Routes, public LoopbackBackendTest {
 protected:
  HostileRepliesTest()
      : LoopbackBackendTest([this](const CapturedRequest& r, LoopbackServer& s) { return answer(r, s); }) {}

  void route(const std::string& target, CannedReply reply) {
    std::lock_guard lock(mutex);
    routes[target] = std::move(reply);
  }

  CannedReply answer(const CapturedRequest& r, LoopbackServer& s) {
    // Both special targets return before the lock is taken. A request held here with the mutex
    // locked would block every other lookup and route() itself.
    if (r.target == "/silent") {
      s.hold();  // accepts the request and never answers
      return {200, "{}"};
    }
    if (r.target == "/stall") return {200, "{\"partial\":", {}, true};
    std::lock_guard lock(mutex);
    auto it = routes.find(r.target);
    return it != routes.end() ? it->second : CannedReply{200, "{\"ok\":true}"};
  }

  Json get(const std::string& path) {
    return call_json(dispatcher, "backend_json_request",
                     {{"baseUrl", server.base_url()}, {"path", path}, {"method", "GET"}});
  }

  // Builds a form with one file and no fields. Only the file path and the target vary, so a test
  // can aim either at the reading of the file or at the reply.
  Json upload(const std::string& file_path, const std::string& path = "/upload") {
    Json file{{"fieldName", "audio"}, {"fileName", "a.wav"}, {"filePath", file_path}};
    return call_json(dispatcher, "post_backend_form_data",
                     {{"baseUrl", server.base_url()},
                      {"path", path},
                      {"payload", {{"fields", Json::object()}, {"file", std::move(file)}}}});
  }

  tessaline::testing::TempDir dir;
};

using backend_hostile_replies = HostileRepliesTest;

}  // namespace

// The limit is 512 levels: 512 is read, 513 is refused. Each body is fetched through both the JSON
// command and the form upload, which must treat it alike.
TEST_F(backend_hostile_replies, DeepAndStrayReplyTextsAreParseErrors) {
  const std::string too_deep = "Failed to parse backend response JSON: " + json_depth_message();
  struct Case {
    std::string name;
    std::string body;
    std::string error;  // empty: the value comes back; else a prefix
  };
  // The lengths 9 and 4 keep the NUL and the x after it. A reader that stopped at the NUL would
  // see a complete {"v":1} or 42 and accept it.
  const std::vector<Case> cases = {
      {"depth-511", nested_text(511), ""},
      {"depth-512", nested_text(512), ""},
      {"depth-513", nested_text(513), too_deep},
      {"depth-100k", nested_text(100000), too_deep},
      {"nul-then-garbage", std::string("{\"v\":1}\0x", 9), "Failed to parse backend response JSON: "},
      {"number-nul", std::string("42\0x", 4), "Failed to parse backend response JSON: "},
  };
  // The upload needs a readable regular file, or it would fail before reaching the server and its
  // reply.
  const std::string form_file = (dir.path() / "a.wav").string();
  std::ofstream(form_file) << "RIFF";
  for (const auto& c : cases) {
    route("/" + c.name, {200, c.body});
    for (const Json& reply : {get("/" + c.name), upload(form_file, "/" + c.name)}) {
      if (c.error.empty()) {
        EXPECT_EQ(reply, Json::parse(c.body)) << c.name;
        continue;
      }
      ASSERT_TRUE(reply.is_object() && reply.contains("error")) << c.name;
      const std::string message = reply["error"].get<std::string>();
      EXPECT_TRUE(message.starts_with(c.error)) << c.name << ": " << message;
    }
  }
  // An error body nested past the limit is no message: the status stands in.
  route("/deep-error", {400, "{\"error\":" + nested_text(100000) + "}"});
  // With an error status the unreadable body is not reported as a parse error, unlike the 200
  // replies above.
  EXPECT_EQ(get("/deep-error"), err("Backend request failed with status 400"));
}

// The size is judged before the status and the content, so the 500 reply gives the same message as
// the two with 200.
TEST_F(backend_hostile_replies, RepliesOverTheCapFailBeforeTheyAreParsed) {
  // One byte over the cap, the smallest size that must fail.
  const std::string over(kBackendReplyLimit + 1, '1');
  route("/announced", {200, over});
  route("/chunked", chunked(200, over));
  route("/error-body", chunked(500, over));
  for (const char* path : {"/announced", "/chunked", "/error-body"}) {
    EXPECT_EQ(get(path), err("Backend response too large")) << path;
  }
  const std::string form_file = (dir.path() / "a.wav").string();
  std::ofstream(form_file) << "RIFF";
  EXPECT_EQ(upload(form_file, "/chunked"), err("Backend response too large"));

  // A reply of exactly the cap is read.
  std::string at_cap(kBackendReplyLimit, 'a');  // one JSON string
  // The quotes replace the first and last letter, so the text stays at exactly the cap and the
  // parsed string is two bytes shorter.
  at_cap.front() = at_cap.back() = '"';
  route("/at-cap", chunked(200, std::move(at_cap)));
  auto value = backend_json_request({server.base_url(), "/at-cap", "GET", std::nullopt, std::nullopt, 30});
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(value->get_ref<const std::string&>().size(), kBackendReplyLimit - 2);
}

// With a cap of 10, ten bytes pass and eleven fail. The plain reply can be refused by its
// announced length, the chunked one only by the bytes received.
TEST_F(backend_hostile_replies, TheClientCapCountsAnnouncedAndReceivedBytes) {
  route("/ten", {200, std::string(10, 'x')});
  route("/eleven", {200, std::string(11, 'x')});
  route("/eleven-chunked", chunked(200, std::string(11, 'x')));
  struct Case {
    std::string path;
    bool too_large;
  };
  for (const auto& c : std::vector<Case>{{"/ten", false}, {"/eleven", true}, {"/eleven-chunked", true}}) {
    auto client = HttpClient::create();
    ASSERT_TRUE(client.ok());
    HttpRequest request;
    request.method = "GET";
    request.url = server.base_url() + c.path;
    request.max_body_bytes = 10;
    auto response = client->send(request);
    if (!c.too_large) {
      ASSERT_TRUE(response.ok()) << c.path;
      EXPECT_EQ(response->body, std::string(10, 'x'));
      continue;
    }
    ASSERT_FALSE(response.ok()) << c.path;
    EXPECT_TRUE(response.error().body_too_large) << c.path;
    // The flag on the transfer error is what leads to the message that the commands give in the
    // test above.
    EXPECT_EQ(backend_transfer_error(response.error()), "Backend response too large");
  }
}

// Opening the FIFO would wait for a writer and reading /dev/zero would never end, so the kind of
// file has to be settled before its content is read. The folder gets the system's own text for
// EISDIR.
TEST_F(backend_hostile_replies, UploadSourcesMustBeRegularFilesAndNeverBlock) {
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  struct Case {
    std::string path;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {fifo.string(), "Failed to read upload file from disk: not a regular file"},
           {"/dev/zero", "Failed to read upload file from disk: not a regular file"},
           {(dir.path() / "folder").string(), "Failed to read upload file from disk: Is a directory"},
       }) {
    EXPECT_EQ(upload(c.path), err(c.error)) << c.path;
  }
  // The source is refused before the request starts, so the server sees no half-sent form.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(backend_hostile_replies, RemoteFilesFailWhenNoByteMovesForTheStallLimit) {
  // The command's own request: a stall limit of one byte a second over 60 s,
  // and no limit on the whole transfer.
  HttpRequest request = remote_file_request(server.base_url() + "/silent");
  // The checks below look inside the optional, so the test stops here if it is empty.
  ASSERT_TRUE(request.stall_limit.has_value());
  EXPECT_EQ(request.stall_limit->bytes_per_second, 1);
  EXPECT_EQ(request.stall_limit->period, std::chrono::seconds(60));
  EXPECT_FALSE(request.timeout.has_value());

  // The same limit over one second, against a peer that never answers and
  // one that stops in the middle of the body.
  request.stall_limit->period = std::chrono::seconds(1);
  for (const char* path : {"/silent", "/stall"}) {
    request.url = server.base_url() + path;
    auto client = HttpClient::create();
    ASSERT_TRUE(client.ok());
    const auto started = std::chrono::steady_clock::now();
    auto response = client->send(request);
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(response.ok()) << path;
    // Far more than the one-second period, to allow for a slow machine, yet below the command's
    // own 60 seconds, so a client that ignored the shortened period would be noticed.
    EXPECT_LT(waited, std::chrono::seconds(30)) << path;
    // "/silent" never sends a head, so the failure belongs to the send stage. "/stall" has
    // delivered its head and part of the body, so it belongs to reading.
    EXPECT_EQ(response.error().stage, std::string(path) == "/silent" ? HttpStage::Send : HttpStage::Read) << path;
  }
  // The handler for "/silent" is still waiting in hold(), although its client gave up long ago;
  // this lets it return.
  server.release();
}
