/*
 * Hashes or Base64-encodes a whole byte view in one call each through nettle, and returns the
 * result in the core's own types.
 */
#include "core/lib/nettle/digest.h"

#include <nettle/base64.h>
#include <nettle/md5.h>

namespace miravon {

std::array<std::uint8_t, 16> Md5Digest(std::string_view bytes) noexcept {
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::array<std::uint8_t, 16> digest{};
  md5_digest(&context, digest.size(), digest.data());
  return digest;
}

std::string Base64Encode(std::string_view bytes) {
  // Sized by nettle's macro, so 5 bytes give 8 characters; an empty input skips the call and stays
  // empty.
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  if (!bytes.empty()) {
    base64_encode_raw(reinterpret_cast<char*>(out.data()), bytes.size(),
                      reinterpret_cast<const std::uint8_t*>(bytes.data()));
  }
  return out;
}

}  // namespace miravon
