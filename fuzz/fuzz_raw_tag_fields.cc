// Feeds arbitrary bytes to the readers of stored Vorbis comments (FLAC, Ogg) and APEv2 items.
// They must never crash nor read outside the bytes, and every field they give has a key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/metadata/byte_source.h"
#include "core/metadata/raw_tag_fields.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const MemorySource source(bytes);
  for (const auto& fields : {ReadFlacComments(source), ReadOggComments(source),
                             ReadApeItems(source), ParseVorbisComment(bytes)}) {
    for (const RawTagField& field : fields) {
      if (field.key.empty() || field.value.size() > size)
        std::abort();
    }
  }
  return 0;
}
