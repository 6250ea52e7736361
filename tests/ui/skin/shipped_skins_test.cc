// The shipped skins: each loads without error, names a picture for every image key, and
// dresses every skinned control. A gallery of each skin (the main, normal and mini windows as
// the dressing rules place them, and a sheet of every picture) is written to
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

#include "core/app/app_paths.h"
#include "core/skin/skin_files.h"
#include "support/test_support.h"
#include "ui/controls/bg_bmp.h"
#include "ui/controls/bk_panel.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_drag_bar.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_img_label.h"
#include "ui/controls/vx_panel.h"
#include "ui/controls/vx_sharde_line.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
  static int argc = 1;
  static char name[] = "shipped_skins_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

std::string SkinsSource() {
  const char* root = std::getenv("MIRAVON_TEST_SOURCE_DIR");
  return std::string(root ? root : ".") + "/resources/skins/";
}

struct ShippedSkin {
  const char* file;
  const char* name;
  const char* tag;
};
const ShippedSkin kSkins[] = {{"Skin2.ini", "经典", "skin2"},
                              {"Skin.ini", "清新", "skin0"},
                              {"Skin3.ini", "中国红", "skin3"}};

// A data folder seeded with the shipped skins, as the first start does.
class ShippedSkinsTest : public ::testing::Test {
 protected:
  ShippedSkinsTest() : saved_paths(Paths()), saved_settings(AppSettings()), saved(CurrentSkin()) {
    App();
    fs::copy(SkinsSource(), dir.path(), fs::copy_options::recursive);
    SetAppPaths(AppPaths::ForDataFolder(dir.path()));
  }
  ~ShippedSkinsTest() override {
    CurrentSkin() = saved;
    AppSettings() = saved_settings;
    SetAppPaths(saved_paths);
    ClearSkinPictureCache();
  }
  test::TempDir dir;
  AppPaths saved_paths;
  Settings saved_settings;
  SkinValues saved;
};

TEST_F(ShippedSkinsTest, EverySkinLoadsAndNamesEveryPicture) {
  std::set<SkinColor> backs;
  for (const auto& s : kSkins) {
    SCOPED_TRACE(s.file);
    CurrentSkin() = DefaultSkinValues(dir.path());
    ASSERT_NO_THROW(EXPECT_TRUE(LoadSkin(dir / s.file, true)));
    EXPECT_EQ(AppSettings().CurrSkinName, s.name);
    for (const auto& info : SkinKeyTable()) {
      if (info.kind != SkinKind::kImage)
        continue;
      const std::string& path = std::get<SkinTextField>(info.field)(CurrentSkin());
      EXPECT_TRUE(SkinImageExists(path)) << info.section << ":" << info.key << " " << path;
      EXPECT_FALSE(SkinImage(path).isNull()) << info.section << ":" << info.key;
    }
    EXPECT_FALSE(SkinImage(dir / CurrentSkin().FrmHint.ImgHint).isNull());
    // Slider fills have the height the track is drawn for, handles fit the bars.
    EXPECT_EQ(SkinImage(CurrentSkin().MainProBar.ImgMainProBarFill).height(), 4);
    EXPECT_LE(SkinImage(CurrentSkin().MainProBar.ImgMainProBarDrag).height(),
              SkinImage(CurrentSkin().MainProBar.ImgMainProBarBk).height());
    backs.insert(CurrentSkin().Colors.BackColor);
  }
  EXPECT_EQ(backs.size(), 3u);  // three clearly different skins
}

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
  return ToQColor(c);
}

template <typename W>
W* Place(QWidget* parent, int x, int y, int w = -1, int h = -1) {
  auto* widget = new W(parent);
  widget->move(x, y);
  if (w > 0)
    widget->resize(w, h);
  return widget;
}

TVxImage* Button(QWidget* parent, int x, int y, const std::string& p1, const std::string& p2,
                 const std::string& p3, std::uint32_t style = 0) {
  auto* b = Place<TVxImage>(parent, x, y);
  b->setAutoSize(true);
  b->loadTriple(p1, p2, p3);
  b->setImageStyle(style);
  return b;
}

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

// The window background as the main window paints it: fill, strip, border, the account plate
// with its middle and right parts.
class MainBackground : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkinValues& s = CurrentSkin();
    TBGBmp bg(width(), height());
    bg.Build();
    QPainter p(&bg.bitmap());
    const QImage plate = SkinImage(s.ImgUserInfo.ImgUserInfo);
    p.drawImage(s.ImgUserInfo.Left, s.ImgUserInfo.Top, plate);
    int start = s.ImgUserInfo.Left + plate.width();
    int limit = width() - 15;
    const QImage right = SkinImage(s.TP.TP_Right);
    if (!right.isNull()) {
      p.drawImage(width() - right.width() - 15, s.ImgUserInfo.Top, right);
      limit -= right.width();
    }
    const QImage middle = SkinImage(s.TP.TP_Middle);
    if (!middle.isNull()) {
      for (int x = start; x < limit; x += middle.width()) {
        p.drawImage(x + middle.width() > limit ? limit - middle.width() : x, s.ImgUserInfo.Top,
                    middle);
      }
    }
    p.end();
    QPainter(this).drawImage(0, 0, bg.bitmap());
  }
};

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
      p.drawText(row.adjusted(0, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight,
                 QString("0%1:%2").arg(3 + i % 3).arg(10 + i * 4 % 50));
    }
    // Separator and lyric box.
    p.fillRect(list_w, 8, 1, height() - 16, Q(s.shardeLine.Color1));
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

QWidget* BuildMainWindow() {
  const SkinValues& s = CurrentSkin();
  const int W = 1024, H = 700;
  auto* win = new MainBackground();
  win->resize(W, H);
  const QColor label = Q(s.Colors.LabelColor);
  const QColor sel = Q(s.Colors.SelColor);

  // Caption area.
  auto* logo = Button(win, s.ImgCation.Left, s.ImgCation.Top, s.ImgCation.ImgCation,
                      s.ImgCation.ImgCation, s.ImgCation.ImgCation);
  Text(win, logo->x() + logo->width() + 10, 9, "版本：1.0.0.4", label);
  Button(win, CaptionButtonLeft(s.ImgMenuBt.Left, W), s.ImgMenuBt.Top, s.ImgMenuBt.ImgMenuBt1,
         s.ImgMenuBt.ImgMenuBt2, s.ImgMenuBt.ImgMenuBt3);
  Button(win, CaptionButtonLeft(s.ImgMinBt.Left, W), s.ImgMinBt.Top, s.ImgMinBt.ImgMinBt1,
         s.ImgMinBt.ImgMinBt2, s.ImgMinBt.ImgMinBt3);
  Button(win, CaptionButtonLeft(s.ImgMaxBt.Left, W), s.ImgMaxBt.Top, s.ImgMaxBt.ImgMaxBt1,
         s.ImgMaxBt.ImgMaxBt2, s.ImgMaxBt.ImgMaxBt3);
  Button(win, CaptionButtonLeft(s.ImgCloseBt.Left, W), s.ImgCloseBt.Top, s.ImgCloseBt.ImgCloseBt1,
         s.ImgCloseBt.ImgCloseBt2, s.ImgCloseBt.ImgCloseBt3, 0);

  // Account area.
  auto* face = Place<TVxImage>(win, s.ImgUserInfoDefault.Left, s.ImgUserInfoDefault.Top,
                               s.ImgUserInfoDefault.width, s.ImgUserInfoDefault.height);
  face->setVxPicture(SkinPixmap(s.ImgUserInfoDefault.ImgUserInfoDefault));
  const int ax = s.ImgUserInfo.Left + 96;
  const int ay = s.ImgUserInfo.Top;
  Text(win, ax, ay + 12, "昵称：听风的人", label, 12);
  Text(win, ax, ay + 36, "星点：1280", label, 12);
  Text(win, ax, ay + 60, "登录", sel, 12);
  Text(win, ax + 40, ay + 60, "我要注册", sel, 12);
  // Community links under their title, then the information links under theirs.
  const int bx = s.ImgUserInfo.Left + 258;
  Text(win, bx + 4, ay + 9, "我的Miravon星空间", sel, 12, true);
  const char* community[] = {"心情日记", "留言板", "相册", "好友列表", "视频", "我要充值"};
  const std::string* community_marks[] = {&s.TP.diary,   &s.TP.MusicBox, &s.TP.Photo,
                                          &s.TP.friends, &s.TP.Video,    &s.TP.repay};
  for (int i = 0; i < 6; ++i) {
    auto* link = Place<TVxImgLabel>(win, bx + (i % 3) * 76, ay + 34 + (i / 3) * 24, 76, 20);
    link->setCaption(QString::fromUtf8(community[i]));
    link->setActiveBmp(SkinPixmap(*community_marks[i]));
    link->setFontColor(label);
  }
  const int cx = s.ImgUserInfo.Left + 490;
  Text(win, cx + 4, ay + 9, "Miravon星球情报站", sel, 12, true);
  const char* service[] = {"娱乐情报", "明星星空间", "专辑情报",
                           "音乐星座", "点歌快递",   "演出信息"};
  for (int i = 0; i < 6; ++i) {
    auto* link = Place<TVxImgLabel>(win, cx + (i % 3) * 90, ay + 34 + (i / 3) * 24, 90, 20);
    link->setCaption(QString::fromUtf8(service[i]));
    link->setActiveBmp(SkinPixmap(s.StarSpaceIco.Icon));
    link->setDisActiveBMp(SkinPixmap(s.StarSpaceIco.Icon1));
    if (i == 4)
      link->BlinkTick();  // one link shows its inactive mark
    link->setFontColor(label);
    link->setIsUnderLine(i == 0);  // the link under the mouse
  }
  // The banner page.
  auto* banner =
      Place<QLabel>(win, s.FlashCtrl.Left, s.FlashCtrl.Top, s.FlashCtrl.Width, s.FlashCtrl.Height);
  {
    QImage img(banner->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, img.width(), img.height());
    g.setColorAt(0, sel.darker(160));
    g.setColorAt(1, QColor(40, 60, 120));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(img.rect(), 8, 8);
    p.setPen(Qt::white);
    QFont f = SongFont(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect().adjusted(18, 0, 0, -14), Qt::AlignVCenter, "新歌首发 · 本周热榜");
    p.setFont(SongFont(12));
    p.drawText(img.rect().adjusted(18, 30, 0, 0), Qt::AlignVCenter, "（服务网页的位置）");
    p.end();
    banner->setPixmap(QPixmap::fromImage(img));
  }

  // Content panel.
  auto* panel =
      Place<TVxPanel>(win, s.MP.Left, s.MP.top, W + s.MP.width - 1024, H + s.MP.height - 768);
  panel->setColor(Q(s.mp.Color));
  panel->setBorderColor(Q(s.mp.MPBorderColor));
  auto* tab1 = Button(panel, 8, 8, s.Tab.Normal, s.Tab.selected, s.Tab.Normal, 1);
  auto* tab2 = Button(panel, tab1->x() + tab1->width() + 2, 8, s.Tab.Normal, s.Tab.selected,
                      s.Tab.Normal, 0);
  for (auto [tab, text, color] : {std::tuple{tab1, "我的音乐", sel},
                                  std::tuple{tab2, "Miravon排行音榜", Q(s.mp.LabelColor)}}) {
    QLabel* l = Text(panel, 0, 0, text, color, 12);
    l->move(tab->x() + (tab->width() - l->width()) / 2,
            tab->y() + (tab->height() - l->height()) / 2);
  }
  auto* host = Place<FakeContent>(panel, 8, tab1->y() + tab1->height(), panel->width() - 16,
                                  panel->height() - (tab1->y() + tab1->height()) - 8);
  (void)host;
  // Search bar at the top right of the content panel.
  const int sx = panel->width() - 8 - 84 - 170 - 34;
  auto* type = Button(panel, sx, 10, s.ImgSearchStyle.ImgSearchStyle,
                      s.ImgSearchStyle.ImgSearchStyle, s.ImgSearchStyle.ImgSearchStyle);
  QLabel* type_label = Text(panel, type->x() + 5, 0, "歌曲名称", sel, 12);
  type_label->move(type->x() + 10, type->y() + type->height() - type_label->height() - 3);
  auto* edit = Place<QLabel>(panel, type->x() + type->width(), 10, 170, 24);
  edit->setAutoFillBackground(true);
  QPalette ep = edit->palette();
  ep.setColor(QPalette::Window, Q(s.mp.PanelColor));
  ep.setColor(QPalette::WindowText, Q(s.mp.LabelColor));
  edit->setPalette(ep);
  edit->setFont(SongFont(12));
  edit->setText(" 请在这儿输入搜索关键字");
  Button(panel, edit->x() + edit->width(), 10, s.ImgMusicSch.ImgMusicSch1,
         s.ImgMusicSch.ImgMusicSch2, s.ImgMusicSch.ImgMusicSch3);

  // Media column.
  int y = s.MP.top;
  const std::array<std::array<const std::string*, 3>, 5> media = {{
      {&s.ImgMusicBt.ImgMusicBt1, &s.ImgMusicBt.ImgMusicBt2, &s.ImgMusicBt.ImgMusicBt3},
      {&s.ImgMovieBt.ImgMovieBt1, &s.ImgMovieBt.ImgMovieBt2, &s.ImgMovieBt.ImgMovieBt3},
      {&s.ImgPictureBt.ImgPictureBt1, &s.ImgPictureBt.ImgPictureBt2, &s.ImgPictureBt.ImgPictureBt3},
      {&s.ImgDownLoadBt.ImgDownLoadBt1, &s.ImgDownLoadBt.ImgDownLoadBt2,
       &s.ImgDownLoadBt.ImgDownLoadBt3},
      {&s.ImgSyncBt.ImgSyncBt1, &s.ImgSyncBt.ImgSyncBt2, &s.ImgSyncBt.ImgSyncBt3},
  }};
  auto* column = Place<TVxPanel>(win, s.ImgMusicBt.Left, y, 88, panel->height());
  column->setColor(Q(s.mp.Color));
  column->setBorderColor(Q(s.mp.Color));
  int by = 0;
  for (std::size_t i = 0; i < media.size(); ++i) {
    auto* b = Button(column, 0, by, *media[i][0], *media[i][1], *media[i][2], i == 0 ? 1 : 0);
    if (i == 2) {  // show one under the mouse
      QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QCoreApplication::sendEvent(b, &e);
    }
    by += b->height();
  }
  column->resize(SkinImage(*media[0][0]).width(), panel->height());

  // Bottom bar: four panels, the progress bar above them.
  const int bar_h = SkinImage(s.BP.BorderLeft).height();
  const int top = H - bar_h - 3;
  const int w2 = 150, w3 = 96, w4 = 226;
  const int x4 = W - 2 - w4, x3 = x4 - w3, x2 = x3 - w2;
  TBKPanel* panels[4] = {
      Place<TBKPanel>(win, 2, top, x2 - 2, bar_h), Place<TBKPanel>(win, x2, top, w2, bar_h),
      Place<TBKPanel>(win, x3, top, w3, bar_h), Place<TBKPanel>(win, x4, top, w4, bar_h)};
  for (auto* p : panels)
    p->loadPieces(s.BP.BorderLeft, s.BP.BorderRight, s.BP.BorderMiddle);
  Text(panels[0], 16, 8, "晴天 - 周杰伦", label, 14, true);
  Text(panels[0], 16, 28, "01:47 / 04:29", Q(s.mp.LabelColor), 12);
  Button(panels[1], 16, (bar_h - 36) / 2, s.PreBtn.bt1, s.PreBtn.bt2, s.PreBtn.bt3);
  Button(panels[1], 56, (bar_h - 44) / 2, s.PlayPause.bt1, s.PlayPause.bt2, s.PlayPause.bt3);
  Button(panels[1], 104, (bar_h - 36) / 2, s.NextBtn.bt1, s.NextBtn.bt2, s.NextBtn.bt3);
  Button(panels[2], 12, (bar_h - 32) / 2, s.PlayStop.bt1, s.PlayStop.bt2, s.PlayStop.bt3, 1);
  Button(panels[2], 52, (bar_h - 32) / 2, s.MainFrmPlayType.ImgMainCyclePlay1,
         s.MainFrmPlayType.ImgMainCyclePlay2, s.MainFrmPlayType.ImgMainCyclePlay3);
  Button(panels[3], 12, (bar_h - 28) / 2, s.MainFrmVoice.ImgVoice1, s.MainFrmVoice.ImgVoice2,
         s.MainFrmVoice.ImgVoice3);
  auto* vol = Place<TVxDragBar>(panels[3], 46, (bar_h - 16) / 2, 96, 16);
  vol->setBGBmp(SkinPixmap(s.MainVolBar.ImgMainVolBarBK));
  vol->setDragBmp(SkinPixmap(s.MainVolBar.ImgMainVolBarDrag));
  vol->setFillBmp(SkinPixmap(s.MainVolBar.ImgMainVolBarFill));
  vol->PaintFill(sel);
  vol->setPosition(70);
  Button(panels[3], s.BP.ImgNormalBtnLeft, s.BP.ImgNormalBtnTop, s.BP.ImgNormalBtn,
         s.BP.ImgNormalBtn, s.BP.ImgNormalBtn1);
  Button(panels[3], s.BP.ImgMiniBtnLeft, s.BP.ImgMiniBtnTop, s.BP.ImgMiniBtn, s.BP.ImgMiniBtn,
         s.BP.ImgMiniBtn1);
  const int pro_h = SkinImage(s.MainProBar.ImgMainProBarBk).height();
  auto* pro = Place<TVxDragBar>(win, 3, top - pro_h - 5, W - 12, pro_h);
  pro->setBGBmp(SkinPixmap(s.MainProBar.ImgMainProBarBk));
  pro->setDragBmp(SkinPixmap(s.MainProBar.ImgMainProBarDrag));
  pro->setFillBmp(SkinPixmap(s.MainProBar.ImgMainProBarFill));
  pro->PaintFill(sel);
  pro->setPosition(40);
  return win;
}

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
  const int w1 = 138, w2 = 152, w3 = W - 2 - w1 - w2 - 1;
  auto* b1 = Place<TBKPanel>(win, 1, top, w1, bar_h);
  auto* b2 = Place<TBKPanel>(win, 1 + w1, top, w2, bar_h);
  auto* b3 = Place<TBKPanel>(win, 1 + w1 + w2, top, w3, bar_h);
  for (auto* b : {b1, b2, b3})
    b->loadPieces(s.NmFrmBp.BorderLeft, s.NmFrmBp.BorderRight, s.NmFrmBp.BorderMiddle);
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
    const int cw = std::max(c.image.width(), 156) + 12;
    if (x + cw > W - 10) {
      x = 10;
      y += row_h + 8;
      row_h = 0;
    }
    at.emplace_back(x, y);
    x += cw;
    row_h = std::max(row_h, c.image.height() + 16);
  }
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
  QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  w->render(&img);
  return img;
}

TEST_F(ShippedSkinsTest, Gallery) {
  for (const auto& skin : kSkins) {
    SCOPED_TRACE(skin.file);
    ASSERT_TRUE(LoadSkin(dir / skin.file, true));
    const SkinValues& s = CurrentSkin();
    const std::string base = std::string("/tmp/skin-gallery-") + skin.tag;

    std::unique_ptr<QWidget> main(BuildMainWindow());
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

    std::unique_ptr<QWidget> normal(BuildNormalWindow());
    std::unique_ptr<QWidget> mini(BuildMiniWindow());
    const QImage normal_img = Render(normal.get());
    const QImage mini_img = Render(mini.get());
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
