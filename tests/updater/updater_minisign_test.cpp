/*
 * Signs one payload and checks that the parsers and verify accept the result, then refuse it once
 * the data, the trusted comment or the key is changed. The folder, both keys and the payload are
 * made once for the suite. Tests take their own parsed copies through the helpers, so they can
 * alter them without disturbing one another.
 */
#include <gtest/gtest.h>

#include "shell_plugins/updater_fixture.hpp"
#include "updater/minisign.hpp"

namespace tessaline::updater {
namespace {
using namespace tessaline::testing;

class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    key_ = new MinisignKey(dir_->path() / "key");
    other_ = new MinisignKey(dir_->path() / "other");
    // The explicit length keeps the zero byte and what follows: 15 characters, the zero and 17
    // more make 33. Built from the bare literal, the string would end at the zero.
    write_text(dir_->path() / "payload.bin", std::string("update payload \0 with a zero byte", 33));
  }
  // Reverse order of creation: the keys were made under the folder, so it goes last.
  static void TearDownTestSuite() {
    delete other_;
    delete key_;
    delete dir_;
  }
  static PublicKey key_of(const MinisignKey& k) {
    auto key = parse_public_key(read_text(k.public_key));
    EXPECT_TRUE(key.ok()) << key.error();
    return *key;
  }
  static Signature signature_for(bool legacy) {
    // sign gives the signature text in Base64, which has to be decoded before parse_signature can
    // read its lines.
    auto text = decode_base64_text(key_->sign(dir_->path() / "payload.bin", legacy));
    EXPECT_TRUE(text.ok());
    auto sig = parse_signature(*text);
    EXPECT_TRUE(sig.ok()) << sig.error();
    return *sig;
  }
  static Bytes payload() { return read_bytes(dir_->path() / "payload.bin"); }
  static inline TempDir* dir_ = nullptr;
  static inline MinisignKey* key_ = nullptr;
  static inline MinisignKey* other_ = nullptr;
};

TEST_F(Minisign, VerifiesPrehashedAndLegacySignatures) {
  for (bool legacy : {false, true}) {
    auto sig = signature_for(legacy);
    EXPECT_EQ(sig.prehashed, !legacy);
    auto ok = verify(key_of(*key_), sig, payload());
    EXPECT_TRUE(ok.ok()) << (legacy ? "legacy: " : "prehashed: ") << ok.error();
  }
}

TEST_F(Minisign, AcceptsTheKeyLineWithoutItsComment) {
  auto text = read_text(key_->public_key);
  // Keeps what follows the first newline, which is the key line alone.
  auto line = text.substr(text.find('\n') + 1);
  auto key = parse_public_key(line);
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_TRUE(verify(*key, signature_for(false), payload()).ok());
}

TEST_F(Minisign, RefusesAlteredDataCommentOrKey) {
  for (bool legacy : {false, true}) {
    auto data = payload();
    data[3] ^= 0x01;
    auto altered = verify(key_of(*key_), signature_for(legacy), data);
    ASSERT_FALSE(altered.ok());
    EXPECT_EQ(altered.error(), "signature verification failed");

    auto sig = signature_for(legacy);
    // Minisign covers the trusted comment with a second signature, so the data still matches and
    // only that check fails.
    sig.trusted_comment += "x";
    auto comment = verify(key_of(*key_), sig, payload());
    ASSERT_FALSE(comment.ok());
    EXPECT_EQ(comment.error(), "signature verification failed: the trusted comment does not verify");

    auto other = verify(key_of(*other_), signature_for(legacy), payload());
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error(), "the signature was made with a different key than the updater's public key");

    // Same key id, other key material: the Ed25519 check itself must refuse it.
    auto forged = key_of(*other_);
    forged.key_id = key_of(*key_).key_id;
    EXPECT_FALSE(verify(forged, signature_for(legacy), payload()).ok());
  }
}

TEST_F(Minisign, RefusesMalformedFiles) {
  EXPECT_FALSE(parse_public_key("untrusted comment: x\nnot base64!\n").ok());
  EXPECT_FALSE(parse_public_key("").ok());
  EXPECT_FALSE(parse_signature("untrusted comment: x\n").ok());
  auto sig_text = *decode_base64_text(key_->sign(dir_->path() / "payload.bin"));
  // The search runs from the end because "untrusted comment:" contains the same words: from the
  // front, the cut would fall inside the first line.
  auto truncated = sig_text.substr(0, sig_text.rfind("trusted comment:"));
  EXPECT_FALSE(parse_signature(truncated).ok());
}

}  // namespace
}  // namespace tessaline::updater
