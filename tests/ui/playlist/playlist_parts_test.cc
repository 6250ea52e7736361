// The parts of the playlist window that have a class of their own: the menus, the list tree's
// nodes, the lyric strip and the layout.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/library/database.h"
#include "support/test_support.h"
#include "ui/controls/vx_img_label.h"
#include "ui/playlist/list_tree_nodes.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/lyric_strip.h"
#include "ui/playlist/playlist_frame.h"
#include "ui/playlist/playlist_menus.h"

namespace miravon {
namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "playlist_parts_test";
  static char* argv[] = {name, nullptr};
  if (qApp == nullptr)
    new QApplication(argc, argv);
}

std::vector<std::string> AddToCaptions(const PlaylistMenus& menus) {
  std::vector<std::string> captions;
  for (const QAction* item : menus.add_to_menu()->actions())
    captions.push_back(PlaylistMenus::CaptionOf(item));
  return captions;
}

TEST(PlaylistMenusTest, AddToItemsFollowTheLists) {
  EnsureApp();
  QWidget window;
  PlaylistMenus menus(&window);
  menus.AddAddToItem(kFavouritesListId, "我的最爱");
  menus.AddAddToItem(kNowPlayingListId, "正在播放");
  menus.AddAddToItem(7, "Rock & Roll");
  menus.AddAddToItem(8, "夜晚");

  // A "&" in a list name is shown as it is, not taken for a shortcut mark.
  QAction* rock = menus.AddToItemFor(7);
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->text(), QStringLiteral("Rock && Roll"));
  EXPECT_EQ(PlaylistMenus::CaptionOf(rock), "Rock & Roll");
  EXPECT_EQ(PlaylistMenus::ListIdOf(rock), 7);

  menus.RenameAddToItem(7, "Jazz");
  EXPECT_EQ(menus.AddToItemFor(7), rock);
  EXPECT_EQ(PlaylistMenus::CaptionOf(rock), "Jazz");
  menus.RemoveAddToItem(8);
  menus.RemoveAddToItem(99);  // no such list: nothing happens
  EXPECT_EQ(menus.AddToItemFor(8), nullptr);
  EXPECT_EQ(AddToCaptions(menus), (std::vector<std::string>{"我的最爱", "正在播放", "Jazz"}));

  // The item of the list shown is off, except in the folder view, where every one is on.
  SongMenuState state;
  state.add = state.play = state.add_to = true;
  menus.ApplySongMenu(state, "Jazz", ViewKind::kStoredList);
  EXPECT_TRUE(menus.action_add()->isEnabled());
  EXPECT_FALSE(menus.action_delete()->isEnabled());
  EXPECT_TRUE(menus.add_to_menu()->menuAction()->isEnabled());
  EXPECT_FALSE(rock->isEnabled());
  EXPECT_TRUE(menus.AddToItemFor(kFavouritesListId)->isEnabled());
  menus.ApplySongMenu(state, "Jazz", ViewKind::kFolder);
  EXPECT_TRUE(rock->isEnabled());

  menus.ApplyTreeMenu(TreeMenuState{true, false});
  EXPECT_TRUE(menus.action_new_list()->isEnabled());
  EXPECT_FALSE(menus.action_delete_list()->isEnabled());
}

TEST(PlaylistMenusTest, ChoosingAnAddToItemIsReported) {
  EnsureApp();
  QWidget window;
  PlaylistMenus menus(&window);
  menus.AddAddToItem(5, "周末");
  QSignalSpy chosen(&menus, &PlaylistMenus::addToItemChosen);
  menus.AddToItemFor(5)->trigger();
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).value<QAction*>(), menus.AddToItemFor(5));
}

class ListTreeNodesTest : public ::testing::Test {
 protected:
  // The application must be there before the tree is made.
  struct App {
    App() { EnsureApp(); }
  } app;
  TListTree tree;
  ListTreeNodes nodes{tree};
};

TEST_F(ListTreeNodesTest, FixedNodesUserListsAndTheirKinds) {
  nodes.Build({{4, "周末"}, {5, "正在播放"}});
  ASSERT_EQ(tree.topLevelItemCount(), 4);
  EXPECT_EQ(tree.topLevelItem(1), nodes.now_playing());
  EXPECT_EQ(ListTreeNodes::ListIdOf(nodes.downloaded()), kDownloadedListId);
  EXPECT_EQ(nodes.KindOf(nodes.user_lists()), NodeKind::kUserLists);
  EXPECT_EQ(nodes.UserListNames(), (std::vector<std::string>{"周末", "正在播放"}));

  // A user list named like a fixed node stays a user list.
  QTreeWidgetItem* named_like_fixed = nodes.user_lists()->child(1);
  EXPECT_EQ(nodes.KindOf(named_like_fixed), NodeKind::kUserList);
  EXPECT_EQ(ListTreeNodes::ListIdOf(named_like_fixed), 5);
  EXPECT_TRUE(named_like_fixed->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(nodes.favourites()->flags() & Qt::ItemIsEditable);

  // The counted captions keep their kind whatever the count.
  nodes.SetNowPlayingCount(12);
  nodes.SetDownloadedCount(3);
  EXPECT_EQ(ListTreeNodes::CaptionOf(nodes.now_playing()), "正在播放 (12)");
  EXPECT_EQ(nodes.KindOf(nodes.now_playing()), NodeKind::kNowPlaying);
  EXPECT_EQ(nodes.KindOf(nodes.downloaded()), NodeKind::kDownloaded);
  EXPECT_EQ(ListTreeNodes::ListIdOf(nullptr), -1);
}

// The colour a 16 x 16 picture is mostly drawn in (its most common opaque colour).
QColor InkOf(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage();
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() >= 200)
        ++counts[qRgb(c.red(), c.green(), c.blue())];
    }
  }
  QRgb best = 0;
  int most = 0;
  for (const auto& [rgb, n] : counts)
    if (n > most)
      best = rgb, most = n;
  return QColor::fromRgb(best);
}

// Every node's picture is in the selection colour, and on the selected node (whose highlight is
// often of that colour) in the selected text colour, user lists added later included.
TEST_F(ListTreeNodesTest, TheSelectedNodesPictureTakesTheSelectedColour) {
  nodes.Build({{4, "周末"}});
  nodes.DressIcons(QColor(0, 128, 255), Qt::white);
  nodes.AddUserList(6, "新建歌单");
  for (QTreeWidgetItem* node :
       {nodes.favourites(), nodes.now_playing(), nodes.downloaded(), nodes.user_lists(),
        nodes.user_lists()->child(0), nodes.user_lists()->child(1)}) {
    SCOPED_TRACE(node->text(0).toStdString());
    const QIcon icon = node->icon(0);
    EXPECT_EQ(InkOf(icon.pixmap(16, 16, QIcon::Normal)), QColor(0, 128, 255));
    EXPECT_EQ(InkOf(icon.pixmap(16, 16, QIcon::Selected)), QColor(Qt::white));
  }
}

// The folder tree draws its selected folder's picture in the selected text colour, not in the
// selection colour of the highlight under it.
TEST(FolderTreeTest, TheSelectedFoldersPictureStandsOutOfTheHighlight) {
  EnsureApp();
  test::TempDir home;
  std::filesystem::create_directories(home / "音乐");
  TFolderTree tree;
  tree.resize(240, 160);
  const QColor selection(0x1A, 0xB3, 0x94);
  tree.SetLook(TreeLook{Qt::black, Qt::lightGray, selection, Qt::white}, selection);
  tree.SetRoots({home.path()});
  tree.SetSelectionShown(true);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  // The folders are read in the background: asked again until the node is there.
  bool selected = false;
  for (int i = 0; i < 200 && !selected; ++i) {
    selected = tree.SelectPath(home / "音乐");
    if (!selected)
      QTest::qWait(50);
  }
  ASSERT_TRUE(selected);
  QApplication::processEvents();
  const QModelIndex current = tree.currentIndex();
  const QRect row = tree.visualRect(current);
  const QImage shot = tree.viewport()->grab().toImage();
  // The picture sits at the start of the row, on the highlight that fills the rest of it.
  std::map<QRgb, int> counts;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left() + 20; x <= row.right(); ++x)
      ++counts[shot.pixel(x, y)];
  QRgb most = 0;
  for (const auto& [rgb, n] : counts)
    if (n > counts[most])
      most = rgb;
  const QColor highlight = QColor::fromRgb(most);
  EXPECT_LT(std::abs(highlight.green() - selection.green()), 40) << "the row is highlighted";
  int standing_out = 0;
  for (int y = row.top(); y <= row.bottom(); ++y) {
    for (int x = row.left(); x < row.left() + 20; ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
              std::abs(c.blue() - highlight.blue()) >
          150)
        ++standing_out;
    }
  }
  EXPECT_GT(standing_out, 10) << "the picture vanishes on the highlight";
}

TEST_F(ListTreeNodesTest, OnlyTheUsersEditsAreReported) {
  nodes.Build({{4, "周末"}});
  std::vector<QTreeWidgetItem*> edited;
  QObject::connect(&nodes, &ListTreeNodes::captionEdited,
                   [&](QTreeWidgetItem* item) { edited.push_back(item); });
  QTreeWidgetItem* list = nodes.user_lists()->child(0);
  nodes.SetNowPlayingCount(2);
  nodes.DressIcons(Qt::red, Qt::white);
  nodes.CommitCaption(list, QStringLiteral("周日"));
  nodes.AddUserList(6, "新建歌单");
  EXPECT_TRUE(edited.empty());

  list->setText(0, QStringLiteral("别的名字"));  // what the editor does when an edit ends
  EXPECT_EQ(edited, std::vector<QTreeWidgetItem*>{list});
  // The last stored caption is there to put back.
  EXPECT_EQ(ListTreeNodes::CommittedCaption(list), QStringLiteral("周日"));
}

TEST_F(ListTreeNodesTest, ServiceListsOwnTheirSongsUntilRemoved) {
  nodes.Build({});
  const std::string reply =
      "<Reply><UserPlayList><List><name>收藏</name><SongList>"
      "<Song><songtitle>甲</songtitle><SongUrl>http://x/a.mp3</SongUrl><length>3:05</length></Song>"
      "<Song><songtitle>乙</songtitle><SongUrl>http://x/b.mp3</SongUrl><length>1:00</length></Song>"
      "<End/></SongList></List></UserPlayList></Reply>";
  nodes.AddServiceLists(reply);
  QTreeWidgetItem* root = nodes.service_root();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 1);
  QTreeWidgetItem* list = root->child(0);
  EXPECT_EQ(nodes.KindOf(root), NodeKind::kServiceRoot);
  EXPECT_EQ(nodes.KindOf(list), NodeKind::kServiceList);
  ASSERT_EQ(nodes.ServiceSongsOf(list).size(), 2u);
  EXPECT_EQ(nodes.ServiceSongsOf(list)[0].MusicLength, 185);
  EXPECT_TRUE(nodes.ServiceSongsOf(root).empty());

  // A second reply replaces the node.
  nodes.AddServiceLists("");
  ASSERT_NE(nodes.service_root(), nullptr);
  EXPECT_EQ(nodes.service_root()->childCount(), 0);
  EXPECT_EQ(tree.topLevelItemCount(), 5);

  // Removing tells whether the selection was on it.
  tree.setCurrentItem(nodes.favourites());
  EXPECT_FALSE(nodes.RemoveServiceLists());
  EXPECT_EQ(nodes.service_root(), nullptr);
  EXPECT_FALSE(nodes.RemoveServiceLists());
  nodes.AddServiceLists(reply);
  tree.setCurrentItem(nodes.service_root()->child(0));
  EXPECT_TRUE(nodes.RemoveServiceLists());
  EXPECT_EQ(tree.topLevelItemCount(), 4);
}

TEST(LyricStripTest, TheLabelSitsInTheMiddleAboveTheBox) {
  EnsureApp();
  QWidget window;
  window.resize(400, 400);
  LyricStrip strip(&window);
  EXPECT_FALSE(strip.box_visible());
  EXPECT_FALSE(strip.add_lyrics_visible());
  strip.SetGeometry(QRect(100, 28, 188, 300));
  EXPECT_EQ(strip.BoxSize(), QSize(188, 300));
  const QRect label = strip.add_lyrics_label()->geometry();
  EXPECT_EQ(label.center().x(), QRect(100, 28, 188, 300).center().x());
  EXPECT_TRUE(QRect(100, 28, 188, 300).contains(label));

  // Shown after the label, the box must not cover it.
  strip.SetAddLyricsVisible(true);
  strip.SetBoxVisible(true);
  const QObjectList& children = window.children();
  EXPECT_GT(children.indexOf(strip.add_lyrics_label()), children.indexOf(strip.box()));
  QSignalSpy clicked(&strip, &LyricStrip::addLyricsClicked);
  emit strip.add_lyrics_label()->clicked();
  EXPECT_EQ(clicked.count(), 1);
}

TEST(LyricStripTest, TheBoxPaintsTheLyricPictureOverItsBackground) {
  EnsureApp();
  QWidget window;
  LyricStrip strip(&window);
  strip.SetGeometry(QRect(0, 0, 40, 40));
  strip.Dress(QColor(10, 20, 30), Qt::yellow);
  EXPECT_EQ(strip.box()->grab().toImage().pixelColor(5, 5), QColor(10, 20, 30));

  QImage picture(20, 20, QImage::Format_RGB32);
  picture.fill(QColor(200, 0, 0));
  strip.SetBitmap(&picture);
  const QImage painted = strip.box()->grab().toImage();
  EXPECT_EQ(painted.pixelColor(5, 5), QColor(200, 0, 0));
  EXPECT_EQ(painted.pixelColor(30, 30), QColor(10, 20, 30));
  // The picture is read at each repaint, as the lyric display draws into it.
  picture.fill(QColor(0, 200, 0));
  EXPECT_EQ(strip.box()->grab().toImage().pixelColor(5, 5), QColor(0, 200, 0));
}

TEST(PlaylistLayoutTest, PartsStayInsideAndApart) {
  for (const QSize window : {QSize(880, 440), QSize(1600, 900), QSize(100, 50)}) {
    const PlaylistLayout l = PlaylistLayout::For(window);
    const QRect area(QPoint(0, 0), window.expandedTo(PlaylistLayout::kSmallest));
    for (const QRect& part : {l.lists_header, l.list_tree, l.folders_header, l.folder_tree,
                              l.songs_header, l.song_view, l.lyric_header, l.lyric_box}) {
      EXPECT_TRUE(area.contains(part)) << window.width() << "x" << window.height();
      EXPECT_GT(part.height(), 0);
    }
    // Left column, then the songs, then the lyrics; each header sits on its part.
    EXPECT_LT(l.list_tree.right(), l.song_view.left());
    EXPECT_LT(l.song_view.right(), l.lyric_box.left());
    EXPECT_FALSE(l.list_tree.intersects(l.folder_tree));
    EXPECT_EQ(l.songs_header.bottom() + 1, l.song_view.top());
    EXPECT_EQ(l.lyric_header.bottom() + 1, l.lyric_box.top());
    EXPECT_EQ(l.songs_header.width(), l.song_view.width());
    EXPECT_EQ(l.lyric_box.width(), PlaylistLayout::kLyricWidth);
    // The service panel covers the songs and the lyrics.
    EXPECT_TRUE(l.service_panel.contains(l.song_view));
    EXPECT_TRUE(l.service_panel.contains(l.lyric_box));
  }
  // The song list takes the width a bigger window gives.
  EXPECT_EQ(PlaylistLayout::For({1600, 900}).song_view.width() -
                PlaylistLayout::For({880, 900}).song_view.width(),
            720);
}

}  // namespace
}  // namespace miravon
