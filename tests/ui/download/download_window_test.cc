// The download window over a queue of fake engines: the row texts, the counts, the menu's
// enabled states per task state, sorting, double clicks, deleting, the promotion tabs, and the
// window dressed in each shipped skin.
#include "ui/download/frm_download.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <map>
#include <memory>

#include "core/base/settings.h"
#include "core/library/database.h"
#include "download_test_support.h"
#include "support/hand_timer.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/notice/msn_popup.h"
#include "ui/web/web_engine_api.h"

namespace miravon {
namespace {

using test::FakeEngine;

// ---------------------------------------------------------------- row texts

TEST(DownloadRowsTest, SizesProgressAndTimeLeft) {
  struct Case {
    std::int64_t size, done, speed;
    const char *progress, *left, *bytes, *speed_text;
  };
  const Case cases[] = {
      // A 30 MB file at 25 MB: no overflow of the percentage.
      {30'000'000, 25'000'000, 0, "83.3%", "00:00", "23.8MB/28.6MB", "0.0KB/S"},
      // 999 999 bytes in kilobytes, 1 000 000 in megabytes (0.95 MiB rounds to 1.0).
      {1'000'000, 999'999, 1024, "100.0%", "00:00", "976.6KB/1.0MB", "1.0KB/S"},
      // 3 725 seconds left: the hour is dropped.
      {3725 + 100, 100, 1, "2.6%", "02:05", "0.1KB/3.7KB", "0.0KB/S"},
      // The size not known yet.
      {0, 5000, 2048, "0.0%", "00:00", "4.9KB/0.0KB", "2.0KB/S"},
      // Files of 2 GiB and more.
      {5'000'000'000, 2'500'000'000, 10'485'760, "50.0%", "03:58", "2384.2MB/4768.4MB",
       "10240.0KB/S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TDownTask task;
    task.FileName = "歌.mp3";
    task.FileSize = c.size;
    task.Download = c.done;
    task.Speed = c.speed;
    task.State = kTaskDownloading;
    const QStringList row = RowTexts(task, true);
    ASSERT_EQ(row.size(), kDownloadColumns);
    EXPECT_EQ(row[0], QStringLiteral("歌.mp3"));
    EXPECT_EQ(row[1].toStdString(), c.speed_text);
    EXPECT_EQ(row[2].toStdString(), c.progress);
    EXPECT_EQ(row[3].toStdString(), c.left);
    EXPECT_EQ(row[4], QStringLiteral("下载"));
    EXPECT_EQ(row[5].toStdString(), c.bytes);
  }
  TDownTask done;
  done.FileName = "a.mp3";
  done.FileSize = done.Download = 2048;
  done.State = kTaskFinished;
  EXPECT_EQ(RowTexts(done, false),
            QStringList({"a.mp3", "", "100%", "00:00", "已完成", "2.0KB/2.0KB"}));
}

TEST(DownloadRowsTest, ColumnSortOrder) {
  ColumnSort sort;
  EXPECT_FALSE(sort.Click(1));  // ascending first
  EXPECT_TRUE(sort.Click(1));   // descending right after
  EXPECT_FALSE(sort.Click(1));  // ascending on the third click
  EXPECT_TRUE(sort.Click(1));
  EXPECT_FALSE(sort.Click(2));  // another column starts ascending
  EXPECT_EQ(sort.column(), 2);

  const QStringList a{"Alpha", "1.0KB/S"}, b{"beta", ""}, c{"ALPHA"}, d{"gamma", "2.0KB/S"};
  EXPECT_TRUE(RowBefore(a, b, 0, false));
  EXPECT_FALSE(RowBefore(a, c, 0, false));  // equal without regard to case
  EXPECT_FALSE(RowBefore(c, a, 0, false));
  // Empty (or missing) after non-empty when ascending; exactly reversed when descending.
  EXPECT_TRUE(RowBefore(a, b, 1, false));
  EXPECT_TRUE(RowBefore(d, c, 1, false));
  EXPECT_TRUE(RowBefore(b, a, 1, true));
  EXPECT_TRUE(RowBefore(d, a, 1, true));
}

// ---------------------------------------------------------------- the window over a queue

class RecordingWebView final : public WebView {
 public:
  explicit RecordingWebView(QWidget* parent) : widget_(new QWidget(parent)) {}
  QWidget* widget() override { return widget_; }
  void Navigate(const QUrl& url) override { urls.push_back(url.toString().toStdString()); }
  QUrl CurrentUrl() const override { return {}; }
  QString Title() const override { return {}; }
  std::vector<std::string> urls;

 private:
  QWidget* widget_;
};

class DownloadWindowTest : public ::testing::Test {
 protected:
  // The fixture's home_ is declared before dm_, so the skinned home directory already exists when
  // TDm is built from its path, and prompter_ is in place before any window code can ask a
  // question.
  DownloadWindowTest() : dm_(std::make_unique<TDm>(home_.home.path())) {
    EXPECT_TRUE(home_.loaded);
    // The promotion tabs build their page addresses from this service host, as
    // PromotionTabsLoadTheirPagesOnlyWhenOnline checks.
    AppSettings().ServiceHost = "svc.example:8580";
    DownloadWindowLinks links;
    // These links read the fixture's fields on every call, so a test can flip logged_in_ or
    // net_state_ mid-way and the window sees the new value the next time it asks.
    links.logged_in = [this] { return logged_in_; };
    links.net_state = [this] { return net_state_; };
    // web_ keeps the last web view the window asked for; it stays null until the window makes one,
    // which lets the promotion test tell whether a web view was made.
    links.make_web_view = [this](QWidget* parent) {
      web_ = new RecordingWebView(parent);
      return web_;
    };
    // Each properties request is recorded as a folder and file name pair, so no dialog opens
    // during the tests.
    links.show_properties = [this](const std::string& folder, const std::string& name) {
      properties_.emplace_back(folder, name);
    };
    window_ = std::make_unique<TFrmDownload>(nullptr, std::move(links));
    window_->resize(900, 480);
    // The queue is made after the window because its setup takes the window as its view.
    MakeQueue();
  }
  // The window is detached first and the queue destroyed before the window, so the queue never
  // outlives the view it points to.
  ~DownloadWindowTest() override {
    window_->Attach(nullptr);
    queue_.reset();
    window_.reset();
  }

  // MakeQueue can run again in the middle of a test: it detaches and drops the old queue, then
  // builds a new one over the same dm_, so tasks stored by dm_ are read back.
  void MakeQueue() {
    window_->Attach(nullptr);
    queue_.reset();
    // engines_ holds raw pointers to engines owned through the old queue, so it is emptied
    // together with that queue.
    engines_.clear();
    DownloadQueueSetup setup;
    setup.dm = dm_.get();
    // Each engine made is recorded so a test can find a task's engine later by comparing its Tag
    // with the task's Id.
    setup.make_engine = [this] {
      auto engine = std::make_unique<FakeEngine>();
      engines_.push_back(engine.get());
      return engine;
    };
    setup.logged_in = [this] { return logged_in_; };
    // Any song id resolves to the same fixed address, so a retry that asks for a fresh address
    // always gets one.
    setup.fetch_song_url = [](std::int32_t) -> std::optional<std::string> {
      return std::string("http://fresh/1");
    };
    // Interval and callback are ignored: the timers only move by hand, and each records its enable
    // and disable switches into timer_switches_.
    setup.make_timer = [this](std::chrono::milliseconds, std::function<void()>) {
      auto timer = std::make_unique<test::HandTimer>();
      timer->RecordSwitches(&timer_switches_);  // the tests see it paused during an action
      return timer;
    };
    setup.view = window_.get();
    queue_ = std::make_unique<TDownloadQueue>(std::move(setup));
    window_->Attach(queue_.get());
  }

  // Adds a task saved as name.mp3 in the home folder, then returns the queue's own task found by
  // file name. The reference points into the queue, so it must not be used after MakeQueue
  // replaces the queue. When no task is found the throw fails the test.
  TDownTask& Add(const std::string& name) {
    EXPECT_TRUE(
        queue_->AddTask("http://h/" + name, home_.home / (name + ".mp3"), "1", "", name + ".mp3"));
    for (TDownTask* task : queue_->InProgress.Tasks()) {
      if (task->FileName == name + ".mp3")
        return *task;
    }
    throw std::runtime_error("no task " + name);
  }
  // Rows are matched on the first column's text, name plus ".mp3"; null means the row is not in
  // that list, which several tests check for.
  QTreeWidgetItem* Row(QTreeWidget* list, const std::string& name) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (list->topLevelItem(i)->text(0).toStdString() == name + ".mp3")
        return list->topLevelItem(i);
    }
    return nullptr;
  }
  // The selection is cleared first; setCurrentItem with the Select flag then adds each row without
  // dropping the earlier ones, so several rows can end up selected.
  void Select(QTreeWidget* list, const std::vector<std::string>& names) {
    list->clearSelection();
    for (const std::string& name : names) {
      QTreeWidgetItem* item = Row(list, name);
      ASSERT_NE(item, nullptr) << name;
      item->setSelected(true);
      list->setCurrentItem(item, 0, QItemSelectionModel::Select);
    }
  }
  // The names come back in display order, which the sorting test compares.
  std::vector<std::string> Names(QTreeWidget* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      names.push_back(list->topLevelItem(i)->text(0).toStdString());
    return names;
  }
  // Finishes a task through its engine's events.
  void Finish(TDownTask& task, std::int64_t size) {
    queue_->StartTask(task, false);
    for (FakeEngine* engine : engines_) {
      if (engine->Tag == task.Id) {
        queue_->TaskDone(*engine, task.FileSave, size, size);
        return;
      }
    }
    // FAIL only returns from this helper; the calling test goes on and fails later on its own
    // checks.
    FAIL() << "no engine for " << task.FileName;
  }
  // Child 0 of the tree's root is the unfinished node and child 1 the finished node; each shows
  // its list's count in brackets.
  QString NodeText(int index) { return window_->TV()->topLevelItem(0)->child(index)->text(0); }

  test::SkinnedHome home_;
  test::ScriptedPrompter prompter_{kAnswerNo};
  std::unique_ptr<TDm> dm_;
  std::unique_ptr<TFrmDownload> window_;
  std::unique_ptr<TDownloadQueue> queue_;
  std::vector<FakeEngine*> engines_;
  bool logged_in_ = true;
  int net_state_ = 1;
  RecordingWebView* web_ = nullptr;
  std::vector<std::pair<std::string, std::string>> properties_;
  std::vector<bool> timer_switches_;
};

TEST_F(DownloadWindowTest, RowsAndCountsFollowTheQueue) {
  TDownTask& one = Add("one");
  Add("two");
  TDownTask& three = Add("three");
  QTreeWidget* list = window_->LstView();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(NodeText(0), QStringLiteral("正在下载(3)"));
  EXPECT_EQ(NodeText(1), QStringLiteral("完成下载(0)"));
  // A newly added task waits until it is started.
  EXPECT_EQ(Row(list, "one")->text(4), QStringLiteral("等待"));

  // Progress reaches the row in the unfinished format.
  queue_->StartTask(one, false);
  // The task's engine is the one whose Tag equals the task's Id.
  FakeEngine* engine = nullptr;
  for (FakeEngine* e : engines_)
    if (e->Tag == one.Id)
      engine = e;
  ASSERT_NE(engine, nullptr);
  // 512,000 of 1,024,000 bytes gives 50.0%; 512,000 ÷ 1024 = 500.0KB, and 1,024,000 ÷ 1,048,576 ≈
  // 0.98, shown as 1.0MB.
  queue_->TaskProgress(*engine, 512'000, 1'024'000, 512'000);
  QTreeWidgetItem* row = Row(list, "one");
  EXPECT_EQ(row->text(2), QStringLiteral("50.0%"));
  EXPECT_EQ(row->text(4), QStringLiteral("下载"));
  EXPECT_EQ(row->text(5), QStringLiteral("500.0KB/1.0MB"));

  // A finished task leaves the unfinished list for the finished one.
  Finish(three, 4096);
  EXPECT_EQ(Row(list, "three"), nullptr);
  EXPECT_EQ(NodeText(0), QStringLiteral("正在下载(2)"));
  EXPECT_EQ(NodeText(1), QStringLiteral("完成下载(1)"));
  QTreeWidgetItem* done = Row(window_->ListView1(), "three");
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->text(2), QStringLiteral("100%"));
  EXPECT_EQ(done->text(4), QStringLiteral("已完成"));

  // Read back by a new queue: unfinished ones come back, the finished one in its list.
  MakeQueue();
  EXPECT_EQ(window_->LstView()->topLevelItemCount(), 2);
  EXPECT_EQ(window_->ListView1()->topLevelItemCount(), 1);
  EXPECT_EQ(NodeText(0), QStringLiteral("正在下载(2)"));
  EXPECT_EQ(NodeText(1), QStringLiteral("完成下载(1)"));
}

// TVClick indexes are 0 for the root, 1 for the unfinished list and 2 for the finished list.
TEST_F(DownloadWindowTest, TreeClickShowsEachList) {
  Add("a");
  Finish(Add("b"), 10);
  window_->TVClick(2);
  EXPECT_FALSE(window_->showingUnfinished());
  EXPECT_EQ(Names(window_->ListView1()), std::vector<std::string>{"b.mp3"});
  window_->TVClick(0);  // the root does nothing
  EXPECT_FALSE(window_->showingUnfinished());
  window_->TVClick(1);
  EXPECT_TRUE(window_->showingUnfinished());
  EXPECT_EQ(Names(window_->LstView()), std::vector<std::string>{"a.mp3"});
}

// N2 is the start item and N3 the pause item, as N2Click and N3Click show in the next test; N1
// deletes and pmProperty shows properties.
TEST_F(DownloadWindowTest, MenuEnabledStatesFollowTheSelectedTaskState) {
  TDownTask& task = Add("x");
  window_->TVClick(1);
  struct Case {
    int state;
    bool start, pause;
  };
  const Case cases[] = {{kTaskReadBack, true, false},
                        {kTaskWaiting, false, true},
                        {kTaskDownloading, false, true},
                        {kTaskPaused, true, false},
                        {kTaskFailed, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // The state is set on the task directly; PopupMenu1Popup reads the selected task's state each
    // time the menu opens.
    task.State = c.state;
    Select(window_->LstView(), {"x"});
    window_->PopupMenu1Popup();
    EXPECT_EQ(window_->N2()->isEnabled(), c.start);
    EXPECT_EQ(window_->N3()->isEnabled(), c.pause);
    EXPECT_TRUE(window_->N1()->isEnabled());
    EXPECT_TRUE(window_->pmProperty()->isEnabled());
  }
  // Nothing selected: every item disabled.
  window_->LstView()->clearSelection();
  window_->PopupMenu1Popup();
  for (QAction* action : {window_->N2(), window_->N3(), window_->N1(), window_->pmProperty()})
    EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
  // The finished list: delete and properties only.
  task.State = kTaskWaiting;
  // A finished task sits in the finished list, where neither start nor pause applies.
  Finish(Add("y"), 10);
  window_->TVClick(2);
  Select(window_->ListView1(), {"y"});
  window_->PopupMenu1Popup();
  EXPECT_FALSE(window_->N2()->isEnabled());
  EXPECT_FALSE(window_->N3()->isEnabled());
  EXPECT_TRUE(window_->N1()->isEnabled());
  EXPECT_TRUE(window_->pmProperty()->isEnabled());
}

TEST_F(DownloadWindowTest, MenuStartAndPauseActOnEverySelectedRow) {
  TDownTask& a = Add("a");
  TDownTask& b = Add("b");
  window_->TVClick(1);
  Select(window_->LstView(), {"a", "b"});
  // The scheduler's timer is enabled and its record cleared, so only the switches made by N3Click
  // are seen.
  queue_->Timer()->SetEnabled(true);
  timer_switches_.clear();
  window_->N3Click();
  // The scheduler is off while the tasks change, then on again.
  EXPECT_EQ(timer_switches_, (std::vector<bool>{false, true}));
  EXPECT_EQ(a.State, kTaskPaused);
  EXPECT_EQ(b.State, kTaskPaused);
  EXPECT_EQ(Row(window_->LstView(), "a")->text(4), QStringLiteral("暂停"));
  // A paused row's speed shows 0.0KB/S.
  EXPECT_EQ(Row(window_->LstView(), "b")->text(1), QStringLiteral("0.0KB/S"));

  // Without a login, start only shows a prompt and leaves the tasks as they were.
  logged_in_ = false;
  window_->N2Click();
  ASSERT_FALSE(prompter_.asked().empty());
  EXPECT_EQ(prompter_.asked().back().text, "尚未登录成功！不能下载！");
  EXPECT_EQ(a.State, kTaskPaused);

  logged_in_ = true;
  window_->N2Click();
  EXPECT_EQ(a.State, kTaskWaiting);
  EXPECT_EQ(b.State, kTaskWaiting);
  EXPECT_EQ(a.Retries, 5);  // the next pass asks for a fresh address
  EXPECT_EQ(Row(window_->LstView(), "b")->text(4), QStringLiteral("等待"));
}

TEST_F(DownloadWindowTest, DoubleClickNeedsALoginAndStartsOrPauses) {
  TDownTask& task = Add("d");
  window_->TVClick(1);
  // With no row selected, a double click shows no prompt.
  window_->DoubleClickRow();  // no row selected: nothing
  EXPECT_TRUE(prompter_.asked().empty());

  Select(window_->LstView(), {"d"});
  logged_in_ = false;
  window_->DoubleClickRow();
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].text, "请先登录！");
  // After the login prompt, the task keeps its waiting state.
  EXPECT_EQ(task.State, kTaskWaiting);

  logged_in_ = true;
  window_->DoubleClickRow();  // waiting → paused
  EXPECT_EQ(task.State, kTaskPaused);
  EXPECT_EQ(Row(window_->LstView(), "d")->text(4), QStringLiteral("暂停"));
  // The double click starts the paused task at once; summing starts over all engines shows exactly
  // one engine start.
  window_->DoubleClickRow();  // paused → started at once
  EXPECT_EQ(task.State, kTaskDownloading);
  EXPECT_EQ(Row(window_->LstView(), "d")->text(4), QStringLiteral("下载"));
  std::size_t starts = 0;
  for (FakeEngine* engine : engines_)
    starts += engine->starts.size();
  EXPECT_EQ(starts, 1u);
}

TEST_F(DownloadWindowTest, DeleteAsksOnceAndRemovesTheSelectedRows) {
  Add("a");
  Add("b");
  Add("c");
  window_->TVClick(1);

  Select(window_->LstView(), {"b"});
  // prompter_ answers No by default, so nothing is deleted; with one row selected, the question
  // names that file.
  window_->N1Click();  // answered No
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].caption, "提示信息");
  EXPECT_EQ(prompter_.asked()[0].text, "确定要从正在下载列表中删除 b.mp3 下载吗？");
  EXPECT_EQ(prompter_.asked()[0].buttons, PromptButtons::kYesNo);
  EXPECT_EQ(window_->LstView()->topLevelItemCount(), 3);

  prompter_.Clear();
  prompter_.QueueAnswer(kAnswerYes);
  // With two rows selected, one generic question is asked for both.
  Select(window_->LstView(), {"a", "c"});
  window_->N1Click();
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].text, "确定要从正在下载列表中删除下载任务吗？");
  EXPECT_EQ(Names(window_->LstView()), std::vector<std::string>{"b.mp3"});
  EXPECT_EQ(queue_->InProgress.Count(), 1u);
  EXPECT_EQ(NodeText(0), QStringLiteral("正在下载(1)"));
  // Deleting also removes the tasks stored by dm_, so only one stored row is left.
  EXPECT_EQ(dm_->LoadDownloadTasks().rows.size(), 1u);

  // The finished list has its own texts.
  Finish(Add("f"), 10);
  window_->TVClick(2);
  Select(window_->ListView1(), {"f"});
  prompter_.Clear();
  prompter_.QueueAnswer(kAnswerYes);
  window_->N1Click();
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].text, "确定要从已下载列表中删除 f.mp3 吗？");
  EXPECT_EQ(window_->ListView1()->topLevelItemCount(), 0);
  EXPECT_EQ(NodeText(1), QStringLiteral("完成下载(0)"));
}

TEST_F(DownloadWindowTest, HeaderClicksSortBothListsAndFlipTheirMarks) {
  TDownTask& b = Add("Bravo");
  Add("alpha");
  TDownTask& c = Add("charlie");
  b.Speed = 2048;
  c.Speed = 1024;
  // The speeds are set on the tasks directly, so RefreshRow has to push them into the rows;
  // InProgress is held locked around those calls.
  queue_->InProgress.Lock();
  window_->RefreshRow(b);
  window_->RefreshRow(c);
  queue_->InProgress.Unlock();
  // The window must be shown for QTest's mouse clicks to reach the header labels.
  window_->show();
  QApplication::processEvents();

  QLabel* name_header = window_->header(0);
  // The name column compares without regard to case, giving alpha, Bravo, charlie; the mark's
  // image style is 1 when ascending and 0 when descending.
  QTest::mouseClick(name_header, Qt::LeftButton);
  EXPECT_EQ(Names(window_->LstView()),
            (std::vector<std::string>{"alpha.mp3", "Bravo.mp3", "charlie.mp3"}));
  EXPECT_EQ(window_->mark(0)->imageStyle(), 1u);
  QTest::mouseClick(name_header, Qt::LeftButton);
  EXPECT_EQ(Names(window_->LstView()),
            (std::vector<std::string>{"charlie.mp3", "Bravo.mp3", "alpha.mp3"}));
  EXPECT_EQ(window_->mark(0)->imageStyle(), 0u);

  // "速度" twice: by the speed text descending; a third click ascending again.
  QLabel* speed_header = window_->header(1);
  // The first speed click sorts ascending and the second descending: 2.0KB/S before 1.0KB/S before
  // alpha's speed text.
  QTest::mouseClick(speed_header, Qt::LeftButton);
  QTest::mouseClick(speed_header, Qt::LeftButton);
  EXPECT_EQ(Names(window_->LstView()),
            (std::vector<std::string>{"Bravo.mp3", "charlie.mp3", "alpha.mp3"}));
  QTest::mouseClick(speed_header, Qt::LeftButton);
  EXPECT_EQ(Names(window_->LstView()),
            (std::vector<std::string>{"alpha.mp3", "charlie.mp3", "Bravo.mp3"}));
}

// The properties link gets the folder of the task's save path and the bare file name.
TEST_F(DownloadWindowTest, PropertiesShowTheSelectedTasksFolderAndName) {
  Add("p");
  window_->TVClick(1);
  Select(window_->LstView(), {"p"});
  window_->pmPropertyClick();
  ASSERT_EQ(properties_.size(), 1u);
  EXPECT_EQ(properties_[0].first, home_.home.path());
  EXPECT_EQ(properties_[0].second, "p.mp3");
}

// With net_state_ 0 when the window is shown, no web view is made.
TEST_F(DownloadWindowTest, PromotionTabsLoadTheirPagesOnlyWhenOnline) {
  net_state_ = 0;
  window_->show();
  QApplication::processEvents();
  EXPECT_EQ(web_, nullptr);  // offline: no web view is made
  net_state_ = 1;
  // Tab 1 loads album.jsp and tab 0 loads pelo100.jsp; the tab shown last gets image style 1, and
  // its label's style sheet holds the skin's SelColor.
  window_->PromotionTab(1);
  ASSERT_NE(web_, nullptr);
  window_->PromotionTab(0);
  EXPECT_EQ(web_->urls,
            (std::vector<std::string>{"http://svc.example:8580/promotion/album.jsp",
                                      "http://svc.example:8580/promotion/pelo100.jsp"}));
  EXPECT_EQ(window_->promotionTab(0)->imageStyle(), 1u);
  EXPECT_EQ(window_->promotionTab(1)->imageStyle(), 0u);
  const SkinValues& s = CurrentSkin();
  EXPECT_TRUE(
      window_->promotionLabel(0)->styleSheet().contains(ToQColor(s.Colors.SelColor).name()));
  // A click on the other tab's label.
  QTest::mouseClick(window_->promotionLabel(1), Qt::LeftButton);
  EXPECT_EQ(web_->urls.back(), "http://svc.example:8580/promotion/album.jsp");
  EXPECT_EQ(window_->promotionTab(1)->imageStyle(), 1u);
}

// The longest texts of the narrow columns show whole (not cut to "…"): a five-digit speed, and
// "已完成" after its state picture; each header label with its mark ends before the next one.
TEST_F(DownloadWindowTest, TheNarrowColumnsHoldTheirLongestTexts) {
  // FormResize lays out the columns for the new size.
  window_->resize(1000, 600);
  window_->FormResize();
  QTreeWidget* list = window_->LstView();
  const QFontMetrics metrics(list->font());
  // Column 4 holds the state picture plus a 4-pixel gap before the state text; margins counts the
  // focus frame margin plus one pixel on each side.
  const int icon = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
  const int margins =
      2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
  EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("10240.0KB/S")) + margins,
            list->columnWidth(1));
  EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("100.0%")) + margins, list->columnWidth(2));
  EXPECT_LE(icon + 4 + metrics.horizontalAdvance(QStringLiteral("已完成")) + margins,
            list->columnWidth(4));
  // Each header's sort mark must end before the next header label starts.
  for (int i = 0; i + 1 < kDownloadColumns; ++i)
    EXPECT_LT(window_->mark(i)->x() + window_->mark(i)->width(), window_->header(i + 1)->x()) << i;
}

TEST_F(DownloadWindowTest, LayoutFollowsTheWindowSize) {
  window_->resize(1000, 600);
  window_->FormResize();
  // Headers start 5 pixels into their column, so the list's left edge is at 160.
  EXPECT_EQ(window_->header(0)->x(), 165);
  // Each header label starts 5 pixels into its column.
  int column_left = window_->LstView()->x();
  for (int i = 0; i < kDownloadColumns; ++i) {
    EXPECT_EQ(window_->header(i)->x(), column_left + 5) << i;
    column_left += window_->LstView()->columnWidth(i);
  }
  // Columns 0 to 4 add up to 450 pixels.
  EXPECT_EQ(window_->header(5)->x(), 165 + 450);
  EXPECT_EQ(window_->mark(2)->x(), window_->header(2)->x() + window_->header(2)->width() + 5);
  EXPECT_EQ(window_->LstView()->geometry(), window_->ListView1()->geometry());
  // 1000 − 340 = 660 pixels of list; since the columns fill the whole width, column 5 takes 660 −
  // 450 = 210.
  EXPECT_EQ(window_->LstView()->width(), 1000 - 340);
  // The list ends at 160 + 660 = 820, so the web area starts 12 pixels to its right and matches
  // the list's height.
  EXPECT_EQ(window_->webArea()->x(), 1000 - 168);
  EXPECT_EQ(window_->webArea()->height(), window_->LstView()->height());
  int columns = 0;
  for (int i = 0; i < kDownloadColumns; ++i)
    columns += window_->LstView()->columnWidth(i);
  EXPECT_EQ(columns, window_->LstView()->width());
}

// The window in each shipped skin with a few tasks: the lists take the skin's row colours.
// With MIRAVON_SCREENSHOT_DIR set, the pictures are written there to be looked at.
TEST(DownloadWindowSkinsTest, EachShippedSkinDressesTheWindow) {
  for (const char* skin : {"Skin.ini", "Skin2.ini", "Skin3.ini"}) {
    SCOPED_TRACE(skin);
    test::SkinnedHome home(skin);
    ASSERT_TRUE(home.loaded);
    TDm dm(home.home.path());
    // Empty links: no login, network or web view hooks are given.
    TFrmDownload window(nullptr, {});
    window.resize(908, 546);  // the content panel of the shipped skins
    DownloadQueueSetup setup;
    setup.dm = &dm;
    setup.make_engine = [] { return std::make_unique<FakeEngine>(); };
    setup.view = &window;
    // This queue gets only the database, an engine maker and the view; no timer or login hooks.
    TDownloadQueue queue(std::move(setup));
    window.Attach(&queue);
    const char* names[] = {"晴天 - 周杰伦", "Yesterday - The Beatles", "夜曲", "稻香"};
    for (const char* name : names)
      queue.AddTask(std::string("http://h/") + name, home.home / (std::string(name) + ".mp3"), "1",
                    "", std::string(name) + ".mp3");
    std::vector<TDownTask*> tasks = queue.InProgress.Tasks();
    // The first task is shown downloading, the second paused with partial bytes, the third failed;
    // the fourth stays waiting.
    tasks[0]->FileSize = 5'300'000;
    tasks[0]->Download = 2'100'000;
    tasks[0]->Speed = 312'000;
    tasks[0]->State = kTaskDownloading;
    tasks[1]->State = kTaskPaused;
    tasks[1]->FileSize = 3'800'000;
    tasks[1]->Download = 900'000;
    tasks[2]->State = kTaskFailed;
    for (TDownTask* task : tasks)
      window.RefreshRow(*task);
    window.show();
    QApplication::processEvents();
    const QImage shot = window.grab().toImage();
    if (const char* dir = std::getenv("MIRAVON_SCREENSHOT_DIR"))
      shot.save(QString::fromUtf8(dir) + "/download-" + QString::fromUtf8(skin) + ".png");
    const SkinValues& s = CurrentSkin();
    // An odd row's empty end takes the second row colour; the window its back colour.
    QTreeWidget* list = window.LstView();
    // The point sits 3 pixels inside the right edge of the second row, past its texts, where only
    // the row's background shows.
    const QRect second = list->visualItemRect(list->topLevelItem(1));
    const QPoint in_row = list->viewport()->mapTo(
        &window, QPoint(list->viewport()->width() - 3, second.center().y()));
    EXPECT_EQ(shot.pixelColor(in_row), ToQColor(s.ListView.Line2));
    // The point 150 pixels in and 4 pixels above the window's bottom shows the window's back
    // colour.
    EXPECT_EQ(shot.pixelColor(150, window.height() - 4), ToQColor(s.FrmPicList.BackColor));
    // A finished download while the main window is not in front: the sliding notice, in the
    // skin's highlight colour or its notice picture.
    window.DoneNotice("晴天 - 周杰伦.mp3");
    ASSERT_EQ(window.PopUpDownHint()->notices().size(), 1u);
    TfrmMSNPopUp* notice = window.PopUpDownHint()->notices()[0];
    // The notice is scrolled in by hand until it stops, so it is checked at its full 200 by 100
    // size.
    while (notice->scrollingIn())
      notice->ScrollInStep();
    EXPECT_EQ(notice->textLabel()->text(), QStringLiteral("\r\n晴天 - 周杰伦.mp3 下载完成"));
    EXPECT_EQ(notice->size(), QSize(200, 100));
    if (const char* dir = std::getenv("MIRAVON_SCREENSHOT_DIR"))
      notice->grab().save(QString::fromUtf8(dir) + "/notice-" + QString::fromUtf8(skin) + ".png");
    // The notices are closed and the window detached before the queue, declared after the window,
    // is destroyed.
    window.PopUpDownHint()->CloseNotices();
    window.Attach(nullptr);
  }
}

}  // namespace
}  // namespace miravon
