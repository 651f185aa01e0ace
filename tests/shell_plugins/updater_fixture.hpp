#pragma once
// Test doubles made for real at test time: a CA and server certificate (openssl),
// minisign keys and signatures (minisign), an HTTPS feed on 127.0.0.1 and
// program folders packed with tar.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lib/json_read.hpp"
#include "shell_plugins/test_files.hpp"
#include "support/temp_dir.hpp"

namespace httplib {
class SSLServer;
}

namespace tessaline::testing {

// A CA and a certificate for 127.0.0.1 signed by it.
struct TestPki {
  explicit TestPki(const std::filesystem::path& dir);
  std::filesystem::path ca_cert, server_cert, server_key;
};

struct MinisignKey {
  explicit MinisignKey(const std::filesystem::path& dir);
  std::string public_key_setting() const;  // Base64 of the public-key file
  // Base64 of the .minisig text for `file`.
  std::string sign(const std::filesystem::path& file, bool legacy = false) const;
  std::filesystem::path public_key, secret_key;
};

class HttpsServer {
 public:
  HttpsServer(const TestPki& pki);
  ~HttpsServer();
  void put(const std::string& path, std::string body);
  std::string url(const std::string& path) const;

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::map<std::string, std::string> files_;
  std::mutex mutex_;
  int port_ = 0;
  std::thread thread_;
};

// A program folder: an executable that prints its version and a sidecar.
void make_program_dir(const std::filesystem::path& dir, const std::string& version);
// tar.gz of the folder's contents.
std::filesystem::path pack_dir(const std::filesystem::path& dir, const std::filesystem::path& out);

}  // namespace tessaline::testing
