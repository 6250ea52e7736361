// The route table: every route is registered once, and every pattern is one the server can
// match (cpp-httplib compiles each as a std::regex when it is registered).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <utility>

#include "routes.h"

namespace miravon::service {
namespace {

TEST(RouteTable, EachMethodAndPathOnceWithAHandlerAndAPatternThatCompiles) {
  const auto routes = AllRoutes();
  ASSERT_FALSE(routes.empty());
  std::set<std::pair<RouteMethod, std::string>> seen;
  for (const Route& route : routes) {
    ASSERT_NE(route.pattern, nullptr);
    EXPECT_NE(route.handler, nullptr) << route.pattern;
    EXPECT_TRUE(seen.emplace(route.method, route.pattern).second)
        << "registered twice: " << route.pattern;
    EXPECT_NO_THROW(std::regex{route.pattern}) << route.pattern;
  }
}

// Paths the player and its pages use reach the route meant for them, and only that one.
TEST(RouteTable, PathsMatchTheirOwnRouteOnly) {
  const struct {
    RouteMethod method;
    const char* path;
    const char* pattern;
  } cases[] = {
      {RouteMethod::kGet, "/servlet/UserLoginPlayer", "/servlet/UserLoginPlayer"},
      {RouteMethod::kGet, "/media/song/12.mp3", R"(/media/song/(\d{1,18})\.mp3)"},
      {RouteMethod::kGet, "/download/song/7.mp3", R"(/download/song/(\d{1,18})\.mp3)"},
      {RouteMethod::kGet, "/pictures/face-3.bmp", R"(/pictures/(album|face)-(\d{1,18})\.bmp)"},
      {RouteMethod::kGet, "/space/diary.jsp", R"(/(space|info)/([a-z]{1,20})\.jsp)"},
      {RouteMethod::kGet, "/skins/blue.zip", R"(/skins/([^/]+))"},
      {RouteMethod::kPost, "/servlet/UserSongPlayer", "/servlet/UserSongPlayer"},
      {RouteMethod::kPost, "/servlet/PlayerCookie", "/servlet/PlayerCookie"},
  };
  const auto routes = AllRoutes();
  for (const auto& c : cases) {
    int matched = 0;
    std::string which;
    for (const Route& route : routes) {
      if (route.method == c.method && std::regex_match(c.path, std::regex(route.pattern))) {
        ++matched;
        which = route.pattern;
      }
    }
    EXPECT_EQ(matched, 1) << c.path;
    EXPECT_EQ(which, c.pattern) << c.path;
  }
}

}  // namespace
}  // namespace miravon::service
