// The install identity file, ReportHash, UrlEncode and the report addresses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/base/files.h"
#include "core/service/install_identity.h"
#include "core/service/url_encode.h"
#include "support/test_support.h"

namespace miravon {
namespace {

constexpr char kSalt[] = "MiravonStandInKey";

TEST(UrlEncodeTest, KeepsTheSafeSetAndEncodesEveryOtherByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"AZaz09!$'()*-._@", "AZaz09!$'()*-._@"}, {"a b", "a+b"},
      {"~+/=&#%?", "%7e%2b%2f%3d%26%23%25%3f"}, {"星", "%e6%98%9f"},
      {std::string("\0\x7f", 2), "%00%7f"},     {"", ""},
  };
  for (const auto& [text, encoded] : cases)
    EXPECT_EQ(UrlEncode(text), encoded) << text;
  EXPECT_EQ(ServiceUrl("h:8580", "/x?y=1"), "http://h:8580/x?y=1");
}

TEST(ReportHashTest, DigestCutAtItsFirstZeroByteThenBase64AndEncoded) {
  // MD5 of the empty text is d4 1d 8c d9 8f 00 ...: five bytes are kept.
  EXPECT_EQ(ReportHash("", ""), "1B2M2Y8%3d");
  EXPECT_EQ(ReportHash("MV00000001", kSalt), "EyZ0Zd2QY9naC9cRCVs0SA%3d%3d");
  // This identity's digest has a zero byte at index 9: nine bytes, no padding, "/" encoded.
  EXPECT_EQ(ReportHash("MV0000000d", kSalt), "JF8p%2f%2b%2f379if");
  // This one's digest starts with a zero byte: the hash is empty.
  EXPECT_EQ(ReportHash("MV0000007d", kSalt), "");
  EXPECT_EQ(InstallReportUrl("h", "MV0000007d", kSalt),
            "http://h/servlet/PlayerIdServlet?op=second&id=MV0000007d&hash=");
  EXPECT_EQ(RunTimeReportUrl("h", "MV0000007d", kSalt, 12),
            "http://h/servlet/PlayerIdServlet?op=runtime&id=MV0000007d&hash=&runtime=12");
  EXPECT_EQ(RunTimeReportUrl("h", "MV00000001", kSalt, 0),
            "http://h/servlet/PlayerIdServlet?op=runtime&id=MV00000001&hash=EyZ0Zd2QY9naC9cRCVs0SA"
            "%3d%3d&runtime=0");
  EXPECT_EQ(FirstIdentityUrl("h"), "http://h/servlet/PlayerIdServlet?op=first&sid=D03");
}

TEST(ReportHashTest, RunTimeRoundsHalvesToEven) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 0}, {499, 0}, {500, 0}, {501, 1}, {1499, 1}, {1500, 2}, {2500, 2}, {3500, 4}, {-20, 0},
  };
  for (const auto& [ms, seconds] : cases)
    EXPECT_EQ(RunTimeSeconds(ms), seconds) << ms;
}

TEST(InstallIdTest, FileHoldsTheFirstLine) {
  test::TempDir dir;
  const std::string path = dir / "state/UIID.UID";
  EXPECT_EQ(ReadInstallId(path), "");
  WriteInstallId(path, "MV12345678");
  EXPECT_EQ(test::ReadFile(path), "MV12345678\r\n");
  EXPECT_EQ(ReadInstallId(path), "MV12345678");
  test::WriteFile(path, "ID2\nother\r\n");
  EXPECT_EQ(ReadInstallId(path), "ID2");
  test::WriteFile(path, "");
  EXPECT_EQ(ReadInstallId(path), "");
  // A folder that cannot be made fails loudly.
  test::WriteFile(dir / "plain", "x");
  EXPECT_THROW(WriteInstallId(dir / "plain/UIID.UID", "x"), FileError);
}

TEST(InstallIdTest, IdentityFromTheServiceReply) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"MV1a2b3c4d", "MV1a2b3c4d"}, {"  MV1 \r\nsecond", "MV1"}, {"", std::nullopt},
      {"   \r\nMV1", std::nullopt}, {"a b", std::nullopt},       {"M\x01V", std::nullopt},
      {"星", std::nullopt},
  };
  for (const auto& [text, id] : cases)
    EXPECT_EQ(IdentityFromReply(text), id) << text;
  // A long token is taken; a reply of any length is not.
  EXPECT_EQ(IdentityFromReply(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(IdentityFromReply(std::string(255, 'a')), std::string(255, 'a'));
  EXPECT_EQ(IdentityFromReply(std::string(256, 'a')), std::nullopt);
}

TEST(InstallIdTest, FolderFallsBackToTheUsersStateFolder) {
  test::TempDir dir;
  EXPECT_EQ(InstallIdFolder(dir / "system"), dir / "system/");
  test::WriteFile(dir / "plain", "x");
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  EXPECT_EQ(InstallIdFolder(dir / "plain/system"), dir / "state/miravon/");
  if (old)
    setenv("XDG_STATE_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace miravon
