// The picture viewer in the main window's picture view: the view shows it filling the content
// panel, the second tab shows its photo-page panel, and choosing a folder in its tree while the
// second tab shows brings the first tab back.
#include <gtest/gtest.h>

#include <QImage>
#include <QtTest/QTest>

#include "core/base/app_paths.h"
#include "platform/device_identity.h"
#include "support/test_support.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_support.h"
#include "ui/pictures/frm_pic_view.h"
#include "ui/pictures/pict_file_list.h"
#include "ui/playlist/list_trees.h"

namespace miravon {
namespace {

TEST(PictureViewInMainWindowTest, ViewTabsAndTree) {
  test::MainWindowApp();
  test::TempDir home;
  test::TempDir pictures;
  SetAppPaths(AppPaths::ForDataFolder(home.path()));
  test::SeedShippedSkins(home.path());
  test::WriteFile(home / "system.ini", "[Skins]\nCurrSkinFile=Skin.ini\n");
  test::WriteFile(home / "ad.html", test::ReadFile(test::ShippedResource("ad.html")));
  test::ScriptedPrompter prompter;
  DeviceIdentityLibrary identity;
  test::PlayerRig rig;
  auto window = std::make_unique<TFrmMain>("", rig.Parts());
  auto steps = test::RunStartupSteps(*window, identity);
  TFrmMain& m = *window;

  // Wired as the program wires it.
  PicViewHost host;
  host.second_tab_shown = [&m] { return m.tab_index() == 1; };
  host.show_first_tab = [&m] { m.LabelTab1Click(); };
  auto* view = new TFrmPicView(std::move(host), &m);
  view->hide();
  m.SetPictureWindow(view, view->ServicePanel());
  m.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));

  m.MediaButtonClick(2);
  EXPECT_EQ(m.view(), MainView::kPicture);
  EXPECT_EQ(m.content_window(), view);
  EXPECT_EQ(view->parentWidget(), m.content_area());
  EXPECT_EQ(view->geometry(), m.content_area()->rect());
  EXPECT_TRUE(view->isVisible());
  EXPECT_FALSE(view->ServicePanel()->isVisible());
  ASSERT_NE(view->tree(), nullptr);  // made when the view first showed
  // The strip follows the window's width.
  EXPECT_EQ(view->strip()->x(), view->width() - 160);

  m.LabelTab2Click();
  EXPECT_EQ(m.tab_index(), 1);
  EXPECT_TRUE(view->ServicePanel()->isVisible());
  EXPECT_TRUE(m.SecondTabPage().toString().endsWith(QStringLiteral("/news/photo.jsp?type=2")));

  QImage photo(320, 240, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  ASSERT_TRUE(photo.save(QString::fromStdString(pictures / "a.png")));
  emit view->tree()->folderActivated(QString::fromStdString(pictures.path()));
  EXPECT_EQ(m.tab_index(), 0);
  EXPECT_FALSE(view->ServicePanel()->isVisible());
  EXPECT_EQ(view->strip()->counter_text(), QStringLiteral("0/1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->strip()->loader().pending() == 0; }, 20000));
  EXPECT_EQ(view->strip()->slot(0)->look(), TPictSlot::Look::kPicture);

  // Another view hides the viewer; coming back shows it as it was.
  m.MediaButtonClick(3);
  m.MediaButtonClick(2);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->strip()->counter_text(), QStringLiteral("0/1"));

  window.reset();  // the viewer goes with the window
  steps.reset();
}

}  // namespace
}  // namespace miravon
