// Feeds arbitrary bytes to the banner page's reduction: it must return or refuse, and what it
// returns must name only pictures on the allowed hosts and reducing it again may name no picture it
// did not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/lib/xml/xml_tree.h"
#include "core/service/banner_page.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  BannerPageRules rules;
  rules.base = "http://svc.example:8580/guanggao.jsp";
  rules.picture_hosts = {"svc.example:8580", "site.example"};
  BannerPage page;
  try {
    page = ReduceBannerPage(bytes, rules);
  } catch (const XmlError&) {
    return 0;
  }
  for (const std::string& picture : page.pictures) {
    if (!picture.starts_with("http://svc.example:8580/") &&
        !picture.starts_with("https://svc.example:8580/") &&
        !picture.starts_with("http://site.example/") &&
        !picture.starts_with("https://site.example/"))
      std::abort();
  }
  if (page.html.size() > bytes.size() * 8 + 4096)
    std::abort();  // the reduction never grows a page much (only escapes and end tags)
  try {
    const BannerPage again = ReduceBannerPage(page.html, rules);
    for (const std::string& picture : again.pictures) {
      if (std::find(page.pictures.begin(), page.pictures.end(), picture) == page.pictures.end())
        std::abort();
    }
  } catch (const XmlError&) {
    // a reduced page may be larger than the cap; nothing to compare
  }
  return 0;
}
