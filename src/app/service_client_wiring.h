// Connects the pieces of the service client to each other once they all exist: the account
// session over the request channel, the command links of the pages (the play-list worker, the
// form posts, the login), the refresh timer that other exchanges pause, and the session cookies
// that sign in the log-out browser and the web pages after a login.
//
// Threads: main thread only; the form posts of the "add" command links run on the web link's
// fetch worker (joined when the link goes), since their replies are never used.
#pragma once

#include <string>

namespace miravon {

class AccountLink;
class ServiceLink;
class ServicePlayLink;
class WebLink;

void WireServiceClient(ServiceLink& service, AccountLink& account, ServicePlayLink& play,
                       WebLink& web);

// The host part of a "host:port" service address, as a cookie's domain names it.
std::string CookieDomainOf(const std::string& service_host);

}  // namespace miravon
