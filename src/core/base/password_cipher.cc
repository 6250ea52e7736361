/*
 * Turns a password into upper-case hexadecimal of its DES-ECB encryption and back again, using
 * nettle. MakeKey builds the key schedule from the key text. Encryption pads the text with zero
 * bytes to whole blocks, and decryption strips trailing zero bytes. This is why a text ending in a
 * zero byte is refused: its zero could not be told apart from padding.
 */
#include "core/base/password_cipher.h"

#include <nettle/des.h>

#include <array>
#include <cstdint>

namespace miravon {
namespace {

des_ctx MakeKey(std::string_view key) {
  std::array<std::uint8_t, DES_KEY_SIZE> bytes{};
  // Only the first DES_KEY_SIZE bytes of the key count, and a shorter key is filled out with zero
  // bytes.
  for (std::size_t i = 0; i < key.size() && i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(key[i]);
  }
  // DES ignores the parity bits; nettle checks them, so set them first.
  des_fix_parity(bytes.size(), bytes.data(), bytes.data());
  des_ctx ctx{};
  des_set_key(&ctx, bytes.data());
  return ctx;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EncryptPassword(std::string_view plain, std::string_view key) {
  if (!plain.empty() && plain.back() == '\0') {
    throw CipherError("Error: the last char is NULL char.");
  }
  std::string padded(plain);
  // A 5-byte password pads to 8 bytes and an 8-byte one stays at 8. An empty password gives an
  // empty hex text.
  padded.resize((padded.size() + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE * DES_BLOCK_SIZE, '\0');
  std::string cipher(padded.size(), '\0');
  const des_ctx ctx = MakeKey(key);
  // ECB: every block on its own.
  for (std::size_t i = 0; i < padded.size(); i += DES_BLOCK_SIZE) {
    des_encrypt(&ctx, DES_BLOCK_SIZE, reinterpret_cast<std::uint8_t*>(cipher.data() + i),
                reinterpret_cast<const std::uint8_t*>(padded.data() + i));
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(cipher.size() * 2);
  for (const char c : cipher) {
    const auto b = static_cast<unsigned char>(c);
    // The high nibble comes first, so byte 0x3C becomes "3C".
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

std::string DecryptPassword(std::string_view hex, std::string_view key) {
  std::string cipher;
  cipher.reserve(hex.size() / 2);
  // Upper and lower case digits are both accepted, and an empty text decrypts to an empty
  // password.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {  // an odd last character is ignored
    const int hi = HexDigit(hex[i]);
    const int lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0)
      throw CipherError("Error: not a Hex String");
    cipher += static_cast<char>((hi << 4) | lo);
  }
  cipher.resize(cipher.size() / DES_BLOCK_SIZE * DES_BLOCK_SIZE);  // a partial block is dropped
  std::string plain(cipher.size(), '\0');
  const des_ctx ctx = MakeKey(key);
  for (std::size_t i = 0; i < cipher.size(); i += DES_BLOCK_SIZE) {
    des_decrypt(&ctx, DES_BLOCK_SIZE, reinterpret_cast<std::uint8_t*>(plain.data() + i),
                reinterpret_cast<const std::uint8_t*>(cipher.data() + i));
  }
  // Every trailing zero byte is removed, not only the padding of the last block.
  while (!plain.empty() && plain.back() == '\0')
    plain.pop_back();
  return plain;
}

}  // namespace miravon
