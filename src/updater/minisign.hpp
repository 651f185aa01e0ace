#pragma once
// minisign public keys and signatures (Ed25519), checked with libsodium.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signed message is BLAKE2b-512 of the file
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};  // over signature || trusted comment
};

// The text of a public-key file (comment line and key line), or the key line alone.
Result<PublicKey> parse_public_key(std::string_view text);
// The text of a .minisig file.
Result<Signature> parse_signature(std::string_view text);
// Base64 of the file text, as the updater's settings and the feed carry them.
Result<std::string> decode_base64_text(std::string_view base64);

// Succeeds only when both the file signature and the trusted comment verify.
Result<void> verify(const PublicKey& key, const Signature& sig, const Bytes& data);

}  // namespace tessaline::updater
