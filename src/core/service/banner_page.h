// The service's banner page, made safe for the light view that shows it. The page comes from
// the network, so before any of it reaches the view it is parsed with libxml2's HTML parser,
// bounded in size, nesting and number of elements, and written out again with only what the
// light view shows: text, links, pictures and simple layout (paragraphs, lists, tables, fonts).
// Scripts, styles, frames, forms and every attribute that could load something are dropped.
// A picture is kept only when its address is http or https on one of the service's own hosts;
// its address is written out absolute, and the list of them is what may be fetched.
//
// Pure functions: any thread may call them (the banner calls them off the main thread).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace miravon {

struct BannerPageRules {
  // The page's own address (http or https), against which relative addresses are resolved.
  std::string base;
  // The hosts pictures may come from, as "host" or "host:port" (ASCII case is ignored).
  std::vector<std::string> picture_hosts;
  // A larger page is not shown at all.
  std::size_t max_bytes = 512u << 10;
  // Elements nested deeper than this are left out, their text kept.
  int max_depth = 24;
  // Tables inside this many tables are left out, their text kept.
  int max_table_depth = 3;
  // The elements written out; after that only text.
  std::size_t max_elements = 3000;
  // The pictures kept; later ones are left out.
  std::size_t max_pictures = 24;
};

struct BannerPage {
  std::string html;                   // a fragment the light view can take as it is
  std::vector<std::string> pictures;  // absolute addresses of the pictures in it, each once
};

// The reduced page. Throws XmlError (core/lib/xml/xml_tree.h) for a page over max_bytes or when
// the parser cannot be loaded; any other input gives a page, perhaps an empty one.
BannerPage ReduceBannerPage(std::string_view html, const BannerPageRules& rules);

// The absolute http(s) address of reference as seen from the page at base, when it names a
// picture that may be fetched: the scheme http or https, a host among hosts, no user name, no
// blanks, control characters or backslashes. nullopt otherwise.
std::optional<std::string> AllowedPictureAddress(std::string_view base, std::string_view reference,
                                                 const std::vector<std::string>& hosts);

}  // namespace miravon
