/*
 * Runs the backend_json_request command through the dispatcher against a loopback server and
 * checks both ends: the JSON the caller gets and the request the server captured. Tests go through
 * request(), which fills in the base URL and method when the arguments leave them out, then look
 * at last() or at the list of captured requests. A target with no reply of its own is answered
 * with {"ok":true}, so that value stands for plain success. Captured requests add up within a
 * test, so a check that nothing was sent needs either an empty list or a count taken beforehand.
 */
#include <gtest/gtest.h>

#include <optional>

#include "backend/backend_fixture.hpp"

using namespace tessaline;
using tessaline::testing::call_json;
using tessaline::testing::CannedReply;
using tessaline::testing::CapturedRequest;
using tessaline::testing::err;
using tessaline::testing::LoopbackServer;

namespace {

// The shape is tested from left to right, so a reply that is a number, an array or an object
// without a string error gives false before the text is read.
bool error_starts_with(const Json& reply, const std::string& prefix) {
  return reply.is_object() && reply.contains("error") && reply["error"].is_string() &&
         reply["error"].get<std::string>().rfind(prefix, 0) == 0;
}

class BackendJsonRequestTest : public tessaline::testing::RoutedBackendTest {
 protected:
  // Only a key that is absent gets a default. An explicit null stays in the arguments, which the
  // null baseUrl case in ArgumentErrorsComeBeforeAnyTraffic depends on.
  Json request(Json args) {
    if (!args.contains("baseUrl")) args["baseUrl"] = server.base_url();
    if (!args.contains("method")) args["method"] = "GET";
    return call_json(dispatcher, "backend_json_request", args);
  }

  // Throws on an empty list because back() on an empty vector is undefined; GoogleTest reports the
  // exception as a failure of the test that called it.
  CapturedRequest last() {
    auto all = server.requests();
    if (all.empty()) throw std::runtime_error("no request reached the server");
    return all.back();
  }

  std::optional<CannedReply> special(const CapturedRequest& r, LoopbackServer& s) override {
    // Three seconds is well past the one-second limit that TimeLimits sets for this target, so the
    // client gives up before a head is sent.
    if (r.target == "/slow") {
      s.sleep_for(std::chrono::seconds(3));
      return CannedReply{200, "{}"};
    }
    // The flag after the empty header list leaves the body unfinished, so the client has the
    // status but waits for the rest.
    if (r.target == "/stall") return CannedReply{200, "{\"partial\":", {}, true};
    return std::nullopt;
  }
};

// Suites are named after the subsystem so `ctest -R backend` selects them.
using backend_json_request = BackendJsonRequestTest;

// Every trailing slash of the base is dropped, while the path is sent exactly as given. "/api//"
// with "/v1/jobs" becomes "/api/v1/jobs", but "/" with "//usage" keeps both slashes of the path,
// and %20 and the query are not encoded again.
TEST_F(backend_json_request, AddressIsBaseWithoutTrailingSlashesThenPath) {
  struct Case {
    std::string base_suffix;
    std::string path;
    std::string target;
  } cases[] = {
      {"", "/usage", "/usage"},
      {"/", "/usage", "/usage"},
      {"///", "/usage", "/usage"},
      {"/api//", "/v1/jobs", "/api/v1/jobs"},
      {"/api", "/jobs/a%20b?x=1", "/api/jobs/a%20b?x=1"},
      {"/", "//usage", "//usage"},
  };
  for (const auto& c : cases) {
    Json reply = request({{"baseUrl", server.base_url() + c.base_suffix}, {"path", c.path}});
    EXPECT_EQ(reply, Json({{"ok", true}})) << c.base_suffix << " + " << c.path;
    EXPECT_EQ(last().target, c.target) << c.base_suffix << " + " << c.path;
  }
}

TEST_F(backend_json_request, PathWithoutLeadingSlashIsRefusedBeforeAnyTraffic) {
  // Glued as it stands, "@host/x" would make the base's host the user part of
  // another address, and the token would go there.
  for (std::string path :
       std::vector<std::string>{"usage", "", "@127.0.0.1:" + std::to_string(server.port()) + "/x", ".evil.example/x"}) {
    EXPECT_EQ(request({{"baseUrl", server.base_url()}, {"path", path}, {"authToken", "secret"}}),
              err("Backend request path must begin with '/'"))
        << path;
  }
  EXPECT_TRUE(server.requests().empty());
}

// The method is upper-cased before it is checked, so "patch" is refused under the name PATCH. The
// last refused case shows that letters outside ASCII are upper-cased too.
TEST_F(backend_json_request, MethodsAreUpperCasedAndLimitedToFour) {
  struct Case {
    std::string method;
    std::string sent;
  } accepted[] = {{"get", "GET"},   {"Get", "GET"}, {"GET", "GET"},
                  {"post", "POST"}, {"Put", "PUT"}, {"delete", "DELETE"}};
  for (const auto& c : accepted) {
    // Stops the test on failure, since last() would otherwise return the request of an earlier
    // case.
    ASSERT_EQ(request({{"path", "/m"}, {"method", c.method}}), Json({{"ok", true}})) << c.method;
    EXPECT_EQ(last().method, c.sent);
  }
  // The accepted calls above have already been captured, so the refused ones are measured against
  // this count instead of zero.
  std::size_t before = server.requests().size();
  struct Refused {
    std::string method;
    std::string message;
  } refused[] = {{"HEAD", "Unsupported HTTP method: HEAD"},
                 {"patch", "Unsupported HTTP method: PATCH"},
                 {"", "Unsupported HTTP method: "},
                 {"options", "Unsupported HTTP method: OPTIONS"},
                 {"gét", "Unsupported HTTP method: GÉT"}};
  for (const auto& c : refused) {
    EXPECT_EQ(request({{"path", "/m"}, {"method", c.method}}), err(c.message)) << c.method;
  }
  EXPECT_EQ(server.requests().size(), before) << "nothing is sent for a refused method";
}

// A null body or token counts as absent: no bytes and no header. An empty token is still a token
// and gives "Bearer " with nothing after it. Any other body is sent as compact JSON, so the string
// x travels as three bytes with its quotes, and 42 as two digits.
TEST_F(backend_json_request, BodyAndTokenHeaders) {
  struct Case {
    std::string name;
    Json extra;  // body / authToken keys, or none
    std::string method;
    std::string body;
    // For both header fields nullopt means that the header must be missing, which is different
    // from present but empty.
    std::optional<std::string> content_type;
    std::optional<std::string> authorization;
  } cases[] = {
      {"no body, no token", Json::object(), "POST", "", std::nullopt, std::nullopt},
      {"null body, null token", {{"body", nullptr}, {"authToken", nullptr}}, "POST", "", std::nullopt, std::nullopt},
      {"null body on GET", {{"body", nullptr}}, "GET", "", std::nullopt, std::nullopt},
      {"empty object", {{"body", Json::object()}}, "POST", "{}", "application/json", std::nullopt},
      {"compact JSON",
       {{"body", {{"a", {1, "é"}}, {"b", nullptr}}}},
       "PUT",
       "{\"a\":[1,\"é\"],\"b\":null}",
       "application/json",
       std::nullopt},
      {"scalar body on DELETE", {{"body", 42}}, "DELETE", "42", "application/json", std::nullopt},
      {"empty token", {{"authToken", ""}}, "GET", "", std::nullopt, "Bearer "},
      {"token", {{"authToken", "abc.def"}, {"body", "x"}}, "POST", "\"x\"", "application/json", "Bearer abc.def"},
  };
  for (const auto& c : cases) {
    Json args = c.extra;
    args["path"] = "/h";
    args["method"] = c.method;
    ASSERT_EQ(request(args), Json({{"ok", true}})) << c.name;
    CapturedRequest r = last();
    EXPECT_EQ(r.method, c.method) << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
    EXPECT_EQ(r.header("Content-Type"), c.content_type) << c.name;
    EXPECT_EQ(r.header("Authorization"), c.authorization) << c.name;
    EXPECT_LE(r.header_count("Authorization"), 1u) << c.name;
    // An Expect header would ask the server to agree before the body is sent; these requests must
    // go out without that extra step.
    EXPECT_EQ(r.header("Expect"), std::nullopt) << c.name;
  }
}

// A 2xx reply must be one JSON value with at most whitespace around it, so an empty 204 is a parse
// error. Other statuses pass on the error member if it is a string, even an empty one. If it is
// missing or not a string, or the body is not a JSON object, the message is built from the status.
// A 302 is handled as such an error.
TEST_F(backend_json_request, RepliesAndErrorBodies) {
  struct Case {
    int status;
    std::string body;
    Json expected;  // the reply, or {"error": prefix} checked as a prefix
    bool prefix = false;
  } cases[] = {
      {200, "42", 42},
      {201, " {\"jobId\":\"j1\",\"existing\":false}\n", {{"jobId", "j1"}, {"existing", false}}},
      {200, "null", nullptr},
      {200, "[1,\"a\"]", {1, "a"}},
      {204, "", err("Failed to parse backend response JSON: "), true},
      {200, "", err("Failed to parse backend response JSON: "), true},
      {200, "{} trailing", err("Failed to parse backend response JSON: "), true},
      {400, "{\"error\":\"Insufficient credits\"}", err("Insufficient credits")},
      {400, "{\"error\":{\"code\":1}}", err("Backend request failed with status 400")},
      {400, "{\"message\":\"nope\"}", err("Backend request failed with status 400")},
      {400, "<html><body>Bad</body></html>", err("Backend request failed with status 400")},
      {404, "[\"error\"]", err("Backend request failed with status 404")},
      {500, "{\"error\":\"\"}", err("")},
      {503, "", err("Backend request failed with status 503")},
      {302, "{\"error\":\"moved\"}", err("moved")},
  };
  int i = 0;
  for (const auto& c : cases) {
    // Each case has its own target, so no reply registered earlier can answer for it.
    std::string target = "/reply/" + std::to_string(i++);
    CannedReply reply{c.status, c.body};
    if (c.status == 302) reply.headers.push_back({"Location", "/elsewhere"});
    route(target, reply);
    Json got = request({{"path", target}});
    if (c.prefix) {
      EXPECT_TRUE(error_starts_with(got, c.expected["error"])) << c.status << " " << c.body << " -> " << got.dump();
      EXPECT_GT(got["error"].get<std::string>().size(), c.expected["error"].get<std::string>().size())
          << "the reader's message follows";
    } else {
      EXPECT_EQ(got, c.expected) << c.status << " " << c.body;
    }
  }
  // The redirect case is last in the table. Had the client followed it, the last target would be
  // "/elsewhere" instead of "/reply/14".
  EXPECT_EQ(last().target, "/reply/" + std::to_string(i - 1)) << "redirects are not followed";
}

// The prefix tells how far the call got: "Backend request failed" while no head has arrived,
// "Failed to read backend response" once it has.
TEST_F(backend_json_request, TimeLimits) {
  // A server that answers nothing within the limit.
  Json slow = request({{"path", "/slow"}, {"timeoutSeconds", 1}});
  EXPECT_TRUE(error_starts_with(slow, "Backend request failed: ")) << slow.dump();
  // The head arrives, the body never completes.
  Json stalled = request({{"path", "/stall"}, {"timeoutSeconds", 1}});
  EXPECT_TRUE(error_starts_with(stalled, "Failed to read backend response: ")) << stalled.dump();

  // Zero is a limit that has already run out: nothing is sent.
  std::size_t before = server.requests().size();
  Json zero = request({{"path", "/h"}, {"timeoutSeconds", 0}});
  EXPECT_TRUE(error_starts_with(zero, "Backend request failed: ")) << zero.dump();
  EXPECT_EQ(server.requests().size(), before);

  // Absent and null both mean the default limit.
  EXPECT_EQ(request({{"path", "/h"}}), Json({{"ok", true}}));
  EXPECT_EQ(request({{"path", "/h"}, {"timeoutSeconds", nullptr}}), Json({{"ok", true}}));
  EXPECT_EQ(request({{"path", "/h"}, {"timeoutSeconds", 5}}), Json({{"ok", true}}));
  // The largest u64 must work as a very long limit. Turning it into milliseconds by a plain 64-bit
  // multiplication would wrap around, and the call could then time out at once.
  EXPECT_EQ(request({{"path", "/h"}, {"timeoutSeconds", UINT64_MAX}}), Json({{"ok", true}}));
}

// request() supplies the base URL and method, so each case has a single bad or missing argument.
// The error names that argument and the command, and says what type was found where one was.
TEST_F(backend_json_request, ArgumentErrorsComeBeforeAnyTraffic) {
  const std::string prefix = "invalid args `timeoutSeconds` for command `backend_json_request`: ";
  struct Case {
    Json args;
    Json expected;
  } cases[] = {
      {{{"path", "/h"}, {"timeoutSeconds", 1.5}}, err(prefix + "invalid type: floating point `1.5`, expected u64")},
      {{{"path", "/h"}, {"timeoutSeconds", -1}}, err(prefix + "invalid value: integer `-1`, expected u64")},
      {{{"path", "/h"}, {"timeoutSeconds", "5"}}, err(prefix + "invalid type: string \"5\", expected u64")},
      {{{"path", "/h"}, {"method", "GET"}, {"baseUrl", nullptr}},
       err("invalid args `baseUrl` for command `backend_json_request`: invalid type: null, expected a string")},
      {{{"method", "GET"}},
       err("invalid args `path` for command `backend_json_request`: command backend_json_request missing required key "
           "path")},
      {{{"path", "/h"}, {"authToken", 7}},
       err("invalid args `authToken` for command `backend_json_request`: invalid type: integer `7`, expected a "
           "string")},
  };
  for (const auto& c : cases) EXPECT_EQ(request(c.args), c.expected) << c.args.dump();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(backend_json_request, SendFailuresNameTheCauseButNeverTheToken) {
  // The line break would end the Authorization header early and turn the rest into a header of its
  // own, so the value has to be refused, not sent.
  const std::string token = "tok\r\nX-Injected: 1";
  struct Case {
    std::string base;
    std::string path;
    std::string token;
  } cases[] = {
      {server.base_url(), "/h", token},              // a header value with a line break
      {"http://127.0.0.1:1", "/h", "secret-token"},  // nothing listens there
      {"not an address", "/h", "secret-token"},      // does not parse
      {"file:///etc", "/passwd", "secret-token"},    // only http and https are spoken
  };
  for (const auto& c : cases) {
    Json got = request({{"baseUrl", c.base}, {"path", c.path}, {"authToken", c.token}});
    // The message is read out below only once the reply is known to be an object with a string
    // error.
    ASSERT_TRUE(error_starts_with(got, "Backend request failed: ")) << c.base << " -> " << got.dump();
    std::string message = got["error"];
    EXPECT_GT(message.size(), std::string("Backend request failed: ").size()) << c.base;
    // Looks for a fragment, not the whole token, so that a message quoting just a part is caught
    // as well. "tok" occurs in both tokens used here.
    EXPECT_EQ(message.find("tok"), std::string::npos) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
  }
  // The first case is aimed at this running server, so an empty list shows that the bad header
  // value stopped the call before anything was sent.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
