// The stand-in online service: every path, query and reply form the player uses, served over
// HTTP by cpp-httplib on top of the ServiceStore.
//
// Threads: cpp-httplib's listening thread hands each connection to a ConnectionGate, whose
// workers run the handlers once a whole request head has arrived; handlers share only the store
// (which leases one SQLite connection per call), the rate limits (each under its own mutex) and
// the read-only options. Log lines are written whole under a mutex. Stop() may be called from any
// thread and ends Run().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "connection_gate.h"
#include "rate_limit.h"
#include "store.h"

namespace httplib {
class Server;
}

namespace miravon::service {

struct RouteContext;

struct ServiceOptions {
  std::string data_dir;                           // ends in "/"; holds songs/, skins/, pictures/
  std::string report_salt = "MiravonStandInKey";  // the install-report salt agreed with the player
  std::string key_page_key = "5140625";           // the access key of the device key page
  std::int64_t install_bonus = 50;                // points of the one-time install bonus
  int threads = 32;                               // the gate's workers
  GateOptions gate;  // deadlines and bounds of waiting connections (its worker count is threads)
  // The request log: one line a request on standard error (under systemd, the journal).
  bool log = true;
  // The public address players reach the service at ("https://music.example.org"); empty: taken
  // from each request (see forwarded.h).
  std::string site;
  // Peers whose X-Forwarded-* headers are believed.
  std::vector<std::string> trusted_proxies;
  // Failed logins: each account, and each client address, may fail a few times, then waits.
  FailureBackoff::Options login_per_account{5, 1, 900, 3600, 100000};
  FailureBackoff::Options login_per_address{20, 1, 900, 3600, 100000};
  // Install identities and accounts made without a session, per client address.
  CreationLimit::Options creations_per_address{10, 60, 100000};
  // Hosts ("name" or "name:port") PlayerCookie may send the browser on to, besides the one the
  // request was addressed to.
  std::vector<std::string> own_hosts;
};

class ServiceServer {
 public:
  ServiceServer(ServiceStore& store, ServiceOptions options);
  ~ServiceServer();
  ServiceServer(const ServiceServer&) = delete;
  ServiceServer& operator=(const ServiceServer&) = delete;

  // Binds the address; port 0 picks a free one. The bound port, or -1 on failure.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); false when the server could not run.
  bool Run();
  void Stop();
  bool IsRunning() const;
  // The connections the gate holds now, by stage.
  ConnectionGate::Counts GateCounts() const;

 private:
  void AddRoutes();

  ServiceStore& store_;
  ServiceOptions options_;
  class GatedServer;
  // What the routes' handlers reach (routes.h); declared before the server, so it outlives the
  // handlers the server may still be running while it stops.
  std::unique_ptr<RouteContext> context_;
  std::unique_ptr<GatedServer> server_;
  FailureBackoff login_by_account_;
  FailureBackoff login_by_address_;
  CreationLimit creations_;
  int port_ = 0;
};

}  // namespace miravon::service
