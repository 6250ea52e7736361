// Device skin archives made here with libzip, good and hostile: what lands in the data folder,
// and that nothing ever lands outside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/device_bonus/skin_archive.h"
#include "core/device_bonus/zip_fixture.h"
#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;
using test::Entry;
using test::MakeZip;

// Every path below root, relative to it.
std::set<std::string> Tree(const std::string& root) {
  // A sorted set holds the listing, so comparisons ignore the iteration order. Folders appear as
  // well as files, each relative to root: a file data/ok.png yields both "data" and "data/ok.png".
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.insert(fs::relative(e.path(), root).string());
  return out;
}

// Each test gets a fresh temporary root holding the data folder, an outside folder that must stay
// empty, and the archive path skin.zip beside them.
class SkinArchiveTest : public ::testing::Test {
 protected:
  // Both folders exist before any test runs. ExpectOutsideUntouched therefore expects "outside" to
  // be present, and the installer always finds its data folder.
  SkinArchiveTest() {
    fs::create_directories(data_);
    fs::create_directories(outside_);
  }
  // The archive is rewritten on every call, so a loop can install several archives in turn.
  // Default-constructed limits are whatever SkinArchiveLimits holds by default.
  SkinArchiveResult Install(const std::vector<Entry>& entries, SkinArchiveLimits limits = {}) {
    MakeZip(archive_, entries);
    return InstallSkinArchive(archive_, data_, limits);
  }
  // Nothing outside the data folder changed: only the archive, the data folder and the empty
  // outside folder are there.
  void ExpectOutsideUntouched() {
    // The root is listed, then everything under "data/" is dropped. "data" itself has no trailing
    // slash, so it stays and is checked like the rest.
    std::set<std::string> tree = Tree(root_.path());
    for (auto it = tree.begin(); it != tree.end();)
      it = it->rfind("data/", 0) == 0 ? tree.erase(it) : std::next(it);
    EXPECT_EQ(tree, (std::set<std::string>{"data", "outside", "skin.zip"}));
  }

  // root_ is declared first, so it is initialized before the three paths below that are built from
  // it.
  test::TempDir root_;
  // The trailing slash lets tests write data_ + "name" for a file in the folder.
  std::string data_ = root_ / "data/";
  std::string outside_ = root_ / "outside/";
  std::string archive_ = root_ / "skin.zip";
};

// The "pictures/" folder entry yields no file, and the nested picture lands under its last path
// component only.
TEST_F(SkinArchiveTest, AGoodArchiveIsUnpackedFlatWithTheSkinFileLast) {
  const auto result = Install({{"m100.ini", "[Skin]\r\nSkinName=M100\r\n"},
                               {"m100-back.png", "PNG"},
                               {"pictures/deep/m100-close.png", "CLOSE"},
                               {"pictures/", ""}});
  // On failure, the installer's error text is printed with the assertion.
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.files,
            (std::vector<std::string>{"m100-back.png", "m100-close.png", "m100.ini"}));
  EXPECT_EQ(test::ReadFile(data_ + "m100-close.png"), "CLOSE");
  EXPECT_EQ(test::ReadFile(data_ + "m100.ini"), "[Skin]\r\nSkinName=M100\r\n");
  // No folder is recreated and the temporary folder is gone.
  EXPECT_EQ(Tree(data_), (std::set<std::string>{"m100-back.png", "m100-close.png", "m100.ini"}));
  // This also shows that the temporary unpacking folder did not end up beside the data folder.
  ExpectOutsideUntouched();
}

// m100-back.png in the data folder is a link that points outside. Installing must replace the link
// itself rather than write through it to the file it names.
TEST_F(SkinArchiveTest, ExistingFilesAreReplacedAndLinksAreNotFollowed) {
  test::WriteFile(data_ + "m100.ini", "old");
  test::WriteFile(outside_ + "victim.png", "precious");
  ASSERT_EQ(::symlink((outside_ + "victim.png").c_str(), (data_ + "m100-back.png").c_str()), 0);
  const auto result = Install({{"m100.ini", "new"}, {"m100-back.png", "PNG"}});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(test::ReadFile(data_ + "m100.ini"), "new");
  // The file outside still holds its old bytes, so the install did not go through the link.
  EXPECT_EQ(test::ReadFile(outside_ + "victim.png"), "precious");
  EXPECT_FALSE(fs::is_symlink(data_ + "m100-back.png"));
  EXPECT_EQ(test::ReadFile(data_ + "m100-back.png"), "PNG");
}

// Fifteen entries must each be refused: climbing names with slash or backslash, absolute and
// drive-letter paths, links, devices, pipes, folders, system.ini in either case, a shared object,
// a script and a hidden name. Only ok.png, a plain regular file with an allowed extension, is
// installed.
TEST_F(SkinArchiveTest, HostileNamesAndKindsAreLeftOut) {
  const auto result = Install({
      {"../outside/evil.png", "x"},
      {"pictures/../../evil.png", "x"},
      {"..\\evil.png", "x"},
      {"/tmp/evil.png", "x"},
      {"\\evil.png", "x"},
      {"C:\\evil.png", "x"},
      {"link.png", "../outside/victim.png", true, S_IFLNK | 0777},
      {"device.png", "", true, S_IFCHR | 0644},
      {"fifo.png", "", true, S_IFIFO | 0644},
      {"folder.png/", "", true, S_IFDIR | 0755},
      {"system.ini", "[Login]\r\nUserName=attacker\r\n"},
      {"SYSTEM.INI", "x"},
      {"ReadID.so",
       "\x7f"
       "ELF"},
      {"run.sh", "#!/bin/sh"},
      {".hidden.png", "x"},
      {"ok.png", "fine", true, S_IFREG | 0644},
  });
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.files, std::vector<std::string>{"ok.png"});
  // 15 is every entry except ok.png, so each refusal is reported one by one.
  EXPECT_EQ(result.refused.size(), 15u);
  EXPECT_EQ(Tree(data_), std::set<std::string>{"ok.png"});
  // root_/evil.png is where "../evil.png" would land if it climbed out of the data folder.
  EXPECT_FALSE(fs::exists(root_ / "evil.png"));
  ExpectOutsideUntouched();
}

// One name is stored with the UTF-8 flag and one as raw GB18030 bytes with the flag off. Both must
// come out as the same UTF-8 text on disk.
TEST_F(SkinArchiveTest, NamesAreUtf8WhenFlaggedElseGb18030) {
  const std::string gb_name = Utf8ToGb18030("皮肤背景.png");
  // If the GB18030 bytes were also valid UTF-8, the raw name would not exercise the fallback
  // decoding.
  ASSERT_FALSE(IsValidUtf8(gb_name));
  const auto result = Install({{"设备皮肤.ini", "[Skin]"}, {gb_name, "GB", false}});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Tree(data_), (std::set<std::string>{"设备皮肤.ini", "皮肤背景.png"}));
  EXPECT_EQ(test::ReadFile(data_ + "皮肤背景.png"), "GB");
}

// The flag picks UTF-8 first, but bytes that are not valid UTF-8 fall back to GB18030. Plain ASCII
// decodes the same either way.
TEST_F(SkinArchiveTest, DecodeEntryName) {
  const std::string gb = Utf8ToGb18030("皮肤.png");
  EXPECT_EQ(DecodeEntryName(gb, false), "皮肤.png");
  EXPECT_EQ(DecodeEntryName("皮肤.png", true), "皮肤.png");
  EXPECT_EQ(DecodeEntryName(gb, true), "皮肤.png");  // a false flag over bytes that are not UTF-8
  EXPECT_EQ(DecodeEntryName("plain.png", false), "plain.png");
}

// Builds of libzip without AES-256 cannot make the fixture, so the test is skipped there rather
// than failed.
TEST_F(SkinArchiveTest, EncryptedEntriesAreLeftOut) {
  if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1))
    GTEST_SKIP() << "this libzip cannot write encrypted entries";
  Entry secret{"secret.png", "hidden bytes"};
  secret.encrypt = true;
  const auto result = Install({secret, {"open.png", "open"}});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.files, std::vector<std::string>{"open.png"});
  EXPECT_FALSE(fs::exists(data_ + "secret.png"));
}

// The limits are 4 entries and 1000 bytes. The cases hold 5 entries, one entry of 1001 bytes,
// 3×400 = 1200 bytes, and 1 + 2000 bytes where the large entry would be refused anyway.
TEST_F(SkinArchiveTest, ArchivesOverTheBoundsInstallNothing) {
  SkinArchiveLimits limits;
  limits.max_entries = 4;
  limits.max_total_bytes = 1000;
  const struct {
    const char* what;
    std::vector<Entry> entries;
  } cases[] = {
      {"too many entries",
       {{"a.png", "1"}, {"b.png", "2"}, {"c.png", "3"}, {"d.png", "4"}, {"e.png", "5"}}},
      {"one large entry", {{"a.png", "1"}, {"big.png", std::string(1001, '\0')}}},
      {"many entries together too large",
       {{"a.png", std::string(400, 'a')},
        {"b.png", std::string(400, 'b')},
        {"c.png", std::string(400, 'c')}}},
      // Entries left out count too: the archive as a whole is bounded.
      {"a large hostile entry", {{"a.png", "1"}, {"../big.png", std::string(2000, 'z')}}},
  };
  for (const auto& c : cases) {
    // The data folder is emptied before each case, so the empty-tree check covers that case alone.
    fs::remove_all(data_);
    fs::create_directories(data_);
    const auto result = Install(c.entries, limits);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_FALSE(result.error.empty()) << c.what;
    EXPECT_TRUE(Tree(data_).empty()) << c.what;
  }
  ExpectOutsideUntouched();
}

// An entry whose real size is far beyond what its headers declare.
TEST_F(SkinArchiveTest, AnEntryLargerThanDeclaredInstallsNothing) {
  // 200000 zero bytes compress to very little, so the archive stays small while its real content
  // is large.
  MakeZip(archive_, {{"a.png", "small"}, {"bomb.png", std::string(200000, '\0')}});
  std::string bytes = test::ReadFile(archive_);
  // Patch the uncompressed size of "bomb.png" in its local header and in the central folder.
  const auto patch = [&bytes](std::size_t at) {
    // ZIP size fields are four-byte little-endian, so these writes make the declared size 10.
    bytes[at] = 10;
    bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0;
  };
  // The search starts at offset 4 to skip the first local header at offset 0 ("a.png"). It finds
  // the second one, for bomb.png, whose uncompressed size sits at offset 22.
  const std::size_t local = bytes.find(std::string("PK\x03\x04", 4), 4);
  ASSERT_NE(local, std::string::npos);
  patch(local + 22);
  const std::size_t central = bytes.find(std::string("PK\x01\x02", 4));
  // The second central record belongs to bomb.png; its uncompressed size sits at offset 24.
  const std::size_t central2 = bytes.find(std::string("PK\x01\x02", 4), central + 4);
  ASSERT_NE(central2, std::string::npos);
  patch(central2 + 24);
  test::WriteFile(archive_, bytes);
  SkinArchiveLimits limits;
  // Both headers now claim 10 bytes, well under 1000. The test passes only if the bytes actually
  // inflated, 200000 of them, are what get counted against the limit.
  limits.max_total_bytes = 1000;
  const auto result = InstallSkinArchive(archive_, data_, limits);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(Tree(data_).empty());
  ExpectOutsideUntouched();
}

// Each damaged archive, and a missing one, must fail with nothing left in the data folder.
TEST_F(SkinArchiveTest, DamagedArchivesInstallNothing) {
  MakeZip(archive_, {{"m100.ini", "[Skin]"}, {"m100-back.png", std::string(5000, 'p')}});
  const std::string whole = test::ReadFile(archive_);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not an archive", "this is an HTML error page"},
      {"cut in half", whole.substr(0, whole.size() / 2)},
      {"cut before the end record", whole.substr(0, whole.size() - 10)},
      // The data of the first entry damaged: its checksum no longer matches.
      {"damaged data",
       [&] {
         std::string b = whole;
         // Reads a little-endian 16-bit field of the first local header.
         const auto u16 = [&b](std::size_t at) {
           return static_cast<std::size_t>(static_cast<unsigned char>(b[at])) |
                  static_cast<std::size_t>(static_cast<unsigned char>(b[at + 1])) << 8;
         };
         // A local header has 30 fixed bytes, then the name, whose length is at offset 26, and the
         // extra field, whose length is at offset 28. With "m100.ini" and no extra field, the data
         // starts at byte 38.
         const std::size_t data = 30 + u16(26) + u16(28);
         // XOR with 0x55 always changes the byte, so the stored CRC can no longer match.
         b[data] = static_cast<char>(b[data] ^ 0x55);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    test::WriteFile(archive_, c.bytes);
    // Default limits, since only the damage should cause the failure.
    const auto result = InstallSkinArchive(archive_, data_);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_TRUE(Tree(data_).empty()) << c.what;
  }
  EXPECT_FALSE(InstallSkinArchive(root_ / "missing.zip", data_).ok);
  ExpectOutsideUntouched();
}

// The result is the last path component when it is an allowed skin file, else an empty string.
// Accepted: png, jpg, jpeg, gif, bmp and ini names in any case. Refused: "..", absolute or drive
// paths, colons, control characters, missing stems or extensions, folders, and the two reserved
// ini names.
TEST_F(SkinArchiveTest, PlainSkinFileName) {
  const struct {
    const char* stored;
    const char* name;
  } cases[] = {
      {"a.png", "a.png"},
      {"x/y/a.JPG", "a.JPG"},
      {"x\\y\\a.gif", "a.gif"},
      {"a.bmp", "a.bmp"},
      {"a.jpeg", "a.jpeg"},
      {"Skin5.ini", "Skin5.ini"},
      {"a", ""},
      {".png", ""},
      {"a.exe", ""},
      {"a.png/", ""},
      {"..", ""},
      {"x/../a.png", ""},
      {"/a.png", ""},
      {"D:a.png", ""},
      {"a:b.png", ""},
      {"a\tb.png", ""},
      {"version.ini", ""},
      {"files.INI", ""},
  };
  // The stored name is printed with any mismatch.
  for (const auto& c : cases)
    EXPECT_EQ(PlainSkinFileName(c.stored), c.name) << c.stored;
}

}  // namespace
}  // namespace miravon
