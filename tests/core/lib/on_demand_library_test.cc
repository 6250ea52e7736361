// The libraries only a later action needs are opened by that action, not when the program
// starts; a library that is missing, or too old, gives the action a clear error.
#include "core/lib/on_demand_library.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/device_bonus/skin_archive.h"
#include "core/lib/xml/libxml_on_demand.h"
#include "core/lib/xml/xml_tree.h"
#include "core/lib/zip/libzip_on_demand.h"
#include "support/test_support.h"

namespace miravon {
namespace {

TEST(OnDemandLibrary, TheFirstArchiveOpensLibzipAndNothingBefore) {
  ASSERT_FALSE(LibzipLoaded()) << "something linked libzip into the program again";
  test::TempDir dir;
  const std::string not_an_archive = dir.path() + "skin.zip";
  test::WriteFile(not_an_archive, "this is not a zip archive");

  const SkinArchiveResult result = InstallSkinArchive(not_an_archive, dir.path() + "target");
  EXPECT_TRUE(LibzipLoaded());
  EXPECT_TRUE(Libzip().usable()) << Libzip().error;
  // libzip itself read the file and refused it.
  EXPECT_EQ(result.error.rfind("the archive cannot be opened: ", 0), 0u) << result.error;
  EXPECT_EQ(result.error.find("could not be loaded"), std::string::npos) << result.error;
}

TEST(OnDemandLibrary, TheFirstParseOpensLibxmlAndNothingBefore) {
  ASSERT_FALSE(LibxmlLoaded()) << "something linked libxml2 into the program again";
  EXPECT_THROW(ParseXmlDocument("<a>"), XmlError);
  EXPECT_TRUE(LibxmlLoaded());
  EXPECT_EQ(ParseXmlDocument("<reply><name>你好</name></reply>").ChildText("name"), "你好");
  EXPECT_EQ(HtmlBodyText("<html><body><p>歌词</p><script>x()</script></body></html>"), "歌词");
}

constexpr const char* kLibxml[] = {"libxml2.so.2"};
constexpr const char* kMissing[] = {"libmiravon-not-installed.so.1"};
constexpr const char* kMissingThenLibxml[] = {"libmiravon-not-installed.so.1", "libxml2.so.2"};

// A table asking for one function the library has and one it has not.
struct PartlyThereFunctions {
  decltype(&::xmlStrdup) xmlStrdup = nullptr;
  void (*missing)() = nullptr;
  std::string error;

  bool usable() const { return error.empty(); }
  bool ResolveAll(void* handle) {
    return ResolveFunction(handle, "xmlStrdup", &xmlStrdup, "libxml2", &error) &&
           ResolveFunction(handle, "miravon_no_such_function", &missing, "libxml2", &error);
  }
};

TEST(OnDemandLibrary, AnOlderLibraryWithoutAFunctionIsNotUsedAtAll) {
  // The program keeps its tables to the end of the process; the test frees its own.
  const std::unique_ptr<const PartlyThereFunctions> table(
      OpenFunctionTable<PartlyThereFunctions>(kLibxml));
  EXPECT_FALSE(table->usable());
  EXPECT_EQ(table->error, "libxml2 has no miravon_no_such_function (too old a version)");
  // What was found before the missing one is not left for a caller to use.
  EXPECT_EQ(table->xmlStrdup, nullptr);
}

TEST(OnDemandLibrary, AMissingLibrarySaysWhyAndTheNextNameIsTried) {
  std::string error;
  EXPECT_EQ(OpenFirstLibrary(kMissing, &error), nullptr);
  EXPECT_NE(error.find("libmiravon-not-installed.so.1"), std::string::npos) << error;
  EXPECT_FALSE(AnyLibraryLoaded(kMissing));

  void* handle = OpenFirstLibrary(kMissingThenLibxml, &error);
  EXPECT_NE(handle, nullptr);
  EXPECT_EQ(error, "");
  if (handle)
    CloseLibrary(handle);
}

}  // namespace
}  // namespace miravon
