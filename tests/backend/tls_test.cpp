/*
 * Checks that three commands which make HTTPS requests refuse a server whose certificate no
 * authority vouches for. The openssl tool makes a throwaway certificate, an in-process server
 * counts the requests it handles, and a probe with verification off first proves that the server
 * works. The commands then go through the dispatcher, and each must return an error that mentions
 * the certificate while the hit count stays where the probe left it.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/dispatch_sync.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
using tessaline::testing::call_json;

namespace {

// An HTTPS server on 127.0.0.1 whose certificate is signed by itself.
class SelfSignedServer {
 public:
  // Returns only once the server is running, so a test can connect at once. The key and
  // certificate are written into dir, and a failure at any step throws.
  explicit SelfSignedServer(const tessaline::testing::TempDir& dir) {
    std::string cert = (dir.path() / "cert.pem").string();
    std::string key = (dir.path() / "key.pem").string();
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    if (!server_->is_valid()) throw std::runtime_error("TLS server not valid");
    auto handler = [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content("{\"ok\":true}", "application/json");
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // Binding before the thread starts means the port is already known when url() is first called.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~SelfSignedServer() {
    // Stopping makes listen_after_bind return; without it the join would wait for ever.
    server_->stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // Atomic because the handler runs on the server's threads while the test reads the count.
  std::atomic<int> hits{0};

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST(backend_tls, SelfSignedServerIsRefusedByEveryCommand) {
  // Keeps a proxy set in the environment away from the loopback requests; the last argument
  // replaces an existing value.
  setenv("NO_PROXY", "127.0.0.1", 1);
  tessaline::testing::TempDir dir;
  SelfSignedServer server(dir);

  // The server itself answers a client that does not check certificates.
  httplib::SSLClient probe("127.0.0.1", server.port());
  probe.enable_server_certificate_verification(false);
  auto res = probe.Get("/probe");
  ASSERT_TRUE(res) << "TLS server does not answer";
  ASSERT_EQ(res->status, 200);
  int after_probe = server.hits;

  // The upload has to exist, so that the form command fails on the certificate and not on a
  // missing file.
  std::string upload = (dir.path() / "a.wav").string();
  std::ofstream(upload) << "RIFF";
  AppHandle app(nullptr);
  Dispatcher dispatcher(app);
  Json file{{"fieldName", "f"}, {"fileName", "a.wav"}, {"filePath", upload}};
  Json payload{{"fields", Json::object()}, {"file", file}};
  struct Case {
    std::string command;
    Json args;
    std::string prefix;
  } cases[] = {
      {"backend_json_request",
       {{"baseUrl", server.url()}, {"path", "/usage"}, {"method", "GET"}, {"authToken", "t"}},
       "Backend request failed: "},
      {"fetch_remote_file_bytes", {{"url", server.url() + "/voice.mp3"}}, "Remote file request failed: "},
      {"post_backend_form_data",
       {{"baseUrl", server.url()}, {"path", "/up"}, {"payload", payload}},
       "Backend request failed: "},
  };
  for (const auto& c : cases) {
    Json got = call_json(dispatcher, c.command, c.args);
    ASSERT_TRUE(got.contains("error")) << c.command << ": " << got;
    std::string message = got["error"];
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << message;
    EXPECT_NE(message.find("certificate"), std::string::npos) << message;
  }
  EXPECT_EQ(server.hits, after_probe) << "no request got through";
}

}  // namespace
