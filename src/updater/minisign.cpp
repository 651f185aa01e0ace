/*
 * Parses minisign key and signature texts and checks data against them with libsodium. The parsers
 * split the text into trimmed lines and decode a fixed layout: two algorithm bytes, eight key id
 * bytes, then the key or signature. They check form only; nothing they return is authenticated
 * until verify succeeds.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace tessaline::updater {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  return s;
}

// Blank lines are dropped, so "a\r\n\nb\n" gives "a" and "b" and line counts don't depend on line
// endings. The views point into text, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto nl = text.find('\n', start);
    auto line = trim(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (!line.empty()) out.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

bool ensure_sodium() {
  // sodium_init returns 1 when already initialised and -1 on failure. The static keeps the first
  // result, a failure included.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

Result<std::vector<std::uint8_t>> decode(std::string_view b64, const std::string& what) {
  if (!ensure_sodium()) return fail("failed to initialise the signature library");
  // Base64 text is longer than what it encodes, so its own length is room enough; len gives the
  // real size afterwards.
  std::vector<std::uint8_t> out(b64.size());
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character without an error, so end
  // must also be compared with the end of the input.
  if (sodium_base642bin(out.data(), out.size(), b64.data(), b64.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != b64.data() + b64.size())
    return fail(what + ": invalid base64");
  out.resize(len);
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

Result<std::string> decode_base64_text(std::string_view base64) {
  TL_TRY(auto bytes, decode(trim(base64), "invalid encoding"));
  return std::string(bytes.begin(), bytes.end());
}

Result<PublicKey> parse_public_key(std::string_view text) {
  auto lines = lines_of(text);
  if (!lines.empty() && lines.front().starts_with(kUntrusted)) lines.erase(lines.begin());
  if (lines.size() != 1) return fail("invalid minisign public key");
  TL_TRY(auto raw, decode(lines[0], "invalid minisign public key"));
  if (raw.size() != 2 + 8 + 32 || raw[0] != 'E' || raw[1] != 'd')
    return fail("invalid minisign public key: unsupported key format");
  PublicKey key;
  std::copy_n(raw.begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw.begin() + 10, 32, key.key.begin());
  return key;
}

Result<Signature> parse_signature(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return fail("invalid minisign signature");
  TL_TRY(auto raw, decode(lines[1], "invalid minisign signature"));
  if (raw.size() != 2 + 8 + 64 || raw[0] != 'E' || (raw[1] != 'd' && raw[1] != 'D'))
    return fail("invalid minisign signature: unsupported signature algorithm");
  TL_TRY(auto global, decode(lines[3], "invalid minisign signature"));
  if (global.size() != 64) return fail("invalid minisign signature: bad trusted comment signature");
  Signature sig;
  // "Ed" signs the data itself and "ED" its hash; the case of the second letter decides which
  // message verify rebuilds.
  sig.prehashed = raw[1] == 'D';
  std::copy_n(raw.begin() + 2, 8, sig.key_id.begin());
  std::copy_n(raw.begin() + 10, 64, sig.signature.begin());
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::copy_n(global.begin(), 64, sig.global_signature.begin());
  return sig;
}

Result<void> verify(const PublicKey& key, const Signature& sig, const Bytes& data) {
  if (!ensure_sodium()) return fail("failed to initialise the signature library");
  // A wrong key would fail the signature check as well; comparing ids first gives a clearer error.
  if (sig.key_id != key.key_id)
    return fail("the signature was made with a different key than the updater's public key");
  int rc;
  if (sig.prehashed) {
    // The full 64 bytes are needed: BLAKE2b mixes the output length into the hash, so a shorter
    // digest is not a prefix of this one.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    rc = crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    rc = crypto_sign_verify_detached(sig.signature.data(), data.data(), data.size(), key.key.data());
  }
  if (rc != 0) return fail("signature verification failed");
  // The signature bytes come first, then the comment. This ties the comment to this signature, so
  // one copied from another release fails.
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    return fail("signature verification failed: the trusted comment does not verify");
  return {};
}

}  // namespace tessaline::updater
