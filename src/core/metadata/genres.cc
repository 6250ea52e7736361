/*
 * Holds the genre names in ID3v1 number order, indexes 0 to 147, and maps a numeric genre text to
 * its name. Every other text is left as it came, so a genre written out in words passes through
 * unchanged.
 */
#include "core/metadata/genres.h"

#include "core/text/strings.h"

namespace miravon {

// The names as players have always shown them, historical spellings included.
const std::array<std::string_view, kGenreCount> kGenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    // The Winamp extension.
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progessive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Trash Metal", "Anime", "JPop", "Synthpop"};

std::string GenreName(std::string_view text) {
  // Blanks are trimmed only at the ends, while parentheses are removed anywhere, so "(1)7" reads
  // as 17 but "1 7" keeps its inner blank and fails the digit test.
  const std::string_view trimmed = TrimBlanks(text);
  std::string digits;
  for (const char c : trimmed) {
    if (c != '(' && c != ')')
      digits += c;
  }
  // Text made only of blanks and parentheses, such as "()", is returned whole and untrimmed.
  if (digits.empty())
    return std::string(text);
  std::size_t index = 0;
  // Without that cap, a long run of digits could wrap size_t back into the table's range and name
  // a wrong genre.
  for (const char c : digits) {
    if (c < '0' || c > '9')
      return std::string(text);
    // Past the table's end the value can only grow, so stop counting there.
    if (index < kGenreCount)
      index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  // Example: "(17)" gives 17, which is "Rock"; "148" or "00200" gives back the text as written.
  if (index >= kGenreCount)
    return std::string(text);
  return std::string(kGenreNames[index]);
}

}  // namespace miravon
