// The texts of a row of the download window's lists and the order of its column sort.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/download/download_task.h"

namespace miravon {

inline constexpr int kDownloadColumns = 6;

// n bytes as "976.6KB" or "1.0MB": megabytes once n / 1000 reaches 1000.
QString SizeText(std::int64_t bytes);
// "83.3%"; "0.0%" while the size is unknown.
QString ProgressText(std::int64_t done, std::int64_t size);
// The minutes within the hour and the seconds, "02:05".
QString TimeLeftText(std::int64_t seconds);
// The six texts of a task's row: name, speed, progress, time left, status, bytes.
QStringList RowTexts(const TDownTask& task, bool unfinished);

// The sort state of a column click: ascending first, descending when the same column is clicked
// again right after, ascending again on the third click.
class ColumnSort {
 public:
  // Records a click on column and returns true when the order is now descending.
  bool Click(int column);
  int column() const { return column_; }
  bool descending() const { return descending_; }

 private:
  int column_ = -1;
  bool descending_ = false;
};

// Whether row a comes before row b when sorting by column: texts compared without letter case,
// an empty text after a non-empty one; descending is the exact reverse.
bool RowBefore(const QStringList& a, const QStringList& b, int column, bool descending);

}  // namespace miravon
