// A second start of the player while one runs: the one-copy guard ends it at once, but the files
// it was given (a selection opened from the file manager) go to the running player first, over
// that player's MPRIS service on the session bus, and its window comes to the front.
//
// The receiving side gathers the files that arrive together into one drop (OpenUriBatch), so a
// selection is added in its order and its first file plays, as a drop of the same files does.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace miravon {

// The URIs the running player is given for a second start's arguments, in their order: a local
// path (relative ones against working_dir) as a file:// URI, an address with a scheme and a
// "peloplayer///" command link as they are; empty arguments are left out.
QStringList HandOverUris(const std::vector<std::string>& arguments, const QString& working_dir);

// Sends every URI through OpenUri, all at once and in order, then asks for Raise, and waits for
// the answers (at most reply_ms in all). False when no player answered on the session bus.
// Needs a QCoreApplication.
bool HandOverToRunningPlayer(const QStringList& uris, int reply_ms = 5000);

// Files handed over one by one (each OpenUri is one file) become one drop: the batch is
// delivered once no further file has come for quiet_ms. Main thread only.
class OpenUriBatch : public QObject {
 public:
  using Deliver = std::function<void(const std::vector<std::string>&)>;
  OpenUriBatch(int quiet_ms, Deliver deliver, QObject* parent = nullptr);

  void Add(const std::vector<std::string>& files);
  bool pending() const { return !files_.empty(); }

 private:
  void Flush();

  Deliver deliver_;
  QTimer timer_;
  std::vector<std::string> files_;
};

}  // namespace miravon
