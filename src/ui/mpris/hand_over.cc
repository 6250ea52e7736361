#include "ui/mpris/hand_over.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "core/service/command_link.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

constexpr char kService[] = "org.mpris.MediaPlayer2.miravon";
constexpr char kObject[] = "/org/mpris/MediaPlayer2";

}  // namespace

QStringList HandOverUris(const std::vector<std::string>& arguments, const QString& working_dir) {
  QStringList uris;
  for (const std::string& argument : arguments) {
    const std::string_view trimmed = TrimBlanks(argument);
    if (trimmed.empty())
      continue;
    const QString text = QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    if (IsCommandLinkAddress(trimmed)) {
      uris << text;
      continue;
    }
    // An address with a scheme ("http://...") goes as it is; anything else is a path.
    const QUrl url(text);
    if (!text.startsWith('/') && url.isValid() && url.scheme().size() > 1 &&
        text.contains(QStringLiteral("://"))) {
      uris << QString::fromLatin1(url.toEncoded());
      continue;
    }
    const QString path = QFileInfo(QDir(working_dir), text).absoluteFilePath();
    uris << QString::fromLatin1(QUrl::fromLocalFile(QDir::cleanPath(path)).toEncoded());
  }
  return uris;
}

bool HandOverToRunningPlayer(const QStringList& uris, int reply_ms) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return false;
  // All calls leave at once, in order (one connection keeps the order), so the player receives
  // them together and makes one drop of them.
  std::vector<QDBusPendingCall> calls;
  for (const QString& uri : uris) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kObject, QStringLiteral("org.mpris.MediaPlayer2.Player"),
        QStringLiteral("OpenUri"));
    call << uri;
    calls.push_back(bus.asyncCall(call, reply_ms));
  }
  calls.push_back(bus.asyncCall(
      QDBusMessage::createMethodCall(kService, kObject, QStringLiteral("org.mpris.MediaPlayer2"),
                                     QStringLiteral("Raise")),
      reply_ms));
  // Each call has its own time-out from when it left, so the waits end within reply_ms.
  bool answered = false;
  for (QDBusPendingCall& call : calls) {
    call.waitForFinished();
    answered = answered || !call.isError();
  }
  return answered;
}

OpenUriBatch::OpenUriBatch(int quiet_ms, Deliver deliver, QObject* parent)
    : QObject(parent), deliver_(std::move(deliver)) {
  timer_.setSingleShot(true);
  timer_.setInterval(quiet_ms);
  connect(&timer_, &QTimer::timeout, this, &OpenUriBatch::Flush);
}

void OpenUriBatch::Add(const std::vector<std::string>& files) {
  if (files.empty())
    return;
  files_.insert(files_.end(), files.begin(), files.end());
  timer_.start();  // restarted by each file: the batch goes once they stop coming
}

void OpenUriBatch::Flush() {
  std::vector<std::string> files;
  files.swap(files_);
  if (!files.empty() && deliver_)
    deliver_(files);
}

}  // namespace miravon
