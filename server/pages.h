// The service's HTML pages: the chart, video and photo pages, search results, the banner, the
// promotions and the account pages. Every value written into a page is escaped; command links
// ("peloplayer///...") carry only numeric ids.
#pragma once

#include <string>
#include <vector>

#include "store.h"

namespace miravon::service {

// A whole page with the title and the body markup (already escaped by the caller's helpers).
std::string PageShell(const std::string& title, const std::string& body);

std::string ChartPage(const std::vector<Song>& songs, const std::vector<Album>& albums);
std::string VideoPage(const std::vector<Song>& songs);
std::string PhotoPage(const std::vector<Album>& albums);
std::string SearchPage(const std::string& keyword, const std::string& type,
                       const std::vector<Song>& songs, const std::vector<Album>& albums);
std::string BannerPage(const std::vector<Album>& albums);
std::string PromotionPage(const std::string& title, const std::vector<Album>& albums);
std::string MessagePage(const std::string& title, const std::string& message);
std::string RegistrationPage(const std::string& message);
std::string ForgottenPasswordPage(const std::string& message);
std::string PointCardPage(const User* user, const std::string& message);
std::string CommunityPage(const std::string& title, const User* user);

// The album picture and face addresses, relative to the service root.
std::string AlbumPicturePath(std::int64_t album_id);
std::string FacePicturePath(std::int64_t user_id);

// A small picture (24-bit BMP) in colours derived from the seed, for album covers and faces.
std::string MakePicture(std::int64_t seed, int width, int height);

}  // namespace miravon::service
