#include "service.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string_view>

#include "core/base/files.h"
#include "core/text/strings.h"
#include "crypto.h"
#include "forwarded.h"
#include "http_util.h"
#include "pages.h"
#include "routes.h"

namespace miravon::service {

namespace {

std::mutex log_mutex;

void LogRequest(const std::vector<std::string>& proxies, const Request& req, const Response& res) {
  const std::string line = ClientAddress(proxies, ForwardedOf(req)) + " " + req.method + " " +
                           MaskPasswords(req.target) + " " + std::to_string(res.status) + "\n";
  std::lock_guard lock(log_mutex);
  std::fputs(line.c_str(), stderr);
}

// cpp-httplib's task queue is handed a job per accepted socket that runs the server's
// connection loop; here that job only gives the socket to the gate, at once, on the listening
// thread.
class InlineQueue final : public httplib::TaskQueue {
 public:
  explicit InlineQueue(ConnectionGate& gate) : gate_(gate) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { gate_.Stop(); }

 private:
  ConnectionGate& gate_;
};

}  // namespace

// cpp-httplib's server with its thread-per-connection loop replaced by the gate: the gate reads
// and holds connections, and calls the library's request processing for one request at a time.
class ServiceServer::GatedServer final : public httplib::Server {
 public:
  explicit GatedServer(const GateOptions& options)
      : gate_(options, [this](httplib::Stream& stream, bool last) {
          bool closed = false;
          const bool ok = process_request(stream, last, closed, [](Request&) {});
          return ok && !closed;
        }) {
    new_task_queue = [this] {
      gate_.Start();
      return new InlineQueue(gate_);
    };
  }

  ConnectionGate& gate() { return gate_; }
  // The library listens with a backlog of 5: a burst of new connections would have SYNs dropped
  // and retried a second later. Listening again on the bound socket raises it.
  void RaiseBacklog() { ::listen(svr_sock_, SOMAXCONN); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    gate_.Admit(sock);
    return true;
  }

  ConnectionGate gate_;
};

namespace {
GateOptions GateOptionsOf(const ServiceOptions& options) {
  GateOptions gate = options.gate;
  gate.workers = options.threads;
  return gate;
}
}  // namespace

ServiceServer::ServiceServer(ServiceStore& store, ServiceOptions options)
    : store_(store),
      options_(std::move(options)),
      server_(std::make_unique<GatedServer>(GateOptionsOf(options_))),
      login_by_account_(options_.login_per_account),
      login_by_address_(options_.login_per_address),
      creations_(options_.creations_per_address) {
  options_.data_dir = WithTrailingSlash(options_.data_dir);
  server_->set_payload_max_length(1 << 20);
  if (options_.log) {
    server_->set_logger(
        [proxies = options_.trusted_proxies](const Request& req, const Response& res) {
          LogRequest(proxies, req, res);
        });
  }
  server_->set_exception_handler([](const Request&, Response& res, const std::exception_ptr& ep) {
    try {
      std::rethrow_exception(ep);
    } catch (const BadRequest& e) {
      SendError(res, 400, e.what());
    } catch (const std::exception& e) {
      SendError(res, 500, "the service failed: " + std::string(e.what()));
    } catch (...) {
      SendError(res, 500, "the service failed");
    }
  });
  server_->set_error_handler([](const Request&, Response& res) {
    if (res.body.empty() && res.status == 404)
      SendError(res, 404, "no such page");
  });
  AddRoutes();
}

ServiceServer::~ServiceServer() = default;

int ServiceServer::Bind(const std::string& host, int port) {
  if (port == 0) {
    port_ = server_->bind_to_any_port(host);
  } else {
    port_ = server_->bind_to_port(host, port) ? port : -1;
  }
  if (port_ > 0)
    server_->RaiseBacklog();
  return port_;
}

bool ServiceServer::Run() {
  return server_->listen_after_bind();
}
void ServiceServer::Stop() {
  server_->stop();
}
bool ServiceServer::IsRunning() const {
  return server_->is_running();
}
ConnectionGate::Counts ServiceServer::GateCounts() const {
  return server_->gate().counts();
}

void ServiceServer::AddRoutes() {
  // The context outlives the server's handlers: both are this object's.
  context_ = std::make_unique<RouteContext>(
      RouteContext{store_, options_, port_, login_by_account_, login_by_address_, creations_});
  for (const Route& route : AllRoutes()) {
    auto handler = [context = context_.get(), call = route.handler](
                       const Request& req, Response& res) { call(*context, req, res); };
    if (route.method == RouteMethod::kGet)
      server_->Get(route.pattern, handler);
    else
      server_->Post(route.pattern, handler);
  }
}

}  // namespace miravon::service
