// The banner page reduced to what the light view shows: kept and dropped markup, picture
// addresses, and the bounds against pages made to hurt the view.
#include "core/service/banner_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/lib/xml/xml_tree.h"

namespace miravon {
namespace {

const std::vector<std::string> kHosts = {"svc.example:8580", "Site.Example"};

BannerPageRules Rules() {
  BannerPageRules rules;
  rules.base = "http://svc.example:8580/ads/guanggao.jsp?x=1";
  rules.picture_hosts = kHosts;
  return rules;
}

std::string Repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += part;
  return out;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST(BannerPictureAddressTest, ResolvesAndChecksEveryForm) {
  const std::string base = "http://svc.example:8580/ads/guanggao.jsp?x=1";
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      // Relative forms resolve against the page, on the service's host.
      {"/pic.png", "http://svc.example:8580/pic.png"},
      {"pic.png", "http://svc.example:8580/ads/pic.png"},
      {"../up.png", "http://svc.example:8580/ads/../up.png"},
      {"?p=2", "http://svc.example:8580/ads/guanggao.jsp?p=2"},
      {"  /trimmed.png\n", "http://svc.example:8580/trimmed.png"},
      {"//site.example/a.gif", "http://site.example/a.gif"},
      // Absolute http(s) on an allowed host, ASCII case ignored.
      {"https://SITE.example/b.jpg", "https://SITE.example/b.jpg"},
      {"HTTP://svc.example:8580", "http://svc.example:8580/"},
      {"http://svc.example:8580?q", "http://svc.example:8580/?q"},
      // Another host, another port, a user name: refused.
      {"http://evil.example/a.png", std::nullopt},
      {"http://svc.example/a.png", std::nullopt},
      {"http://svc.example:8580@evil.example/a.png", std::nullopt},
      {"//evil.example/a.png", std::nullopt},
      // Local and other schemes: refused.
      {"file:///dev/zero", std::nullopt},
      {"FILE:/etc/passwd", std::nullopt},
      {"qrc:/images/x.png", std::nullopt},
      {"data:image/png;base64,AAAA", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"ftp://svc.example:8580/a.png", std::nullopt},
      {"http:/svc.example:8580/a.png", std::nullopt},
      // Bytes beyond ASCII are written as %XX, valid UTF-8 or not.
      {"/图.png", "http://svc.example:8580/%E5%9B%BE.png"},
      {"/a\xff\xfe.png?q=\xe4", "http://svc.example:8580/a%FF%FE.png?q=%E4"},
      // Characters a browser would bend: refused.
      {"/a b.png", std::nullopt},
      {"/a\\b.png", std::nullopt},
      {"\\\\evil.example\\a.png", std::nullopt},
      {"/a\tb.png", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& [reference, expected] : cases)
    EXPECT_EQ(AllowedPictureAddress(base, reference, kHosts), expected) << reference;
  // A bare local path is an address on the service, never a file.
  EXPECT_EQ(AllowedPictureAddress(base, "/dev/zero", kHosts), "http://svc.example:8580/dev/zero");
  // No base of its own, or one that is not http(s): nothing resolves.
  EXPECT_EQ(AllowedPictureAddress("file:///tmp/page.html", "/a.png", kHosts), std::nullopt);
  EXPECT_EQ(AllowedPictureAddress("", "http://svc.example:8580/a.png", kHosts), std::nullopt);
  EXPECT_EQ(AllowedPictureAddress(base, "/a.png", {}), std::nullopt);
}

TEST(BannerPageTest, KeepsTextLinksPicturesAndSimpleLayout) {
  const BannerPage page = ReduceBannerPage(
      "<html><head><title>t</title><style>p{background:url(file:///dev/zero)}</style></head>"
      "<body bgcolor=red onload=\"x()\"><center><p align=center>新歌 &amp; <b>热卖</b></p>"
      "<a href=\"peloplayer///play/album/5\" onclick=\"y()\">听</a><br>"
      "<img src=\"/pic.png\" width=\"120\" height=\"big\" style=\"x\">"
      "<table width=\"100%\" border=1 background=\"file:///etc/passwd\"><tr><td colspan=2 "
      "bgcolor=\"#ff0000\">a</td><td width=\"9999999\">b</td></tr></table>"
      "<font color=\"#123\" size=\"+1\" face=\"x\">f</font></center></body></html>",
      Rules());
  EXPECT_EQ(page.html,
            "<center><p align=\"center\">新歌 &amp; <b>热卖</b></p>"
            "<a href=\"peloplayer///play/album/5\">听</a><br>"
            "<img src=\"http://svc.example:8580/pic.png\" width=\"120\">"
            "<table width=\"100%\" border=\"1\"><tr><td colspan=\"2\" "
            "bgcolor=\"#ff0000\">a</td><td>b</td></tr></table>"
            "<font color=\"#123\" size=\"+1\">f</font></center>");
  EXPECT_EQ(page.pictures, std::vector<std::string>{"http://svc.example:8580/pic.png"});
}

TEST(BannerPageTest, DropsWhatCouldRunOrLoadSomething) {
  const char* pages[] = {
      "<script>alert(1)</script>",
      "<style>@import url(file:///etc/passwd);</style>",
      "<iframe src=\"file:///etc/passwd\">inner</iframe>",
      "<object data=\"/dev/zero\">o</object><embed src=\"/dev/zero\">",
      "<link rel=stylesheet href=\"file:///dev/zero\"><meta http-equiv=refresh content=0>",
      "<textarea>secret</textarea><select><option>o</option></select>",
      "<svg><image href=\"file:///dev/zero\"/></svg>",
  };
  for (const char* html : pages) {
    const BannerPage page = ReduceBannerPage(std::string("<p>ok</p>") + html, Rules());
    EXPECT_EQ(page.html, "<p>ok</p>") << html;
    EXPECT_TRUE(page.pictures.empty()) << html;
  }
}

TEST(BannerPageTest, PicturesFromElsewhereAreLeftOut) {
  const BannerPage page = ReduceBannerPage(
      "<img src=\"file:///dev/zero\"><img src=\"/dev/zero\"><img src=\"qrc:/x.png\">"
      "<img src=\"http://evil.example/a.png\"><img><img src=\"/a.png\"><img src=\"a.png\">"
      "<img src=\"/a.png\"><IMG SRC=\"//site.example/b.png\">",
      Rules());
  EXPECT_EQ(page.pictures, (std::vector<std::string>{
                               "http://svc.example:8580/dev/zero", "http://svc.example:8580/a.png",
                               "http://svc.example:8580/ads/a.png", "http://site.example/b.png"}));
  EXPECT_EQ(page.html.find("file:"), std::string::npos);
  EXPECT_EQ(page.html.find("qrc:"), std::string::npos);
  EXPECT_EQ(page.html.find("evil"), std::string::npos);
  EXPECT_EQ(Count(page.html, "<img"), 5u);  // the repeated picture is shown twice

  BannerPageRules few = Rules();
  few.max_pictures = 2;
  EXPECT_EQ(ReduceBannerPage("<img src=a><img src=b><img src=c>", few).pictures.size(), 2u);
}

TEST(BannerPageTest, MarkupInTextAndAttributesStaysText) {
  const BannerPage page = ReduceBannerPage(
      "<p>&lt;img src=&quot;/dev/zero&quot;&gt;</p><a href='x\"><img src=/dev/zero>'>l</a>",
      Rules());
  EXPECT_EQ(page.html,
            "<p>&lt;img src=&quot;/dev/zero&quot;&gt;</p>"
            "<a href=\"x&quot;&gt;&lt;img src=/dev/zero&gt;\">l</a>");
  EXPECT_TRUE(page.pictures.empty());
}

TEST(BannerPageTest, DeepNestingIsCutAndItsTextKept) {
  // Below the parser's own limit (it drops what lies deeper than a few hundred levels) the text
  // of every level is kept, and only the outer levels keep their elements.
  std::string tables;
  for (int i = 0; i < 60; ++i)
    tables += "<table><tr><td>[" + std::to_string(i) + "]";
  const BannerPage cut = ReduceBannerPage(tables, Rules());
  EXPECT_EQ(Count(cut.html, "<table"), 3u);
  EXPECT_EQ(Count(cut.html, "</table>"), 3u);
  for (int i = 0; i < 60; ++i)
    EXPECT_NE(cut.html.find("[" + std::to_string(i) + "]"), std::string::npos) << i;

  std::string divs = Repeat("<div>", 200) + "deep";
  const BannerPage deep = ReduceBannerPage(divs, Rules());
  EXPECT_EQ(Count(deep.html, "<div>"), static_cast<std::size_t>(Rules().max_depth));
  EXPECT_EQ(Count(deep.html, "</div>"), static_cast<std::size_t>(Rules().max_depth));
  EXPECT_NE(deep.html.find("deep"), std::string::npos);

  // Far deeper pages: 3,000 nested tables and 100,000 nested divs give a small, balanced page.
  BannerPageRules rules = Rules();
  rules.max_bytes = 1u << 20;
  for (const std::string& page :
       {Repeat("<table><tr><td>x", 3000), Repeat("<div>", 100000) + "deep"}) {
    const BannerPage reduced = ReduceBannerPage(page, rules);
    EXPECT_LE(Count(reduced.html, "<table"), 3u);
    EXPECT_EQ(Count(reduced.html, "<table"), Count(reduced.html, "</table>"));
    EXPECT_LE(Count(reduced.html, "<div>"), static_cast<std::size_t>(rules.max_depth));
    EXPECT_EQ(Count(reduced.html, "<div>"), Count(reduced.html, "</div>"));
    EXPECT_LT(reduced.html.size(), 64u << 10);
  }
}

TEST(BannerPageTest, ElementsBeyondTheCapBecomeText) {
  std::string many;
  for (int i = 0; i < 5000; ++i)
    many += "<b>x</b>";
  BannerPageRules rules = Rules();
  rules.max_elements = 100;
  const BannerPage page = ReduceBannerPage(many, rules);
  EXPECT_EQ(Count(page.html, "<b>"), 100u);
  EXPECT_EQ(Count(page.html, "x"), 5000u);
}

TEST(BannerPageTest, SizeBoundsAndEmptyPages) {
  BannerPageRules rules = Rules();
  rules.max_bytes = 100;
  EXPECT_THROW(ReduceBannerPage(std::string(101, 'a'), rules), XmlError);
  EXPECT_NE(ReduceBannerPage(std::string(100, 'a'), rules).html.find(std::string(100, 'a')),
            std::string::npos);
  EXPECT_EQ(ReduceBannerPage("", Rules()).html, "");
  EXPECT_EQ(ReduceBannerPage(std::string("\0\xff\xfe<", 4), Rules()).pictures.size(), 0u);
}

}  // namespace
}  // namespace miravon
