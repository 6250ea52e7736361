// The shipped skins: each loads without error, names a picture for every image key, and
// dresses every skinned control. A gallery of each skin (the real main window, the normal and
// mini windows as the dressing rules place them, and a sheet of every picture) is written to
// /tmp/skin-gallery-*.png for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <tuple>

#include "app/startup_steps.h"
#include "app/window_startup.h"
#include "core/base/app_paths.h"
#include "core/base/settings.h"
#include "core/playback/player_session.h"
#include "core/ports/task_runner.h"
#include "core/skin/skin_files.h"
#include "platform/device_identity.h"
#include "platform/gst_media_graph.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "ui/common/qt_main_thread.h"
#include "ui/controls/bg_bmp.h"
#include "ui/controls/bk_panel.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_drag_bar.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_img_label.h"
#include "ui/controls/vx_panel.h"
#include "ui/controls/vx_sharde_line.h"
#include "ui/main/click_label.h"
#include "ui/main/main_window.h"
#include "ui/main/transport_bar.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;

// Each fixture constructor calls this first, so Qt's application object exists before any picture,
// font or widget is made.
QApplication& App() {
  return test::TestApplication("shipped_skins_test");
}

// One shipped skin: the ini file in the data folder, the SkinName it declares (checked against
// CurrSkinName after loading), and the tag that ends the gallery's file names.
struct ShippedSkin {
  const char* file;
  const char* name;
  const char* tag;
};
// The order here is not the skin menu's order; TheMenuListsTheShippedSkins expects Skin.ini first.
const ShippedSkin kSkins[] = {{"Skin2.ini", "经典", "skin2"},
                              {"Skin.ini", "清新", "skin0"},
                              {"Skin3.ini", "中国红", "skin3"}};

// A data folder seeded with the shipped skins, as the first start does.
class ShippedSkinsTest : public ::testing::Test {
 protected:
  // The saves are taken before the paths are pointed at the temporary folder. The shipped skins
  // are then copied into it recursively, so every test loads its own copies from the same starting
  // files.
  ShippedSkinsTest() : saved_paths(Paths()), saved_settings(AppSettings()), saved(CurrentSkin()) {
    App();
    fs::copy(test::ShippedSkinsFolder(), dir.path(), fs::copy_options::recursive);
    SetAppPaths(AppPaths::ForDataFolder(dir.path()));
  }
  // Restores in reverse of the constructor. The picture cache is cleared so pictures decoded from
  // this folder are not handed to a later test that asks for the same paths.
  ~ShippedSkinsTest() override {
    CurrentSkin() = saved;
    AppSettings() = saved_settings;
    SetAppPaths(saved_paths);
    ClearSkinPictureCache();
  }
  // Declared first, so it is built before the saves and destroyed after the destructor has pointed
  // the paths away from it.
  test::TempDir dir;
  AppPaths saved_paths;
  Settings saved_settings;
  SkinValues saved;
};

// For each skin, the values are reset to defaults before loading, so a key one skin leaves unset
// cannot be filled from the skin loaded before it.
TEST_F(ShippedSkinsTest, EverySkinLoadsAndNamesEveryPicture) {
  std::set<SkinColor> backs;
  for (const auto& s : kSkins) {
    SCOPED_TRACE(s.file);
    CurrentSkin() = DefaultSkinValues(dir.path());
    // ASSERT_NO_THROW wraps the check, so a throw ends the whole test instead of running the
    // picture checks on a half-loaded skin.
    ASSERT_NO_THROW(EXPECT_TRUE(LoadSkin(dir / s.file, true)));
    EXPECT_EQ(AppSettings().CurrSkinName, s.name);
    // Only image keys are checked. std::get picks the text-field accessor out of the entry's
    // variant and throws if an image entry holds another kind.
    for (const auto& info : SkinKeyTable()) {
      if (info.kind != SkinKind::kImage)
        continue;
      const std::string& path = std::get<SkinTextField>(info.field)(CurrentSkin());
      // Two separate checks: the file must exist, and it must also decode to a non-null image.
      EXPECT_TRUE(SkinImageExists(path)) << info.section << ":" << info.key << " " << path;
      EXPECT_FALSE(SkinImage(path).isNull()) << info.section << ":" << info.key;
    }
    EXPECT_FALSE(SkinImage(dir / CurrentSkin().FrmHint.ImgHint).isNull());
    // Slider fills have the height the track is drawn for, handles fit the bars.
    EXPECT_EQ(SkinImage(CurrentSkin().MainProBar.ImgMainProBarFill).height(), 4);
    EXPECT_LE(SkinImage(CurrentSkin().MainProBar.ImgMainProBarDrag).height(),
              SkinImage(CurrentSkin().MainProBar.ImgMainProBarBk).height());
    // The colours are kept in a set so that equal back colours collapse into one entry.
    backs.insert(CurrentSkin().Colors.BackColor);
  }
  EXPECT_EQ(backs.size(), 3u);  // three clearly different skins
}

// The menu is built with Skin2.ini as the current file. The check expects the Skin.ini, Skin2.ini,
// Skin3.ini captions in that order, with the Skin2.ini entry (index 1) checked.
TEST_F(ShippedSkinsTest, TheMenuListsTheShippedSkins) {
  const auto items = BuildSkinMenu(dir.path(), "Skin2.ini");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].caption, "清新");
  EXPECT_EQ(items[1].caption, "经典");
  EXPECT_TRUE(items[1].checked);
  EXPECT_EQ(items[2].caption, "中国红");
}

// ---- The gallery ---------------------------------------------------------------------------

QColor Q(SkinColor c) {
  // Short name for the skin-to-Qt conversion. As QtConversions shows, red sits in the low byte:
  // 0x0000FF becomes QColor(255, 0, 0).
  return ToQColor(c);
}

// Makes a W as a child of parent, so Qt's object tree deletes it with the parent. It is resized
// only when w is positive; otherwise it keeps its own size. This lets autosized buttons and
// adjusted labels size themselves. h is ignored unless w is given.
template <typename W>
W* Place(QWidget* parent, int x, int y, int w = -1, int h = -1) {
  auto* widget = new W(parent);
  widget->move(x, y);
  if (w > 0)
    widget->resize(w, h);
  return widget;
}

// A picture button with autosize on, so it takes the size of its pictures. The three paths are its
// state pictures. Single-state parts pass one path three times. style defaults to 0, and only the
// normal window's play-stop button passes 1.
TVxImage* Button(QWidget* parent, int x, int y, const std::string& p1, const std::string& p2,
                 const std::string& p3, std::uint32_t style = 0) {
  auto* b = Place<TVxImage>(parent, x, y);
  b->setAutoSize(true);
  b->loadTriple(p1, p2, p3);
  b->setImageStyle(style);
  return b;
}

// A label in the skin's Song font at px pixels, coloured through its palette's WindowText.
// adjustSize makes width() and height() fit the text, and BuildMiniWindow relies on that to centre
// labels.
QLabel* Text(QWidget* parent, int x, int y, const QString& text, const QColor& color, int px = 12,
             bool bold = false) {
  auto* l = Place<QLabel>(parent, x, y);
  QFont f = SongFont(px);
  f.setBold(bold);
  l->setFont(f);
  l->setText(text);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  l->adjustSize();
  return l;
}

// Draws a TBGBmp built at the widget's current size on every paint, so the background follows
// whatever skin is current when Render runs.
class WindowBackground : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    TBGBmp bg(width(), height());
    bg.Build();
    QPainter(this).drawImage(0, 0, bg.bitmap());
  }
};

// A fake playlist and lyric area inside the content host, coloured as the skin says.
class FakeContent : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The list takes 58% of the width; a width of 500 gives list_w 290. Twelve 24 px rows start at y
  // 8 and end at 296. Row 2 is drawn as the selected row: the alternating line colour is tinted
  // with SelColor at alpha 60, and SelColor is also its text colour.
  void paintEvent(QPaintEvent*) override {
    const SkinValues& s = CurrentSkin();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), Q(s.mp.PanelColor));
    const int list_w = width() * 58 / 100;
    const char* songs[] = {"晴天 - 周杰伦",
                           "后来 - 刘若英",
                           "小幸运 - 田馥甄",
                           "平凡之路 - 朴树",
                           "夜空中最亮的星 - 逃跑计划",
                           "稻香 - 周杰伦",
                           "南山南 - 马頔",
                           "成都 - 赵雷",
                           "光年之外 - 邓紫棋",
                           "起风了 - 买辣椒也用券",
                           "Yesterday Once More - Carpenters",
                           "童话 - 光良"};
    p.setFont(SongFont(12));
    for (int i = 0; i < 12; ++i) {
      const QRect row(8, 8 + i * 24, list_w - 16, 24);
      p.fillRect(row, Q(i % 2 ? s.ListView.Line2 : s.ListView.Line1));
      if (i == 2)
        p.fillRect(row, QColor(Q(s.Colors.SelColor).red(), Q(s.Colors.SelColor).green(),
                               Q(s.Colors.SelColor).blue(), 60));
      p.setPen(Q(i == 2 ? s.Colors.SelColor : s.ListView.ListViewLb));
      p.drawText(row.adjusted(10, 0, 0, 0), Qt::AlignVCenter, QString::fromUtf8(songs[i]));
      // Minutes are 3 + i % 3 and seconds 10 + (i * 4) % 50, since * and % bind left to right. Row
      // 2 shows "05:18" and row 11 shows "05:54".
      p.drawText(row.adjusted(0, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight,
                 QString("0%1:%2").arg(3 + i % 3).arg(10 + i * 4 % 50));
    }
    // Separator and lyric box.
    p.fillRect(list_w, 8, 1, height() - 16, Q(s.shardeLine.Color1));
    // Two 1 px lines side by side, in the skin's two separator colours, inset 8 px at top and
    // bottom.
    p.fillRect(list_w + 1, 8, 1, height() - 16, Q(s.shardeLine.color2));
    const char* lyric[] = {"故事的小黄花",         "从出生那年就飘着",
                           "童年的荡秋千",         "随记忆一直晃到现在",
                           "Re So So Si Do Si La", "So La Si Si Si Si La Si La So",
                           "吹着前奏望着天空",     "我想起花瓣试着掉落"};
    for (int i = 0; i < 8; ++i) {
      p.setPen(Q(i == 3 ? s.Colors.SelColor : s.Colors.LrcColor));
      QFont f = SongFont(i == 3 ? 14 : 12);
      p.setFont(f);
      p.drawText(QRect(list_w + 10, 40 + i * 30, width() - list_w - 20, 24), Qt::AlignCenter,
                 QString::fromUtf8(lyric[i]));
    }
  }
};

// The real main window in the skin that system.ini names, playing a song of a stand-in
// playlist, with the banner's local page.
// The player lives as long as the program, as the composition root's does.
PlayerSession& Player() {
  // Both objects are built on the first call only. Every gallery pass shares the one session, so
  // the play mode StartMainWindow sets carries over into later passes.
  static GstMediaFramework* framework = new GstMediaFramework(QtMainThreadQueue::Instance());
  static PlayerSession* session = [] {
    PlayerSessionParts parts;
    parts.framework = framework;
    return new PlayerSession(std::move(parts));
  }();
  return *session;
}

// The background runner lives as long as the program too.
BackgroundRunner& Runner() {
  // Built on first use and never deleted; the TaskRunner is handed out as the BackgroundRunner the
  // main window takes.
  static TaskRunner* runner = new TaskRunner();
  return *runner;
}

// The window gets the shared player and runner, and a flash-player check that answers true for any
// argument. The content widget is passed in, and Gallery deletes it itself once the window is
// gone.
std::unique_ptr<TFrmMain> MakeMainWindow(FakeContent* content) {
  MainWindowParts parts;
  parts.session = &Player();
  parts.background = &Runner();
  parts.has_flash_player = [](int) { return true; };
  auto main = std::make_unique<TFrmMain>("", std::move(parts));
  main->SetMusicWindow(content, nullptr);
  return main;
}

// Shown after the start-up steps dressed it, with what the bottom bar shows while a song plays.
void StartMainWindow(TFrmMain& main) {
  // Shown first, then the banner's timer step is run by hand. After that the bottom bar is filled
  // as if playing: a title, a time, progress at 40, pause shown in place of play, and play mode 1
  // on the shared player.
  main.show();
  main.Timer2Tick();  // the banner's page
  main.transport_bar().LbMusic->setText(QStringLiteral("晴天 - 周杰伦"));
  main.transport_bar().lbTime->setText(QStringLiteral("01:47/04:29"));
  main.transport_bar().ProBar->setPosition(40);
  main.transport_bar().ImgPlay->hide();
  main.transport_bar().ImgPause->show();
  main.transport_bar().ImgPlayStop->setImageStyle(0);
  Player().SetPlayMode(1);
}

// Lays out the normal window at a fixed 383 × 187 from the current skin's positions and pictures.
// Caption buttons go through CaptionButtonLeft with this width, as the main window's use with 1024
// does.
QWidget* BuildNormalWindow() {
  const SkinValues& s = CurrentSkin();
  const int W = 383, H = 187;
  auto* win = new WindowBackground();
  win->resize(W, H);
  const QColor label = Q(s.Colors.LabelColor);
  Button(win, s.NmFrmImgCaption.Left, s.NmFrmImgCaption.Top, s.NmFrmImgCaption.ImgCaption,
         s.NmFrmImgCaption.ImgCaption, s.NmFrmImgCaption.ImgCaption);
  Button(win, CaptionButtonLeft(s.ImgMinBt.Left, W), s.ImgMinBt.Top, s.ImgMinBt.ImgMinBt1,
         s.ImgMinBt.ImgMinBt2, s.ImgMinBt.ImgMinBt3);
  Button(win, CaptionButtonLeft(s.ImgMaxBt.Left, W), s.ImgMaxBt.Top, s.ImgMaxBt.ImgMaxBt1,
         s.ImgMaxBt.ImgMaxBt2, s.ImgMaxBt.ImgMaxBt3);
  Button(win, CaptionButtonLeft(s.ImgCloseBt.Left, W), s.ImgCloseBt.Top, s.ImgCloseBt.ImgCloseBt1,
         s.ImgCloseBt.ImgCloseBt2, s.ImgCloseBt.ImgCloseBt3);
  // The bar height comes from the left border picture, and the background picture takes what is
  // left above the bars. For example, BkImgTop 25 and bar_h 30 give 187 - 25 - 30 - 12 = 120. The
  // picture is cropped from its top left to 381 × pic_h.
  const int bar_h = SkinImage(s.NmFrmBp.BorderLeft).height();
  const int pic_h = H - s.NmFrmBp.BkImgTop - bar_h - 12;
  auto* back = Place<QLabel>(win, s.NmFrmBp.BkImgLeft, s.NmFrmBp.BkImgTop, 381, pic_h);
  back->setPixmap(SkinPixmap(s.NmFrmBp.ImgNmFrmBk).copy(0, 0, 381, pic_h));
  Button(win, s.NmFrmImgStar.Left, s.NmFrmImgStar.Top, s.NmFrmImgStar.Img, s.NmFrmImgStar.Img,
         s.NmFrmImgStar.Img);
  // Lyrics over the picture.
  auto* lyric = Place<QLabel>(win, 110, s.NmFrmBp.BkImgTop + 8, 254, pic_h - 16);
  lyric->setAlignment(Qt::AlignCenter);
  lyric->setFont(SongFont(12));
  lyric->setText(QString("<div style='color:%1'>从出生那年就飘着</div>"
                         "<div style='color:%2;font-size:14px'>童年的荡秋千</div>"
                         "<div style='color:%1'>随记忆一直晃到现在</div>")
                     .arg(Q(s.Colors.LrcColor).name(), Q(s.Colors.SelColor).name()));
  auto* user = Place<TVxImage>(win, 12, s.NmFrmBp.BkImgTop + 14, 72, 72);
  user->setVxPicture(SkinPixmap(s.ImgUserInfoDefault.ImgUserInfoDefault));
  Button(win, s.NmFrmImgSlitBar.Left, s.NmFrmImgSlitBar.Top, s.NmFrmImgSlitBar.Bar1,
         s.NmFrmImgSlitBar.Bar1, s.NmFrmImgSlitBar.Bar1);
  // Progress over the bars, then the three bar panels.
  const int top = H - bar_h - 3;
  const int pro_h = SkinImage(s.NormalFrmProBar.ImgMainProBarBk).height();
  auto* pro = Place<TVxDragBar>(win, 3, top - pro_h - 3, W - 6, pro_h);
  pro->setBGBmp(SkinPixmap(s.NormalFrmProBar.ImgMainProBarBk));
  pro->setDragBmp(SkinPixmap(s.NormalFrmProBar.ImgMainProBarDrag));
  pro->setFillBmp(SkinPixmap(s.NormalFrmProBar.ImgMainProBarFill));
  pro->PaintFill(Q(s.Colors.SelColor));
  pro->setPosition(40);
  // w3 = 383 - 2 - 138 - 152 - 1 = 90. The panels start at x 1, 139 and 291 and end at 381,
  // leaving 2 px at the right edge.
  const int w1 = 138, w2 = 152, w3 = W - 2 - w1 - w2 - 1;
  auto* b1 = Place<TBKPanel>(win, 1, top, w1, bar_h);
  auto* b2 = Place<TBKPanel>(win, 1 + w1, top, w2, bar_h);
  auto* b3 = Place<TBKPanel>(win, 1 + w1 + w2, top, w3, bar_h);
  for (auto* b : {b1, b2, b3})
    b->loadPieces(s.NmFrmBp.BorderLeft, s.NmFrmBp.BorderRight, s.NmFrmBp.BorderMiddle);
  // Six stars 21 px apart from x 6 in the first panel; the last starts at 111, inside its 138 px.
  const std::string* stars[] = {&s.NmFrmStars.Star1, &s.NmFrmStars.Star2, &s.NmFrmStars.Star3,
                                &s.NmFrmStars.Star4, &s.NmFrmStars.Star5, &s.NmFrmStars.Star6};
  for (int i = 0; i < 6; ++i)
    Button(b1, 6 + i * 21, 5, *stars[i], *stars[i], *stars[i]);
  Button(b2, s.NormalFrmPreBtn.Left, s.NormalFrmPreBtn.Top, s.NormalFrmPreBtn.bt1,
         s.NormalFrmPreBtn.bt2, s.NormalFrmPreBtn.bt3);
  Button(b2, s.NormalFrmPlayBtn.Left, s.NormalFrmPlayBtn.Top, s.NormalFrmPlayBtn.bt1,
         s.NormalFrmPlayBtn.bt2, s.NormalFrmPlayBtn.bt3);
  Button(b2, s.NormalFrmNextBtn.Left, s.NormalFrmNextBtn.Top, s.NormalFrmNextBtn.bt1,
         s.NormalFrmNextBtn.bt2, s.NormalFrmNextBtn.bt3);
  Button(b2, s.NormalFrmPlayStop.Left, s.NormalFrmPlayStop.Top, s.NormalFrmPlayStop.bt1,
         s.NormalFrmPlayStop.bt2, s.NormalFrmPlayStop.bt3, 1);
  Button(b2, s.NormalFrmPlayType.Left, s.NormalFrmPlayType.Top,
         s.NormalFrmPlayType.ImgNmFrmNormalPlay1, s.NormalFrmPlayType.ImgNmFrmNormalPlay2,
         s.NormalFrmPlayType.ImgNmFrmNormalPlay3);
  // The voice button is centred for a 22 px height and the volume bar for 14 px. In a 90 px third
  // panel the bar is 46 px wide, from x 32.
  Button(b3, 6, (bar_h - 22) / 2, s.NormalFrmVoice.ImgVoice1, s.NormalFrmVoice.ImgVoice2,
         s.NormalFrmVoice.ImgVoice3);
  auto* vol = Place<TVxDragBar>(b3, 32, (bar_h - 14) / 2, w3 - 44, 14);
  vol->setBGBmp(SkinPixmap(s.NormalFrmVolBar.ImgMainVolBarBK));
  vol->setDragBmp(SkinPixmap(s.NormalFrmVolBar.ImgMainVolBarDrag));
  vol->setFillBmp(SkinPixmap(s.NormalFrmVolBar.ImgMainVolBarFill));
  vol->PaintFill(Q(s.Colors.SelColor));
  vol->setPosition(70);
  (void)label;
  return win;
}

// The mini window is a 30 px strip, 456 wide. The song title follows the logo with a 2 px gap and
// is centred vertically.
QWidget* BuildMiniWindow() {
  const SkinValues& s = CurrentSkin();
  const int W = 456, H = 30;
  auto* win = new WindowBackground();
  win->resize(W, H);
  auto* logo =
      Button(win, s.MiniFrmImgCaption.Left, s.MiniFrmImgCaption.Top, s.MiniFrmImgCaption.ImgCaption,
             s.MiniFrmImgCaption.ImgCaption, s.MiniFrmImgCaption.ImgCaption);
  QLabel* song = Text(win, logo->x() + logo->width() + 2, 0, "晴天", Q(s.Colors.LabelColor));
  song->move(song->x(), (H - song->height()) / 2);
  Button(win, s.MiniFrmPreBtn.Left, s.MiniFrmPreBtn.Top, s.MiniFrmPreBtn.bt1, s.MiniFrmPreBtn.bt2,
         s.MiniFrmPreBtn.bt3);
  Button(win, s.MiniFrmPlayBtn.Left, s.MiniFrmPlayBtn.Top, s.MiniFrmPlayPause.bt1,
         s.MiniFrmPlayPause.bt2, s.MiniFrmPlayPause.bt3);
  Button(win, s.MiniFrmNextBtn.Left, s.MiniFrmNextBtn.Top, s.MiniFrmNextBtn.bt1,
         s.MiniFrmNextBtn.bt2, s.MiniFrmNextBtn.bt3);
  Button(win, s.MiniFrmPlayStop.Left, s.MiniFrmPlayStop.Top, s.MiniFrmPlayStop.bt1,
         s.MiniFrmPlayStop.bt2, s.MiniFrmPlayStop.bt3);
  auto* frame = Button(win, s.MiniFrmLrcBk.Left, s.MiniFrmLrcBk.Top, s.MiniFrmLrcBk.ImgLrcBk,
                       s.MiniFrmLrcBk.ImgLrcBk, s.MiniFrmLrcBk.ImgLrcBk);
  QLabel* lyric = Text(win, 0, 0, "故事的小黄花 从出生那年就飘着", Q(s.Colors.SelColor));
  // The lyric is centred in the lyric frame. The frame's size comes from its autosized picture,
  // and the label's size from adjustSize.
  lyric->move(frame->x() + (frame->width() - lyric->width()) / 2,
              frame->y() + (frame->height() - lyric->height()) / 2);
  Button(win, CaptionButtonLeft(s.ImgMinBt.Left, W), s.ImgMinBt.Top, s.ImgMinBt.ImgMinBt1,
         s.ImgMinBt.ImgMinBt2, s.ImgMinBt.ImgMinBt3);
  Button(win, CaptionButtonLeft(s.ImgMaxBt.Left, W), s.ImgMaxBt.Top, s.ImgMaxBt.ImgMaxBt1,
         s.ImgMaxBt.ImgMaxBt2, s.ImgMaxBt.ImgMaxBt3);
  Button(win, CaptionButtonLeft(s.ImgCloseBt.Left, W), s.ImgCloseBt.Top, s.ImgCloseBt.ImgCloseBt1,
         s.ImgCloseBt.ImgCloseBt2, s.ImgCloseBt.ImgCloseBt3);
  return win;
}

// Every picture of the skin, grouped by section, on the skin's own background, with the name
// of its key underneath.
QImage ContactSheet(const std::string& title) {
  // Each image key is drawn with its section:key label. Pictures wider than 400 px are scaled down
  // to 400, keeping their aspect ratio.
  const SkinValues& s = CurrentSkin();
  const int W = 1024;
  struct Cell {
    std::string label;
    QImage image;
  };
  std::vector<Cell> cells;
  for (const auto& info : SkinKeyTable()) {
    if (info.kind != SkinKind::kImage)
      continue;
    // The casts let the accessor, taken from a const table entry, be called on the const skin.
    const std::string& path =
        std::get<SkinTextField>(const_cast<SkinKeyInfo&>(info).field)(const_cast<SkinValues&>(s));
    QImage img = SkinImage(path);
    if (img.width() > 400)
      img = img.scaledToWidth(400, Qt::SmoothTransformation);
    cells.push_back({std::string(info.section) + ":" + std::string(info.key), img});
  }
  // Lay out in rows.
  int x = 10, y = 40, row_h = 0;
  std::vector<QPoint> at;
  for (const auto& c : cells) {
    // Each cell takes at least 156 px plus a 12 px gap. A row wraps when the cell would pass W -
    // 10 = 1014. With narrow pictures a cell is 168 px: five fit (x reaches 850), and the sixth
    // would end at 1018, so it wraps. A picture is never wider than 400, so a cell never overflows
    // an empty row.
    const int cw = std::max(c.image.width(), 156) + 12;
    if (x + cw > W - 10) {
      x = 10;
      y += row_h + 8;
      row_h = 0;
    }
    at.emplace_back(x, y);
    x += cw;
    // The row is as tall as its tallest picture plus 16 px for the label under it.
    row_h = std::max(row_h, c.image.height() + 16);
  }
  // The height follows the layout: the last row's top, its height, and a 10 px margin. The title
  // baseline is at 26, and cells start at y 40.
  QImage sheet(W, y + row_h + 10, QImage::Format_RGB32);
  sheet.fill(Q(s.Colors.BackColor));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Q(s.Colors.LabelColor));
  QFont f = SongFont(16);
  f.setBold(true);
  p.setFont(f);
  p.drawText(10, 26, QString::fromStdString(title));
  p.setFont(SongFont(9));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    p.drawImage(at[i], cells[i].image);
    p.setPen(Q(s.mp.LabelColor));
    p.drawText(at[i].x(), at[i].y() + cells[i].image.height() + 11,
               QString::fromStdString(cells[i].label));
  }
  return sheet;
}

QImage Render(QWidget* w) {
  // Starts transparent, so any pixel the widget leaves unpainted stays transparent.
  // QWidget::render paints the widget and its children into the image without it being shown,
  // which is why the normal and mini windows are never shown.
  QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  w->render(&img);
  return img;
}

// Renders each skin three ways: the real main window started as a first start would, the built
// normal and mini windows, and the picture sheet. A few pixels of the main window are checked
// against the skin.
TEST_F(ShippedSkinsTest, Gallery) {
  // The banner's local page, as the first start seeds it.
  fs::copy_file(test::ShippedSkinsFolder() + "../ad.html", dir / "ad.html");
  for (const auto& skin : kSkins) {
    SCOPED_TRACE(skin.file);
    ASSERT_TRUE(LoadSkin(dir / skin.file, true));
    const SkinValues& s = CurrentSkin();
    const std::string base = std::string("/tmp/skin-gallery-") + skin.tag;

    // The skin is loaded first, and then system.ini is written naming the same file. That way the
    // start-up steps pick this skin, and the assert after StartMainWindow confirms they did. s
    // refers to CurrentSkin(), so it sees anything the steps load.
    test::WriteFile(dir / "system.ini", std::string("[Skins]\nCurrSkinFile=") + skin.file + "\n");
    DeviceIdentityLibrary identity;
    auto* content = new FakeContent();
    std::unique_ptr<TFrmMain> main = MakeMainWindow(content);
    StartupSteps steps(identity, WindowStartupHooks(*main));
    steps.Run();
    ASSERT_EQ(steps.last_step(), StartupSteps::kLastStep);
    StartMainWindow(*main);
    ASSERT_EQ(AppSettings().CurrSkinFile, skin.file);
    const QImage main_img = Render(main.get());
    // The rules put the pieces where the skin says: back colour between them, the close
    // button's picture at the right of the caption, the play button in the bottom bar.
    EXPECT_EQ(main_img.pixelColor(5, 300), Q(s.Colors.BackColor));
    EXPECT_EQ(main_img.pixelColor(512, 699), Q(s.Colors.BackColor));
    const QImage close = SkinImage(s.ImgCloseBt.ImgCloseBt1);
    EXPECT_NE(main_img.pixelColor(CaptionButtonLeft(s.ImgCloseBt.Left, 1024) + close.width() / 2,
                                  s.ImgCloseBt.Top + close.height() / 2),
              main_img.pixelColor(CaptionButtonLeft(s.ImgCloseBt.Left, 1024) - 2,
                                  s.ImgCloseBt.Top + close.height() / 2));
    EXPECT_TRUE(main_img.save(QString::fromStdString(base + "-main.png")));
    // The window goes first, and only then the content it was given.
    main.reset();
    delete content;

    std::unique_ptr<QWidget> normal(BuildNormalWindow());
    std::unique_ptr<QWidget> mini(BuildMiniWindow());
    const QImage normal_img = Render(normal.get());
    const QImage mini_img = Render(mini.get());
    // A grey sheet with 20 px margins and 20 px between the two windows. A 383 × 187 normal and a
    // 456 × 30 mini give 496 × 277, with the mini window at y 227.
    QImage small(std::max(normal_img.width(), mini_img.width()) + 40,
                 normal_img.height() + mini_img.height() + 60, QImage::Format_RGB32);
    small.fill(QColor(128, 128, 128));
    {
      QPainter p(&small);
      p.drawImage(20, 20, normal_img);
      p.drawImage(20, normal_img.height() + 40, mini_img);
    }
    EXPECT_TRUE(small.save(QString::fromStdString(base + "-small.png")));
    EXPECT_TRUE(ContactSheet(std::string(skin.file) + "  " + skin.name)
                    .save(QString::fromStdString(base + "-pictures.png")));
  }
}

}  // namespace
}  // namespace miravon
