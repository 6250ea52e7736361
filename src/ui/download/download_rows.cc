/*
 * Turns a download task into six column texts: name, speed, progress, time left, state word and
 * bytes done out of total. It also supports sorting the list: ColumnSort tracks the clicked column
 * and direction, and RowBefore compares one column case-insensitively.
 */
#include "ui/download/download_rows.h"

#include <cmath>

namespace miravon {

namespace {

// "0.0": at least one digit before the point and exactly one after, rounded.
QString OneDecimal(double value) {
  return QString::number(value, 'f', 1);
}

}  // namespace

// The switch to MB happens at 1,000,000 bytes but divides by 1,048,576. So 1,000,000 bytes gives
// "1.0MB", while 999,999 gives "976.6KB".
QString SizeText(std::int64_t bytes) {
  if (bytes / 1000 >= 1000)
    return OneDecimal(static_cast<double>(bytes) / 1048576.0) + QStringLiteral("MB");
  return OneDecimal(static_cast<double>(bytes) / 1024.0) + QStringLiteral("KB");
}

// For example, 1 byte done of 3 gives "33.3%".
QString ProgressText(std::int64_t done, std::int64_t size) {
  if (size < 1)
    return QStringLiteral("0.0%");
  // In floating point so that no size of the 64-bit record overflows the product.
  return OneDecimal(static_cast<double>(done) * 100.0 / static_cast<double>(size)) +
         QStringLiteral("%");
}

// A negative count is taken by its magnitude, and minutes and seconds are padded to two digits, so
// 200 gives "03:20".
QString TimeLeftText(std::int64_t seconds) {
  const std::int64_t s = seconds < 0 ? -seconds : seconds;
  return QStringLiteral("%1:%2")
      .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QStringList RowTexts(const TDownTask& task, bool unfinished) {
  const QString name = QString::fromStdString(task.FileName);
  const QString bytes = SizeText(task.Download) + QStringLiteral("/") + SizeText(task.FileSize);
  if (!unfinished)
    return {name, QString(), QStringLiteral("100%"), TimeLeftText(0), QStringLiteral("已完成"),
            bytes};
  const std::int64_t left = task.FileSize - task.Download;
  // A zero speed or nothing left gives 0 seconds, which avoids a division by zero. For example,
  // 2,048,000 bytes left at 10,240 per second gives 200, shown as "03:20".
  const std::int64_t seconds = (task.Speed < 1 || left <= 0) ? 0 : left / task.Speed;
  return {name,
          OneDecimal(static_cast<double>(task.Speed) / 1024.0) + QStringLiteral("KB/S"),
          ProgressText(task.Download, task.FileSize),
          TimeLeftText(seconds),
          QString::fromUtf8(LookOf(task.State).word),
          bytes};
}

// Clicking the same column flips the direction; clicking a new column starts ascending. Clicking
// column 2 twice returns false, then true.
bool ColumnSort::Click(int column) {
  if (column == column_) {
    descending_ = !descending_;
  } else {
    column_ = column;
    descending_ = false;
  }
  return descending_;
}

// A column beyond a row's length counts as empty text. Descending mode reverses the empty-text
// rule too, so empty texts then come first.
bool RowBefore(const QStringList& a, const QStringList& b, int column, bool descending) {
  const QString x = column < a.size() ? a[column] : QString();
  const QString y = column < b.size() ? b[column] : QString();
  int order;
  if (x.isEmpty() != y.isEmpty())
    order = x.isEmpty() ? 1 : -1;  // an empty text after a non-empty one
  else
    order = QString::compare(x, y, Qt::CaseInsensitive);
  return descending ? order > 0 : order < 0;
}

}  // namespace miravon
