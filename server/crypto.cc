/*
 * Wraps nettle hashing and the kernel's random source in string-in, text-out helpers. Every result
 * is lower-case hex via ToHex, except the install-report hash, which is Base64.
 */
#include "crypto.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/pbkdf2.h>
#include <sys/random.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace miravon::service {

namespace {

// Each byte gives two digits, high nibble first: 0x3A becomes "3a", and 32 bytes become 64
// characters.
std::string ToHex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 15]);
  }
  return out;
}

const std::uint8_t* Bytes(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

std::string RandomHex(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked, so the loop continues where it stopped. Any
  // error, including an interrupted call, throws rather than returning short output.
  while (filled < count) {
    const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0)
      throw std::runtime_error("no random bytes from the kernel");
    filled += static_cast<std::size_t>(got);
  }
  return ToHex(bytes.data(), count);
}

std::string HashPassword(std::string_view password, std::string_view salt_hex, int iterations) {
  std::uint8_t out[32];
  // The salt goes in as its hexadecimal text, not the bytes it spells, so a stored salt must be
  // passed exactly as stored.
  pbkdf2_hmac_sha256(password.size(), Bytes(password), static_cast<unsigned>(iterations),
                     salt_hex.size(), Bytes(salt_hex), sizeof out, out);
  return ToHex(out, sizeof out);
}

bool SameSecret(std::string_view a, std::string_view b) noexcept {
  // Only a length mismatch returns early. For equal lengths, every byte's XOR is OR-ed into diff,
  // so the loop never stops at the first difference.
  if (a.size() != b.size())
    return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string KeyedDigest(std::string_view key, std::string_view message) {
  hmac_sha256_ctx context;
  hmac_sha256_set_key(&context, key.size(), Bytes(key));
  hmac_sha256_update(&context, message.size(), Bytes(message));
  std::uint8_t out[SHA256_DIGEST_SIZE];
  hmac_sha256_digest(&context, sizeof out, out);
  return ToHex(out, sizeof out);
}

std::string InstallReportHash(std::string_view install_id, std::string_view salt) {
  const std::string text = std::string(install_id) + std::string(salt);
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, text.size(), Bytes(text));
  std::uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&context, sizeof digest, digest);
  // Keeps the bytes before the first zero. If the third byte is zero, two bytes are kept and
  // encode to 4 characters; a digest that starts with zero gives an empty string.
  std::size_t kept = 0;
  while (kept < sizeof digest && digest[kept] != 0)
    ++kept;
  std::string out(BASE64_ENCODE_RAW_LENGTH(kept), '\0');
  base64_encode_raw(reinterpret_cast<char*>(out.data()), kept, digest);
  return out;
}

}  // namespace miravon::service
