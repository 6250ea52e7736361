/*
 * Tests the password cipher. EncryptPassword turns text into upper-case hex through DES in ECB
 * mode, and DecryptPassword reverses it. Both fall back to the program's own key when none is
 * passed. Bad input is reported with CipherError messages that the tests check word for word.
 */
#include "core/base/password_cipher.h"

#include <gtest/gtest.h>

namespace miravon {
namespace {

TEST(PasswordCipher, KnownVectors) {
  // The textbook DES vector, with a full 8-byte key.
  EXPECT_EQ(DecryptPassword("85278D7EC514744A", std::string("\x13\x34\x57\x79\x9B\xBC\xDF\xF1", 8)),
            "\x01\x23\x45\x67\x89\xAB\xCD\xEF");
  EXPECT_EQ(EncryptPassword("\x01\x23\x45\x67\x89\xAB\xCD\xEF",
                            std::string("\x13\x34\x57\x79\x9B\xBC\xDF\xF1", 8)),
            "85278D7EC514744A");
  // Under the program's key "Qxv" (cross-checked with OpenSSL's DES-ECB).
  struct Case {
    const char* plain;
    const char* hex;
  };
  // Plain text is padded to whole 8-byte blocks, so nine bytes give 16 bytes, or 32 hex digits,
  // and the empty string stays empty.
  const Case cases[] = {
      {"password", "49A23D4E07C9A78B"},                   // exactly one block
      {"123456789", "734C76B7B4F391C8F395F78B3195FC9D"},  // nine bytes: two blocks
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncryptPassword(c.plain), c.hex) << c.plain;
    EXPECT_EQ(DecryptPassword(c.hex), c.plain) << c.hex;
  }
}

TEST(PasswordCipher, DecryptAcceptsLowerCaseAndIgnoresOddTails) {
  EXPECT_EQ(DecryptPassword("4912c2a378a4b328"), "password");
  // A lone trailing hex digit is ignored, and so is a partial last block of fewer than 16 digits.
  EXPECT_EQ(DecryptPassword("49CC71DFDDEF6EEBB"), "password");     // odd last character
  EXPECT_EQ(DecryptPassword("49B010A566C097F0A65D"), "password");  // partial block dropped
}

TEST(PasswordCipher, RoundTripsUtf8AndKeyLongerThanEightBytes) {
  const std::string chinese = "密码abc";
  EXPECT_EQ(DecryptPassword(EncryptPassword(chinese)), chinese);
  // Only the first 8 key bytes are used, so extra key bytes change nothing.
  EXPECT_EQ(EncryptPassword("password", "QxvQxvQxvEXTRA"), EncryptPassword("password", "QxvQxvQx"));
}

TEST(PasswordCipher, Errors) {
  try {
    // Plain text ending in a NUL byte is refused, since the padding could not be told apart from
    // it on decryption.
    EncryptPassword(std::string("abc\0", 4));
    FAIL() << "no error";
  } catch (const CipherError& e) {
    EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
  }
  // A non-hex character anywhere, including a space, fails the whole decryption rather than being
  // skipped.
  for (const char* bad : {"49076EC36FE7055G", "zz", "12 4"}) {
    try {
      DecryptPassword(bad);
      FAIL() << bad;
    } catch (const CipherError& e) {
      EXPECT_STREQ(e.what(), "Error: not a Hex String");
    }
  }
}

}  // namespace
}  // namespace miravon
