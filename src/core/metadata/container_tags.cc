/*
 * Reads and rewrites the tags of the containers TagLib handles by opening the file twice: once
 * through TagLib for its property map and stream headers, and once through FileSource for the raw
 * field bytes of FLAC, Ogg, Opus, APE and WavPack tags. Each text lookup prefers the raw bytes,
 * decoded by LocalBytesToUtf8, and falls back to TagLib's map, so texts that are not UTF-8 still
 * come out readable. The container is chosen from the file name through SongFormatOf. When
 * writing, undecodable raw values are first put back into the map decoded, then the caller's texts
 * are laid over them before TagLib saves.
 */
#include "core/metadata/container_tags.h"

#include <taglib/apefile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacproperties.h>
#include <taglib/mp4file.h>
#include <taglib/mp4properties.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>

#include <memory>
#include <vector>

#include "core/base/song_formats.h"
#include "core/metadata/byte_source.h"
#include "core/metadata/metadata_error.h"
#include "core/metadata/raw_tag_fields.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Picks the TagLib class for the container; read_properties false skips parsing the stream
// headers. Containers with no case here, such as MPEG, WAVE or ASF, give nullptr, which each
// caller in this file turns into an exception.
std::unique_ptr<TagLib::File> OpenFile(const std::string& path, SongContainer container,
                                       bool read_properties) {
  const char* name = path.c_str();
  const auto style = TagLib::AudioProperties::Average;
  switch (container) {
    case SongContainer::kFlac:
      return std::make_unique<TagLib::FLAC::File>(name, read_properties, style);
    case SongContainer::kOgg:
      return std::make_unique<TagLib::Ogg::Vorbis::File>(name, read_properties, style);
    case SongContainer::kOpus:
      return std::make_unique<TagLib::Ogg::Opus::File>(name, read_properties, style);
    case SongContainer::kMp4:
      return std::make_unique<TagLib::MP4::File>(name, read_properties, style);
    case SongContainer::kApe:
      return std::make_unique<TagLib::APE::File>(name, read_properties, style);
    case SongContainer::kWavPack:
      return std::make_unique<TagLib::WavPack::File>(name, read_properties, style);
    default:
      return nullptr;
  }
}

// The fields as the file holds them, for the containers whose texts TagLib cannot decode when
// they are not UTF-8.
std::vector<RawTagField> RawFields(const std::string& path, SongContainer container) {
  // Any exception, including SourceOpenError from FileSource, gives an empty list, which only
  // makes the lookups fall back to TagLib's decoding. MP4 has no raw reader and always gives an
  // empty list.
  try {
    const FileSource source(path);
    switch (container) {
      case SongContainer::kFlac:
        return ReadFlacComments(source);
      case SongContainer::kOgg:
      case SongContainer::kOpus:
        return ReadOggComments(source);
      case SongContainer::kApe:
      case SongContainer::kWavPack:
        return ReadApeItems(source);
      default:
        return {};
    }
  } catch (const std::exception&) {
    return {};
  }
}

// to8Bit(true) asks TagLib for UTF-8 rather than Latin-1.
std::string ToUtf8(const TagLib::String& s) {
  return s.to8Bit(true);
}

// Keys as TagLib's property maps name them; APE names the year "YEAR" and the track "TRACK"
// in the file, which TagLib maps to these.
std::string RawKeyFor(std::string_view property, SongContainer container) {
  // Other containers and other keys pass through unchanged, so "TITLE" stays "TITLE" for FLAC.
  const bool ape = container == SongContainer::kApe || container == SongContainer::kWavPack;
  if (ape && property == "DATE")
    return "YEAR";
  if (ape && property == "TRACKNUMBER")
    return "TRACK";
  return std::string(property);
}

// The first value of key: from the raw bytes where the file has them (decoded by the project's
// rules), else from TagLib's map.
std::string FieldText(const TagLib::PropertyMap& map, const std::vector<RawTagField>& raw,
                      std::string_view key, SongContainer container) {
  // The raw match is an exact, case-sensitive key comparison, and the first raw field wins even
  // when its value is empty, so a raw key present with no text hides TagLib's value. Example: for
  // APE, "DATE" looks for a raw "YEAR" before TagLib's "DATE".
  const std::string raw_key = RawKeyFor(key, container);
  for (const RawTagField& field : raw) {
    if (field.key == raw_key)
      return LocalBytesToUtf8(field.value);
  }
  // A key that is absent, or present with no values, gives empty text.
  const auto it = map.find(TagLib::String(std::string(key), TagLib::String::UTF8));
  if (it == map.end() || it->second.isEmpty())
    return {};
  return ToUtf8(it->second.front());
}

std::string CodecOf(const TagLib::File& file, SongContainer container) {
  switch (container) {
    case SongContainer::kFlac:
      return "FLAC";
    case SongContainer::kOgg:
      return "Vorbis";
    case SongContainer::kOpus:
      return "Opus";
    case SongContainer::kApe:
      return "APE";
    case SongContainer::kWavPack:
      return "WavPack";
    // Only MP4 needs the stream headers to tell its codec; when the properties are missing or not
    // MP4's, it is named AAC.
    case SongContainer::kMp4: {
      const auto* props = dynamic_cast<const TagLib::MP4::Properties*>(file.audioProperties());
      if (props != nullptr && props->codec() == TagLib::MP4::Properties::ALAC)
        return "ALAC";
      return "AAC";
    }
    default:
      return {};
  }
}

// Chosen by the concrete properties type. Vorbis, Opus and a null props give 0, and so does MP4
// unless it holds ALAC, which keeps 0 for lossy streams.
int BitsPerSample(const TagLib::AudioProperties* props) {
  if (const auto* p = dynamic_cast<const TagLib::FLAC::Properties*>(props))
    return p->bitsPerSample();
  if (const auto* p = dynamic_cast<const TagLib::MP4::Properties*>(props))
    return p->codec() == TagLib::MP4::Properties::ALAC ? p->bitsPerSample() : 0;
  if (const auto* p = dynamic_cast<const TagLib::APE::Properties*>(props))
    return p->bitsPerSample();
  if (const auto* p = dynamic_cast<const TagLib::WavPack::Properties*>(props))
    return p->bitsPerSample();
  return 0;
}

// Unknown extensions and formats marked historic are treated as MPEG, which OpenFile does not
// open, so reading them throws SourceOpenError.
SongContainer ContainerOf(const std::string& path) {
  const SongFormat* format = SongFormatOf(path);
  if (format == nullptr || format->historic)
    return SongContainer::kMpeg;
  return format->container;
}

std::string LyricsField(const TagLib::PropertyMap& map, const std::vector<RawTagField>& raw,
                        SongContainer container) {
  // LYRICS wins when it is non-empty; UNSYNCEDLYRICS is asked only as a fallback.
  std::string lyrics = FieldText(map, raw, "LYRICS", container);
  if (lyrics.empty())
    lyrics = FieldText(map, raw, "UNSYNCEDLYRICS", container);
  return lyrics;
}

}  // namespace

std::string FormatSummary(const ContainerSongInfo& info) {
  std::string text = info.codec;
  // The fullwidth comma goes only between parts, so with an empty codec and only sample_rate 44100
  // known the result is "44100Hz", with no leading separator.
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "，") + part; };
  // Bit depth takes the second slot when it is known, else the bit rate; the two never appear
  // together, so FLAC with 16 bits and 1411 kbps shows only "16位".
  if (info.bits_per_sample > 0)
    add(std::to_string(info.bits_per_sample) + "位");
  else if (info.bit_rate_kbps > 0)
    add(std::to_string(info.bit_rate_kbps) + "kbps");
  if (info.sample_rate > 0)
    add(std::to_string(info.sample_rate) + "Hz");
  return text;
}

ContainerSongInfo ReadContainerSong(const std::string& path) {
  const SongContainer container = ContainerOf(path);
  std::unique_ptr<TagLib::File> file = OpenFile(path, container, true);
  if (file == nullptr || !file->isOpen() || !file->isValid())
    throw SourceOpenError(path + ": not a readable file of its format");
  const TagLib::PropertyMap map = file->properties();
  // The raw fields come from a second, separate read of the same file; its failure is not an error
  // here, only a loss of the raw decoding.
  const std::vector<RawTagField> raw = RawFields(path, container);
  ContainerSongInfo info;
  SongTexts& t = info.texts;
  t.title = FieldText(map, raw, "TITLE", container);
  t.artist = FieldText(map, raw, "ARTIST", container);
  t.album = FieldText(map, raw, "ALBUM", container);
  t.year = FieldText(map, raw, "DATE", container);
  t.track = FieldText(map, raw, "TRACKNUMBER", container);
  t.genre = FieldText(map, raw, "GENRE", container);
  t.comment = FieldText(map, raw, "COMMENT", container);
  info.lyrics = LyricsField(map, raw, container);
  // When audioProperties is null, the numeric fields keep their zero defaults and FormatSummary
  // leaves them out.
  if (const TagLib::AudioProperties* props = file->audioProperties()) {
    info.duration_ms = props->lengthInMilliseconds();
    info.bit_rate_kbps = props->bitrate();
    info.sample_rate = props->sampleRate();
    info.channels = props->channels();
    info.bits_per_sample = BitsPerSample(props);
  }
  info.codec = CodecOf(*file, container);
  return info;
}

std::string ReadContainerLyrics(const std::string& path) {
  const SongContainer container = ContainerOf(path);
  // Lyrics need no stream headers, so the file is opened without reading them.
  std::unique_ptr<TagLib::File> file = OpenFile(path, container, false);
  if (file == nullptr || !file->isOpen() || !file->isValid())
    throw SourceOpenError(path + ": not a readable file of its format");
  return LyricsField(file->properties(), RawFields(path, container), container);
}

void WriteContainerTexts(const std::string& path, const SongTexts& texts,
                         const std::string& named_as) {
  // The container comes from named_as because path may be a temporary name whose extension says
  // nothing; both the raw reader and TagLib still read path.
  const SongContainer container = ContainerOf(named_as);
  // Fields TagLib could not decode (not UTF-8) would be written back empty: they are put back
  // decoded, the way they are shown.
  const std::vector<RawTagField> raw = RawFields(path, container);
  std::unique_ptr<TagLib::File> file = OpenFile(path, container, false);
  if (file == nullptr || !file->isOpen() || !file->isValid())
    throw TagWriteError(path + ": not a readable file of its format");
  if (file->readOnly())
    throw TagWriteError(path + ": cannot be opened for writing");
  TagLib::PropertyMap map = file->properties();
  // Only raw values that are not valid UTF-8 are repaired; TagLib already holds the valid ones.
  // APE's YEAR and TRACK are renamed back to the property names TagLib's map uses.
  for (const RawTagField& field : raw) {
    if (IsValidUtf8(field.value))
      continue;
    std::string key = field.key;
    if (key == "YEAR" && (container == SongContainer::kApe || container == SongContainer::kWavPack))
      key = "DATE";
    else if (key == "TRACK" &&
             (container == SongContainer::kApe || container == SongContainer::kWavPack))
      key = "TRACKNUMBER";
    const TagLib::String tkey(key, TagLib::String::UTF8);
    const TagLib::String value(LocalBytesToUtf8(field.value), TagLib::String::UTF8);
    // operator[] creates an empty list for a key TagLib did not list; in that case the loop finds
    // no empty slot and the value is appended.
    TagLib::StringList& values = map[tkey];
    // TagLib read the undecodable value as an empty text: replace the first such one.
    bool replaced = false;
    for (TagLib::String& v : values) {
      if (v.isEmpty()) {
        v = value;
        replaced = true;
        break;
      }
    }
    // With no empty slot, the decoded value is appended unless it is already present, so repeated
    // raw values are not added to the map twice.
    if (!replaced && !values.contains(value))
      values.append(value);
  }
  // An empty text removes the field, and a non-empty one replaces all its values with a single
  // one. These run after the raw repair, so the caller's texts override any repaired value of the
  // same key.
  auto set = [&map](const char* key, const std::string& text) {
    const TagLib::String tkey(key, TagLib::String::UTF8);
    if (text.empty())
      map.erase(tkey);
    else
      map.replace(tkey, TagLib::StringList(TagLib::String(text, TagLib::String::UTF8)));
  };
  set("TITLE", texts.title);
  set("ARTIST", texts.artist);
  set("ALBUM", texts.album);
  set("DATE", texts.year);
  set("GENRE", texts.genre);
  set("TRACKNUMBER", texts.track);
  // Unlike the other fields, an empty comment leaves the stored comment as it is, repaired or not.
  if (!texts.comment.empty())
    set("COMMENT", texts.comment);
  // The map is applied in memory and written only by save(); a false result becomes TagWriteError.
  file->setProperties(map);
  if (!file->save())
    throw TagWriteError(path + ": the container library could not write the tag");
}

}  // namespace miravon
