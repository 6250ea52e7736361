// The device routes: the device key page and the skins it names.
#include <string>
#include <vector>

#include "http_util.h"
#include "routes.h"

namespace miravon::service {
namespace {

void KeyPage(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues q = RequestQuery(req);
  // The key parameter must equal the configured key before the store is read at all.
  if (ValueOr(q, "key") != c.options.key_page_key) {
    SendError(res, 403, "wrong access key");
    return;
  }
  const std::string mid = ValueOr(q, "MID");
  if (mid.empty())
    throw BadRequest("missing MID");
  const auto device = c.store.FindDevice(mid);
  // op=40MID answers only the point count, 0 for an unknown MID.
  if (ValueOr(q, "op") == "40MID") {
    SendText(res, std::to_string(device ? device->bonus_points : 0));
    return;
  }
  // A device with no skin is answered like an unknown one, with "0".
  if (!device || device->skin.empty()) {
    SendText(res, "0");
    return;
  }
  // Five CRLF-separated lines: "1", the MID, the points, the skin's absolute address under
  // /skins/, and the device name.
  SendText(res, "1\r\n" + device->mid + "\r\n" + std::to_string(device->bonus_points) + "\r\n" +
                    c.Base(req) + "/skins/" + device->skin + "\r\n" + device->name);
}

void Skin(const RouteContext& c, const Request& req, Response& res) {
  const std::string name = req.matches[1];
  // The pattern already rules out slashes; SafePathPart must also accept the name before it is
  // joined to the skins directory.
  if (!SafePathPart(name) ||
      !SendFile(req, res, c.options.data_dir + "skins/" + name, "application/zip"))
    SendError(res, 404, "no such skin");
}

}  // namespace

std::span<const Route> DeviceRoutes() {
  static constexpr Route kRoutes[] = {
      {RouteMethod::kGet, "/key.html", KeyPage},
      {RouteMethod::kGet, R"(/skins/([^/]+))", Skin},
  };
  return kRoutes;
}

}  // namespace miravon::service
