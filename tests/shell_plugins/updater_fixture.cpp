/*
 * Builds what an update test needs with real tools: certificates, signing keys, a local HTTPS
 * server and packed program folders. The certificates must exist before the server is built, and
 * the server must be up before url() can name its port. Tool failures surface as exceptions from
 * run_or_throw, so a missing openssl, minisign or tar stops the test at once.
 */
#include "shell_plugins/updater_fixture.hpp"

#include <httplib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "lib/base64.hpp"

namespace tessaline::testing {
namespace fs = std::filesystem;

TestPki::TestPki(const fs::path& dir)
    : ca_cert(dir / "ca.pem"), server_cert(dir / "server.pem"), server_key(dir / "server.key") {
  fs::create_directories(dir);
  auto q = [&](const fs::path& p) { return shell_quote(p.string()); };
  auto ca_key = dir / "ca.key", csr = dir / "server.csr", ext = dir / "ext.cnf";
  // Clients check an IP address against subjectAltName, so the common name alone would not do for
  // 127.0.0.1.
  write_text(ext, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  // The order matters: the CA signs the server's request, so both must exist before the last
  // command. `-nodes` leaves the keys unencrypted, so openssl asks for no passphrase.
  run_or_throw("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=tessaline-test-ca -keyout " + q(ca_key) +
               " -out " + q(ca_cert));
  run_or_throw("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + q(server_key) + " -out " + q(csr));
  run_or_throw("openssl x509 -req -days 2 -in " + q(csr) + " -CA " + q(ca_cert) + " -CAkey " + q(ca_key) +
               " -CAcreateserial -extfile " + q(ext) + " -out " + q(server_cert));
}

MinisignKey::MinisignKey(const fs::path& dir) : public_key(dir / "minisign.pub"), secret_key(dir / "minisign.key") {
  fs::create_directories(dir);
  // `-W` makes a key without a password, so neither this command nor a later signing waits for
  // input.
  run_or_throw("minisign -G -W -p " + shell_quote(public_key.string()) + " -s " + shell_quote(secret_key.string()));
}

std::string MinisignKey::public_key_setting() const { return base64_encode(read_bytes(public_key)); }

std::string MinisignKey::sign(const fs::path& file, bool legacy) const {
  // The signature lands beside the signed file, so for a folder that gets packed or compared, sign
  // outside it.
  auto sig = file.string() + ".minisig";
  run_or_throw("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + shell_quote(secret_key.string()) + " -x " +
               shell_quote(sig) + " -m " + shell_quote(file.string()));
  return base64_encode(read_bytes(sig));
}

HttpsServer::HttpsServer(const TestPki& pki)
    : server_(std::make_unique<httplib::SSLServer>(pki.server_cert.c_str(), pki.server_key.c_str())) {
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    // Handlers run on the server's threads while the test may call `put`, so both take the lock
    // around `files_`.
    std::lock_guard lock(mutex_);
    auto it = files_.find(req.path);
    if (it == files_.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second, "application/octet-stream");
  });
  // The system picks a free port, so parallel runs do not collide. Binding happens here, not in
  // the thread, so that `port_` is set before anyone calls url().
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind the test server");
  // The constructor then waits until the server reports that it runs, so a request made right
  // after construction finds it listening.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

HttpsServer::~HttpsServer() {
  // The thread sits in listen_after_bind until stop() ends it; joining first would never return.
  server_->stop();
  thread_.join();
}

void HttpsServer::put(const std::string& path, std::string body) {
  std::lock_guard lock(mutex_);
  files_[path] = std::move(body);
}

std::string HttpsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void make_program_dir(const fs::path& dir, const std::string& version) {
  write_text(dir / "tessaline", "#!/bin/sh\necho " + version + "\n");
  // A newly written file has no execute bit; this sets mode 755.
  fs::permissions(dir / "tessaline", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
  write_text(dir / "ffmpeg", "ffmpeg " + version + "\n");
  write_text(dir / "share" / "notes.txt", "release " + version + "\n");
}

fs::path pack_dir(const fs::path& dir, const fs::path& out) {
  // `-C` with "." stores paths relative to the folder, so unpacking gives its contents without an
  // outer folder.
  run_or_throw("tar -C " + shell_quote(dir.string()) + " -czf " + shell_quote(out.string()) + " .");
  return out;
}

}  // namespace tessaline::testing
