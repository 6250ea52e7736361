/*
 * Tests of the request helpers: decoding and splitting of query strings, whole-number ids, URL
 * encoding, HTML and log escaping, HTTP byte ranges, and the password and install-report hashes.
 * Each table test runs one helper over its rows and prints the row's input when a check fails.
 */
#include "http_util.h"

#include <gtest/gtest.h>

#include "core/text/strings.h"
#include "crypto.h"

namespace miravon::service {
namespace {

// A '+' decodes to a space, and percent escapes work in either letter case. Decoded bytes that
// form UTF-8 come back as text, and an empty value stays empty.
TEST(QueryValues, DecodeTable) {
  const struct {
    const char* raw;
    const char* decoded;
  } cases[] = {
      {"abc", "abc"},      {"a+b", "a b"}, {"%26%23%2B%20", "&#+ "}, {"%E5%BC%A0%E4%B8%89", "张三"},
      {"%e5%bc%a0", "张"}, {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeQueryValue(c.raw), c.decoded) << c.raw;
}

// Escapes that are cut short or hold a non-hex digit throw BadRequest, as do escapes whose bytes
// are not valid UTF-8. A pair whose name is empty is refused in the same way.
TEST(QueryValues, MalformedEscapesAndBadUtf8AreRefused) {
  for (const char* raw : {"%", "%4", "%zz", "a%g1", "%FF", "%C3%28"})
    EXPECT_THROW(DecodeQueryValue(raw), BadRequest) << raw;
  EXPECT_THROW(ParseQuery("=x"), BadRequest);
}

// With a repeated name the first value wins. A name without '=' gets an empty value, and the empty
// pair between "&&" is skipped. Values are decoded after the split, so %3D gives '=' without
// starting a new value, and QueryOf splits only at the first '?'.
TEST(QueryValues, PairsFirstWinsAndEmptyValues) {
  const QueryValues q = ParseQuery("a=1&b&a=2&&c=%3D");
  EXPECT_EQ(q.at("a"), "1");
  EXPECT_EQ(q.at("b"), "");
  EXPECT_EQ(q.at("c"), "=");
  EXPECT_EQ(QueryOf("/p?x=1?y"), "x=1?y");
  EXPECT_EQ(QueryOf("/p"), "");
}

// Only a plain non-negative number that fits is an id. A minus sign, trailing text, an empty
// value, a number past the 64-bit range and a missing name all throw.
TEST(QueryValues, RequireIdRefusesWhatIsNotAWholeNumber) {
  const QueryValues q = ParseQuery("a=12&b=-1&c=1x&d=&e=99999999999999999999");
  EXPECT_EQ(RequireId(q, "a"), 12);
  for (const char* name : {"b", "c", "d", "e", "missing"})
    EXPECT_THROW(RequireId(q, name), BadRequest) << name;
}

// The encoder must escape every character the decoder treats specially, including '+' and '%', or
// the round trip would change the text.
TEST(EncodeUrl, RoundTripsThroughTheDecoder) {
  const std::string text = "p&s #+ 密码/=?%";
  EXPECT_EQ(DecodeQueryValue(EncodeUrlValue(text)), text);
}

// MaskPasswords matches the parameter name in any letter case and hides only its value, up to the
// next '&'. CleanHost drops a host with markup characters entirely and does not strip them.
TEST(Escaping, HtmlAndLogMasks) {
  EXPECT_EQ(HtmlEscape("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(MaskPasswords("/servlet/UserLoginPlayer?email=a&password=s%26cret&x=1"),
            "/servlet/UserLoginPlayer?email=a&password=***&x=1");
  EXPECT_EQ(MaskPasswords("/p?PassWord=x"), "/p?PassWord=***");
  EXPECT_EQ(MaskPasswords("/plain"), "/plain");
  EXPECT_EQ(CleanHost("127.0.0.1:8580"), "127.0.0.1:8580");
  EXPECT_EQ(CleanHost("evil\"><script>"), "");
}

// The last position in a range is inclusive: 2-4 of 10 bytes is 3 bytes, and the suffix -3 starts
// at 10 - 3 = 7. An end past the file is clamped (3-100 gives 7 bytes), and a suffix longer than
// the file gives all 10. Several ranges fall back to the whole file instead of being refused.
TEST(ByteRanges, Table) {
  const struct {
    const char* header;
    std::uint64_t size;
    RangeOutcome outcome;
    std::uint64_t first, length;
  } cases[] = {
      {"", 10, RangeOutcome::kWhole, 0, 0},
      {"bytes=2-4", 10, RangeOutcome::kPartial, 2, 3},
      {"bytes=5-", 10, RangeOutcome::kPartial, 5, 5},
      {"bytes=-3", 10, RangeOutcome::kPartial, 7, 3},
      {"bytes=-30", 10, RangeOutcome::kPartial, 0, 10},
      {"bytes=3-100", 10, RangeOutcome::kPartial, 3, 7},
      {"bytes=9-9", 10, RangeOutcome::kPartial, 9, 1},
      {"bytes=10-", 10, RangeOutcome::kUnsatisfiable, 0, 0},
      {"bytes=4-2", 10, RangeOutcome::kUnsatisfiable, 0, 0},
      {"bytes=-0", 10, RangeOutcome::kUnsatisfiable, 0, 0},
      {"bytes=x-", 10, RangeOutcome::kUnsatisfiable, 0, 0},
      {"items=1-2", 10, RangeOutcome::kUnsatisfiable, 0, 0},
      {"bytes=0-", 0, RangeOutcome::kUnsatisfiable, 0, 0},
      {"bytes=0-1,4-5", 10, RangeOutcome::kWhole, 0, 0},
  };
  for (const auto& c : cases) {
    const RangeAnswer answer = ParseByteRange(c.header, c.size);
    EXPECT_EQ(answer.outcome, c.outcome) << c.header;
    if (c.outcome == RangeOutcome::kPartial) {
      EXPECT_EQ(answer.range.first, c.first) << c.header;
      EXPECT_EQ(answer.range.length, c.length) << c.header;
    }
  }
}

// The result is 64 hex characters, the same for the same inputs. It changes with the salt or with
// a one-letter case change in the password, and two random draws differ.
TEST(Secrets, PasswordHashDependsOnSaltAndPassword) {
  const std::string a = HashPassword("miravon", "salt1", 1000);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a, HashPassword("miravon", "salt1", 1000));
  EXPECT_NE(a, HashPassword("miravon", "salt2", 1000));
  EXPECT_NE(a, HashPassword("miravoN", "salt1", 1000));
  EXPECT_NE(RandomHex(16), RandomHex(16));
}

TEST(Secrets, InstallReportHashStopsAtTheFirstZeroByte) {
  // MD5("") is d41d8cd98f00b204...: a zero byte after five bytes.
  EXPECT_EQ(InstallReportHash("", ""), "1B2M2Y8=");
  // MD5("a") is 0cc175b9c0f1b6a831c399e269772661: no zero byte, all 16 bytes.
  EXPECT_EQ(InstallReportHash("a", ""), "DMF1ucDxtqgxw5niaXcmYQ==");
}

}  // namespace
}  // namespace miravon::service
