/*
 * Turns an untrusted HTML banner page into a small fragment for the light view. ReduceBannerPage
 * parses the page with libxml2's HTML parser, then a Reducer walks the tree once, using its own
 * stack instead of recursion. The walk escapes text, drops listed elements along with everything
 * inside them, and writes out only allowed elements with checked attributes; any other element
 * gives only its content. Pictures go through AllowedPictureAddress, which resolves them with
 * Resolve and SplitAbsolute and checks the host, and the Reducer records each distinct picture
 * address. BannerPageRules limits nesting, table nesting, the number of written elements and the
 * number of pictures.
 */
#include "core/service/banner_page.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_set>

#include "core/lib/xml/libxml_on_demand.h"
#include "core/lib/xml/libxml_parse_guard.h"
#include "core/lib/xml/xml_tree.h"
#include "core/service/url_encode.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Vertical tab is not counted as blank, so Trim keeps it; Resolve then refuses it as a control
// byte.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Lowers ASCII letters only. UTF-8 and other bytes pass through unchanged, so a non-ASCII tag name
// never matches a known one.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// An address split as far as resolving needs: "scheme://authority" and the rest.
struct Address {
  std::string scheme;  // lower case
  std::string authority;
  std::string rest;  // path, query and fragment; empty or starting with '/'
};

// after_scheme must start with "//". The authority runs to the first '/', '?' or '#'. For example,
// "//host?q=1" gives authority "host" and rest "/?q=1". A missing authority, or one with '@' (user
// info), gives nullopt.
std::optional<Address> SplitAbsolute(std::string_view scheme, std::string_view after_scheme) {
  if (!after_scheme.starts_with("//"))
    return std::nullopt;
  after_scheme.remove_prefix(2);
  const std::size_t end = after_scheme.find_first_of("/?#");
  Address address;
  address.scheme = Lower(scheme);
  address.authority = std::string(after_scheme.substr(0, end));
  if (end != std::string_view::npos)
    address.rest = std::string(after_scheme.substr(end));
  if (address.authority.empty() || address.authority.find('@') != std::string::npos)
    return std::nullopt;
  if (!address.rest.empty() && address.rest.front() != '/')
    address.rest.insert(0, "/");
  return address;
}

// The scheme of reference when it has one ("name:" before any '/', '?' or '#').
std::optional<std::string_view> SchemeOf(std::string_view reference) {
  // A colon at index 0 leaves no scheme. A '/', '?' or '#' before the colon fails the character
  // check below, so "a/b:c" has no scheme.
  const std::size_t colon = reference.find(':');
  if (colon == std::string_view::npos || colon == 0)
    return std::nullopt;
  const std::string_view scheme = reference.substr(0, colon);
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(scheme.front()))
    return std::nullopt;
  for (char c : scheme) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
      return std::nullopt;
  }
  return scheme;
}

bool IsHttpScheme(std::string_view scheme) {
  return EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https");
}

// Yields an absolute http(s) address or nullopt. The base must itself be absolute http(s), because
// a relative reference takes its scheme, authority and directory from it.
std::optional<Address> Resolve(std::string_view base, std::string_view reference) {
  reference = Trim(reference);
  if (reference.empty())
    return std::nullopt;
  // This runs after trimming, so a blank inside the reference, such as "a b.png", is refused
  // rather than resolved.
  for (const char c : reference) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == ' ' || c == '\\')
      return std::nullopt;
  }
  const std::optional<std::string_view> base_scheme = SchemeOf(base);
  if (!base_scheme || !IsHttpScheme(*base_scheme))
    return std::nullopt;
  const std::optional<Address> page =
      SplitAbsolute(*base_scheme, base.substr(base_scheme->size() + 1));
  if (!page)
    return std::nullopt;
  // A reference with its own scheme must be http or https and written with "//". "http:pic.png"
  // has no authority, so it fails.
  if (const std::optional<std::string_view> scheme = SchemeOf(reference)) {
    if (!IsHttpScheme(*scheme))
      return std::nullopt;
    return SplitAbsolute(*scheme, reference.substr(scheme->size() + 1));
  }
  // A network-path reference ("//host/x") keeps the page's scheme.
  if (reference.starts_with("//"))
    return SplitAbsolute(page->scheme, reference);
  Address address = *page;
  std::string path = page->rest.substr(0, page->rest.find_first_of("?#"));
  if (reference.front() == '/') {
    address.rest = std::string(reference);
  } else if (reference.front() == '?' || reference.front() == '#') {
    // For the base above, "?y" gives "/a/b.html?y". With no path, it gives "/?y".
    address.rest = (path.empty() ? std::string("/") : path) + std::string(reference);
  } else {
    // Replaces everything after the last '/'. For the base above, "c.png" gives "/a/c.png".
    const std::size_t slash = path.rfind('/');
    address.rest = (slash == std::string::npos ? std::string("/") : path.substr(0, slash + 1)) +
                   std::string(reference);
  }
  return address;
}

// ---- The walk ---------------------------------------------------------------------------------

// Left out with everything inside them.
constexpr std::array<std::string_view, 22> kDropped = {
    "script", "style",  "head",     "title",    "iframe", "frame", "frameset", "object",
    "embed",  "applet", "noscript", "template", "svg",    "math",  "link",     "meta",
    "base",   "select", "textarea", "button",   "audio",  "video"};

// Written out, with the attributes each may keep.
enum class Kind { kPlain, kTable, kTablePart, kLink, kPicture, kFont, kEmpty };

// Pairs a lower-case tag name with the Kind that decides which attributes KeepAttribute lets
// through.
struct Allowed {
  std::string_view name;
  Kind kind;
};

constexpr std::array<Allowed, 38> kAllowed = {{
    {"p", Kind::kPlain},         {"div", Kind::kPlain},        {"center", Kind::kPlain},
    {"span", Kind::kPlain},      {"b", Kind::kPlain},          {"strong", Kind::kPlain},
    {"i", Kind::kPlain},         {"em", Kind::kPlain},         {"u", Kind::kPlain},
    {"s", Kind::kPlain},         {"small", Kind::kPlain},      {"big", Kind::kPlain},
    {"sub", Kind::kPlain},       {"sup", Kind::kPlain},        {"code", Kind::kPlain},
    {"pre", Kind::kPlain},       {"blockquote", Kind::kPlain}, {"ul", Kind::kPlain},
    {"ol", Kind::kPlain},        {"li", Kind::kPlain},         {"h1", Kind::kPlain},
    {"h2", Kind::kPlain},        {"h3", Kind::kPlain},         {"h4", Kind::kPlain},
    {"h5", Kind::kPlain},        {"h6", Kind::kPlain},         {"nobr", Kind::kPlain},
    {"table", Kind::kTable},     {"tbody", Kind::kTablePart},  {"thead", Kind::kTablePart},
    {"tfoot", Kind::kTablePart}, {"tr", Kind::kTablePart},     {"td", Kind::kTablePart},
    {"th", Kind::kTablePart},    {"a", Kind::kLink},           {"img", Kind::kPicture},
    {"font", Kind::kFont},       {"br", Kind::kEmpty},
}};

// Expects a name already lowered by Run. "hr" is handled outside the table and gets the same Kind
// as "br", so it is written with no content and no end tag.
std::optional<Kind> KindOf(std::string_view name) {
  for (const Allowed& allowed : kAllowed) {
    if (allowed.name == name)
      return allowed.kind;
  }
  if (name == "hr")
    return Kind::kEmpty;
  return std::nullopt;
}

void Escape(std::string_view text, std::string& out) {
  out += HtmlEscape(text);
}

// libxml2 stores an attribute's value as child nodes, so their contents are joined. An attribute
// with no value gives "".
std::string AttributeValue(const xmlAttr* attribute) {
  std::string value;
  for (const xmlNode* part = attribute->children; part; part = part->next) {
    if (part->content)
      value += reinterpret_cast<const char*>(part->content);
  }
  return value;
}

// A whole number up to max, with an optional '%' where percent allows it.
bool IsSize(std::string_view value, int max, bool percent) {
  if (percent && value.ends_with('%'))
    value.remove_suffix(1);
  // At most four digits, so the number stays at or below 9999 and cannot overflow. With percent,
  // "100%" becomes "100", which passes a max of 4000; "12345" is refused.
  if (value.empty() || value.size() > 4)
    return false;
  int number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9')
      return false;
    number = number * 10 + (c - '0');
  }
  return number <= max;
}

bool IsKeyword(std::string_view value, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return EqualsIgnoreCase(value, word); });
}

// "#rgb", "#rrggbb" or a colour name of letters.
bool IsColour(std::string_view value) {
  // A colour name is 1 to 20 ASCII letters. A hex form must have exactly 3 or 6 hex digits after
  // '#'.
  if (value.empty() || value.size() > 20)
    return false;
  if (value.front() == '#') {
    if (value.size() != 4 && value.size() != 7)
      return false;
    return std::all_of(value.begin() + 1, value.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
  }
  return std::all_of(value.begin(), value.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Whether the attribute name=value may stay on an element of this kind and name.
bool KeepAttribute(Kind kind, std::string_view element, std::string_view name,
                   std::string_view value) {
  // "align" is checked first, so it may stay on every kind, links and plain elements included.
  if (name == "align")
    return IsKeyword(value, {"left", "right", "center", "justify"});
  switch (kind) {
    case Kind::kTable:
      if (name == "width")
        return IsSize(value, 4000, true);
      if (name == "border")
        return IsSize(value, 10, false);
      if (name == "cellpadding" || name == "cellspacing")
        return IsSize(value, 50, false);
      return name == "bgcolor" && IsColour(value);
    case Kind::kTablePart:
      // tbody, thead, tfoot and tr keep only valign. All size and colour attributes are for td and
      // th.
      if (element != "td" && element != "th")
        return name == "valign" && IsKeyword(value, {"top", "middle", "bottom"});
      if (name == "width" || name == "height")
        return IsSize(value, 4000, name == "width");
      if (name == "colspan" || name == "rowspan")
        return IsSize(value, 20, false);
      if (name == "valign")
        return IsKeyword(value, {"top", "middle", "bottom"});
      if (name == "nowrap")
        return true;
      return name == "bgcolor" && IsColour(value);
    case Kind::kPicture:
      return (name == "width" || name == "height") && IsSize(value, 2000, false);
    case Kind::kFont:
      if (name == "color")
        return IsColour(value);
      // One or two characters from 0-7, '+' and '-', such as "3" or "+2".
      if (name == "size")
        return value.size() <= 2 && !value.empty() &&
               std::all_of(value.begin(), value.end(),
                           [](char c) { return (c >= '0' && c <= '7') || c == '+' || c == '-'; });
      return false;
    // A link's href is decided by Reducer::Open. All other attributes on links, plain elements and
    // empty elements are dropped, except align above.
    case Kind::kLink:
    case Kind::kPlain:
    case Kind::kEmpty:
      return false;
  }
  return false;
}

// Use once: Run moves out_ away, and the counters describe only the current walk.
class Reducer {
  // One level of the walk.
  struct Frame {
    // The next sibling is saved before descending, so the frame resumes after the child's subtree.
    const xmlNode* next;  // the next sibling to visit at this level
    std::string close;    // written when the level ends
    // The steps record what Open added to depth_, tables_ and flattened_tables_, and the pop
    // subtracts them. This keeps the counters equal to the number of open levels.
    int depth_step;       // 1 when the level's element was written out
    int table_step;       // 1 when it was a written table
    int flattened_step;   // 1 when it was a table left out
  };

 public:
  explicit Reducer(const BannerPageRules& rules) : rules_(rules) {}

  BannerPage Run(const xmlNode* top) {
    // An explicit stack: a hostile page may nest without limit.
    std::vector<Frame> stack;
    // The root frame has no close text and no steps, so popping it changes nothing.
    stack.push_back({top, {}, 0, 0, 0});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const xmlNode* node = frame.next;
      // The level is finished: its end tag, or the blank of a left-out cell, is written after all
      // its content.
      if (!node) {
        out_.html += frame.close;
        depth_ -= frame.depth_step;
        tables_ -= frame.table_step;
        flattened_tables_ -= frame.flattened_step;
        stack.pop_back();
        continue;
      }
      frame.next = node->next;
      if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        if (node->content)
          Escape(reinterpret_cast<const char*>(node->content), out_.html);
        continue;
      }
      // Comments, processing instructions and other node kinds are skipped along with anything
      // under them.
      if (node->type != XML_ELEMENT_NODE || !node->name)
        continue;
      const std::string name = Lower(reinterpret_cast<const char*>(node->name));
      if (std::find(kDropped.begin(), kDropped.end(), name) != kDropped.end())
        continue;
      // Every element that is not dropped gets a frame, whether or not Open writes its tags. This
      // is how left-out elements keep their text.
      Frame child{node->children, {}, 0, 0, 0};
      Open(node, name, child);
      stack.push_back(std::move(child));
    }
    return std::move(out_);
  }

 private:
  // Writes the element's start when it is kept; child says how to end it.
  void Open(const xmlNode* node, const std::string& name, Frame& child) {
    const std::optional<Kind> kind = KindOf(name);
    if (!kind)
      return;  // unknown: its content only
    const bool table_part = *kind == Kind::kTable || *kind == Kind::kTablePart;
    // A table is flattened when tables_ already reaches max_table_depth, or when it sits inside a
    // flattened table. With the default of 3, the fourth nested table and every table part inside
    // it lose their tags until it closes.
    if (*kind == Kind::kTable && (tables_ >= rules_.max_table_depth || flattened_tables_ > 0)) {
      child.flattened_step = 1;
      ++flattened_tables_;
    }
    // Once depth or element limits are reached, later elements lose their tags but their text is
    // still written.
    const bool keep = depth_ < rules_.max_depth && elements_ < rules_.max_elements &&
                      !(table_part && flattened_tables_ > 0);
    if (!keep) {
      // Left out: a cell's text is kept apart from the next one's.
      if (table_part)
        child.close = " ";
      else if (*kind == Kind::kEmpty)
        out_.html += ' ';
      return;
    }
    std::string start = "<" + name;
    if (*kind == Kind::kPicture) {
      const std::optional<std::string> src = PictureOf(node);
      // Returning here writes no start tag and adds no step, so an img without an allowed src
      // leaves nothing but its text, if it has any.
      if (!src)
        return;  // a picture that may not be fetched is not shown
      start += " src=\"";
      Escape(*src, start);
      start += '"';
    }
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
      if (!attribute->name)
        continue;
      const std::string attribute_name = Lower(reinterpret_cast<const char*>(attribute->name));
      const std::string value = AttributeValue(attribute);
      if (*kind == Kind::kLink && attribute_name == "href") {
        // An href is kept whenever it is at most 2048 bytes with no byte below 0x20. It is escaped
        // but not resolved.
        if (value.size() <= 2048 && std::none_of(value.begin(), value.end(), [](char c) {
              return static_cast<unsigned char>(c) < 0x20;
            })) {
          start += " href=\"";
          Escape(value, start);
          start += '"';
        }
      } else if (KeepAttribute(*kind, name, attribute_name, value)) {
        start += " " + attribute_name + "=\"";
        Escape(value, start);
        start += '"';
      }
    }
    start += '>';
    out_.html += start;
    // elements_ counts start tags actually written, which is what max_elements bounds.
    ++elements_;
    if (*kind == Kind::kPicture || *kind == Kind::kEmpty)
      return;  // no content, no end tag
    // Only elements with content raise depth_. A written table also raises tables_, and the pop
    // undoes both.
    child.close = "</" + name + ">";
    child.depth_step = 1;
    ++depth_;
    if (*kind == Kind::kTable) {
      child.table_step = 1;
      ++tables_;
    }
  }

  std::optional<std::string> PictureOf(const xmlNode* node) {
    // The limit counts distinct addresses. Once max_pictures is reached, any further img is left
    // out, including one that repeats an address already listed.
    if (out_.pictures.size() >= rules_.max_pictures)
      return std::nullopt;
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
      // Only the first src attribute counts. If its address is not allowed, the picture is not
      // shown, even when a later src would pass.
      if (!attribute->name ||
          !EqualsIgnoreCase(reinterpret_cast<const char*>(attribute->name), "src"))
        continue;
      std::optional<std::string> address =
          AllowedPictureAddress(rules_.base, AttributeValue(attribute), rules_.picture_hosts);
      // seen_ keeps pictures free of repeats. A repeated address is still written into each img
      // that uses it.
      if (address && seen_.insert(*address).second)
        out_.pictures.push_back(*address);
      return address;
    }
    return std::nullopt;
  }

  // Held by reference, so the rules must outlive the Reducer. ReduceBannerPage keeps it alive only
  // for the call.
  const BannerPageRules& rules_;
  BannerPage out_;
  std::unordered_set<std::string> seen_;
  int depth_ = 0;
  int tables_ = 0;
  int flattened_tables_ = 0;
  std::size_t elements_ = 0;
};

}  // namespace

std::optional<std::string> AllowedPictureAddress(std::string_view base, std::string_view reference,
                                                 const std::vector<std::string>& hosts) {
  const std::optional<Address> address = Resolve(base, reference);
  if (!address)
    return std::nullopt;
  // Compares against the whole authority, port included, ignoring ASCII case: "host:8080" matches
  // "HOST:8080" but not "host". Empty entries never match.
  const bool allowed = std::any_of(hosts.begin(), hosts.end(), [&](const std::string& host) {
    return !host.empty() && EqualsIgnoreCase(host, address->authority);
  });
  if (!allowed)
    return std::nullopt;
  // Bytes beyond ASCII (a UTF-8 name, or bytes that are no text at all) are written as "%XX":
  // the address is then plain ASCII and reads back the same from the reduced page.
  std::string out = address->scheme + "://" + address->authority;
  // An empty rest becomes "/". Bytes from 0x80 up are escaped as upper-case %XX; for example, the
  // UTF-8 "é" in "/a/é.png" gives "/a/%C3%A9.png".
  for (const char c : address->rest.empty() ? std::string("/") : address->rest) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      AppendPercentEscape(out, byte, /*upper_case=*/true);
    }
  }
  return out;
}

BannerPage ReduceBannerPage(std::string_view html, const BannerPageRules& rules) {
  // Both limits are checked before any parsing, so an oversized page throws instead of returning
  // an empty page.
  if (html.size() > rules.max_bytes || html.size() > kMaxMarkupBytes)
    throw XmlError("the banner page is too large");
  // An empty page never reaches the parser and gives an empty html string with no pictures.
  if (html.empty())
    return {};
  QuietLibxmlErrors quiet;
  // NONET keeps the parser off the network. RECOVER turns broken markup into a tree instead of a
  // failure, and the error and warning flags, together with QuietLibxmlErrors, keep the parser's
  // messages out of the output.
  const int options =
      HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER;
  const LibxmlDocPtr doc(Libxml().htmlReadMemory(html.data(), static_cast<int>(html.size()),
                                                 nullptr, "UTF-8", options));
  // If nothing could be parsed, or the document has no root element, the result is an empty page
  // rather than an error.
  if (!doc)
    return {};
  const xmlNode* top = Libxml().xmlDocGetRootElement(doc.get());
  if (!top)
    return {};
  return Reducer(rules).Run(top);
}

}  // namespace miravon
