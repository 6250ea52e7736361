// The picture viewer with pictures made here: decoding (good pictures of each kind, a truncated
// file, text named .jpg, a 30000 x 30000 header, a GB18030 name), the thumbnail strip (its
// slots, counter, arrows and keys, a folder of many large photos that fills in while the window
// keeps answering, a folder change while thumbnails are on their way), the fitting of the
// chosen picture, the tree and the service panel, and the window dressed in each shipped skin.
#include "ui/pictures/frm_pic_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/app_paths.h"
#include "core/skin/skin_loader.h"
#include "core/text/encoding.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "ui/controls/vx_image.h"
#include "ui/pictures/pict_file_list.h"
#include "ui/pictures/picture_loader.h"
#include "ui/playlist/list_trees.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

QApplication& App() {
  return test::TestApplication("picture_viewer_test");
}

using test::SkinnedHome;

// A picture of one colour with a darker band, so that a thumbnail's colour says which file it
// came from.
QImage Photo(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QPainter p(&image);
  p.fillRect(0, h * 4 / 5, w, h / 5, color.darker(150));
  return image;
}

QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes;
}

void Write(const std::string& path, const QByteArray& bytes) {
  test::WriteFile(path,
                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::uint32_t Crc32(const QByteArray& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= static_cast<std::uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void AppendBigEndian(QByteArray& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.append(static_cast<char>((value >> shift) & 0xFF));
}

// A PNG that declares width x height in its header and holds no pixels: decoding it would ask
// for gigabytes.
QByteArray HugePngHeader(std::uint32_t width, std::uint32_t height, char colour_type = 6) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr("IHDR");
  AppendBigEndian(ihdr, width);
  AppendBigEndian(ihdr, height);
  ihdr.append('\x08');       // 8 bits
  ihdr.append(colour_type);  // 6 RGBA, 0 grey
  ihdr.append(QByteArray("\x00\x00\x00", 3));
  AppendBigEndian(png, 13);
  png.append(ihdr);
  AppendBigEndian(png, Crc32(ihdr));
  QByteArray idat("IDAT");
  idat.append(QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  AppendBigEndian(png, 8);
  png.append(idat);
  AppendBigEndian(png, Crc32(idat));
  AppendBigEndian(png, 0);
  png.append("IEND");
  AppendBigEndian(png, Crc32("IEND"));
  return png;
}

// A 3 x 2 GIF of one colour (the image readers decode GIF but do not write it).
QByteArray TinyGif(const QColor& color) {
  QByteArray gif("GIF89a", 6);
  gif.append(QByteArray("\x03\x00\x02\x00\x80\x00\x00", 7));  // global table of 2 colours
  gif.append(static_cast<char>(color.red()));
  gif.append(static_cast<char>(color.green()));
  gif.append(static_cast<char>(color.blue()));
  gif.append(QByteArray("\x00\x00\x00", 3));
  gif.append(QByteArray("\x2c\x00\x00\x00\x00\x03\x00\x02\x00\x00", 10));
  // LZW, minimum code size 2: clear, six pixels of colour 0, end.
  gif.append(QByteArray("\x02\x03\x84\x1d\x05\x00\x3b", 7));
  return gif;
}

template <typename Done>
bool WaitUntil(Done done, int ms = 20000) {
  return QTest::qWaitFor(done, ms);
}

QColor CentreColour(const QImage& image) {
  return image.pixelColor(image.width() / 2, image.height() / 3);
}

bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
         std::abs(a.blue() - b.blue()) < 24;
}

// ---------------------------------------------------------------- decoding

TEST(PictureDecodeTest, GoodAndBadFiles) {
  App();
  test::TempDir dir;
  const QColor blue(40, 90, 200);
  Write(dir / "a.png", Encoded(Photo(400, 300, blue), "PNG"));
  Write(dir / "b.jpg", Encoded(Photo(400, 300, blue), "JPEG"));
  Write(dir / "c.bmp", Encoded(Photo(400, 300, blue), "BMP"));
  Write(dir / "d.gif", TinyGif(blue));
  Write(dir / "e.png", Encoded(Photo(60, 40, blue), "PNG"));
  const QByteArray png = Encoded(Photo(400, 300, blue), "PNG");
  Write(dir / "truncated.png", png.left(png.size() / 2));
  Write(dir / "text.jpg", "this is not a picture at all\n");
  Write(dir / "huge.png", HugePngHeader(30000, 30000));
  Write(dir / "empty.jpg", QByteArray());
  // A JPEG named in GB18030, as a file copied from a Chinese system is.
  const std::string gb_path = dir / Utf8ToGb18030("风景.jpg");
  Write(gb_path, Encoded(Photo(400, 300, blue), "JPEG"));
  // A PNG saved under a .jpg name: the content decides.
  Write(dir / "png-named.jpg", Encoded(Photo(400, 300, blue), "PNG"));

  struct Case {
    std::string path;
    bool decoded;
    QSize own_size;
    QSize image_size;  // for a bound of 80 x 60
  };
  const Case cases[] = {
      {dir / "a.png", true, {400, 300}, {80, 60}},
      {dir / "b.jpg", true, {400, 300}, {80, 60}},
      {dir / "c.bmp", true, {400, 300}, {80, 60}},
      {dir / "d.gif", true, {3, 2}, {3, 2}},
      {dir / "e.png", true, {60, 40}, {60, 40}},  // smaller than the bound: its own size
      {gb_path, true, {400, 300}, {80, 60}},
      {dir / "png-named.jpg", true, {400, 300}, {80, 60}},
      {dir / "truncated.png", false, {400, 300}, {}},
      {dir / "text.jpg", false, {}, {}},
      {dir / "huge.png", false, {30000, 30000}, {}},
      {dir / "empty.jpg", false, {}, {}},
      {dir / "missing.png", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const DecodedPicture picture = DecodePicture(c.path, QSize(80, 60));
    EXPECT_EQ(!picture.image.isNull(), c.decoded) << picture.error.toStdString();
    if (c.own_size.isValid()) {
      EXPECT_EQ(picture.own_size, c.own_size);
    }
    if (c.decoded) {
      EXPECT_EQ(picture.image.size(), c.image_size);
      EXPECT_TRUE(Near(CentreColour(picture.image), blue));
    } else {
      EXPECT_FALSE(picture.error.isEmpty());
    }
  }
  // Refused by the size in the header, before the image readers are asked to decode: also a
  // grey picture whose one byte a pixel would pass the readers' own allocation limit.
  Write(dir / "grey.png", HugePngHeader(10000, 10000, 0));
  for (const std::string& huge : {dir / "huge.png", dir / "grey.png"}) {
    SCOPED_TRACE(huge);
    const DecodedPicture refused = DecodePicture(huge, QSize(80, 60));
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_TRUE(refused.error.startsWith(QStringLiteral("图片太大")))
        << refused.error.toStdString();
  }

  // A photo taken on its side: its orientation tag turns the picture and its own size.
  QByteArray turned = Encoded(Photo(400, 300, blue), "JPEG");
  const QByteArray exif(
      "\xff\xe1\x00\x22"
      "Exif\x00\x00"
      "MM\x00\x2a\x00\x00\x00\x08"
      "\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
      "\x00\x00\x00\x00",
      36);
  turned.insert(2, exif);
  Write(dir / "turned.jpg", turned);
  const DecodedPicture upright = DecodePicture(dir / "turned.jpg", QSize(3072, 3072));
  EXPECT_EQ(upright.own_size, QSize(300, 400));
  EXPECT_EQ(upright.image.size(), QSize(300, 400));

  // A wide picture keeps its shape inside the bound.
  Write(dir / "wide.png", Encoded(Photo(1000, 200, blue), "PNG"));
  EXPECT_EQ(DecodePicture(dir / "wide.png", QSize(80, 60)).image.size(), QSize(80, 16));
  EXPECT_EQ(DecodePicture(dir / "wide.png", QSize()).image.size(), QSize(1000, 200));
}

// ---------------------------------------------------------------- the strip

struct ViewerFixture : ::testing::Test {
  SkinnedHome home;
  test::TempDir pictures;

  // The viewer at a size that leaves the strip room for five thumbnails.
  std::unique_ptr<TFrmPicView> MakeViewer(PicViewHost host = {}) {
    auto view = std::make_unique<TFrmPicView>(std::move(host));
    view->resize(900, 500);
    return view;
  }

  void WaitForThumbnails(TPictFileList& strip) {
    ASSERT_TRUE(WaitUntil([&] { return strip.loader().pending() == 0; }));
  }
};

TEST_F(ViewerFixture, StripShowsGoodBadAndMissingThumbnails) {
  const QColor colours[] = {QColor(200, 40, 40), QColor(40, 160, 40), QColor(40, 40, 200)};
  Write(pictures / "a.jpg", Encoded(Photo(640, 480, colours[0]), "JPEG"));
  Write(pictures / "b.PNG", Encoded(Photo(640, 480, colours[1]), "PNG"));
  Write(pictures / "c.bmp", Encoded(Photo(640, 480, colours[2]), "BMP"));
  Write(pictures / "d.gif", TinyGif(colours[2]));  // not listed
  Write(pictures / "text.jpg", "plain text");
  Write(pictures / "huge.png", HugePngHeader(30000, 30000));
  const QByteArray png = Encoded(Photo(640, 480, colours[1]), "PNG");
  Write(pictures / "cut.png", png.left(png.size() / 3));
  auto view = MakeViewer();
  TPictFileList& strip = *view->strip();
  ASSERT_GE(strip.visible_count(), 5);

  view->ShowFolder(pictures.path());
  EXPECT_EQ(strip.state().files().size(), 6u);
  EXPECT_EQ(strip.counter_text(), QStringLiteral("0/6"));
  EXPECT_EQ(strip.state().first(), 0);
  const int shown = std::min(strip.visible_count(), 6);
  // Nothing has been decoded on this thread: every shown slot waits for its thumbnail.
  for (int k = 0; k < shown; ++k) {
    EXPECT_TRUE(strip.slot(k)->isVisibleTo(&strip));
    EXPECT_EQ(strip.slot(k)->look(), TPictSlot::Look::kLoading);
    EXPECT_EQ(strip.slot(k)->item_number(), k + 1);
  }
  WaitForThumbnails(strip);
  for (int k = 0; k < shown; ++k) {
    const TPictSlot& slot = *strip.slot(k);
    const std::string name = slot.path().substr(pictures.path().size());
    SCOPED_TRACE(name);
    const bool good = name == "a.jpg" || name == "b.PNG" || name == "c.bmp";
    EXPECT_EQ(slot.look(), good ? TPictSlot::Look::kPicture : TPictSlot::Look::kMissing);
    if (good) {
      EXPECT_FALSE(slot.image().isNull());
    }
    EXPECT_TRUE(slot.toolTip().startsWith(QStringLiteral("双击查看")));
  }
  // The slots sit one under the other, 68 pixels apart, centred, below the up arrow.
  EXPECT_EQ(strip.slot(0)->y(), strip.up_arrow()->y() + strip.up_arrow()->height() + 8);
  EXPECT_EQ(strip.slot(1)->y() - strip.slot(0)->y(), 68);
  EXPECT_EQ(strip.slot(0)->x(), (strip.width() - 80) / 2);
}

TEST_F(ViewerFixture, DoubleClickSelectsAndCounts) {
  for (int i = 0; i < 25; ++i)
    Write(pictures / (QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')).toStdString()),
          Encoded(Photo(64, 48, QColor(i * 10, 100, 100)), "PNG"));
  auto view = MakeViewer();
  TPictFileList& strip = *view->strip();
  view->ShowFolder(pictures.path());
  for (int i = 0; i < 4; ++i)
    strip.Scroll(+1);
  ASSERT_EQ(strip.state().first(), 4);
  const int down_y = strip.down_arrow()->y();

  QTest::mouseDClick(strip.slot(2), Qt::LeftButton);
  EXPECT_EQ(strip.counter_text(), QStringLiteral("7/25"));
  EXPECT_EQ(strip.selected_slot(), strip.slot(2));
  // The viewer took the slot's file.
  EXPECT_EQ(view->picture_path(), strip.slot(2)->path());
  // The down arrow moves up by seven pixels and the counter follows it.
  EXPECT_EQ(strip.down_arrow()->y(), down_y - 7);
  const QRect arrow(strip.mapTo(view.get(), strip.down_arrow()->pos()), strip.down_arrow()->size());
  const QRect counter = strip.counter()->geometry();
  ASSERT_EQ(strip.counter()->parentWidget(), view.get());
  EXPECT_EQ(counter.y(), arrow.bottom() + 1 + 3);
  EXPECT_EQ(counter.center().x(), arrow.center().x());
  // Whole inside the viewer, in front of everything.
  EXPECT_LE(counter.bottom(), view->height());

  // Scrolling keeps the selection's number.
  strip.Scroll(+1);
  EXPECT_EQ(strip.counter_text(), QStringLiteral("7/25"));
  for (int i = 0; i < 30; ++i)
    strip.Scroll(+1);
  EXPECT_EQ(strip.state().first(), 25 - strip.visible_count());
  // A double-click on an empty slot does nothing.
  strip.SlotDoubleClicked(9);
  EXPECT_EQ(strip.counter_text(), QStringLiteral("7/25"));
  WaitForThumbnails(strip);
}

TEST_F(ViewerFixture, ASingleClickShowsThePictureAndMarksItsThumbnail) {
  for (int i = 0; i < 6; ++i)
    Write(pictures / (std::to_string(10 + i) + ".png"),
          Encoded(Photo(64, 48, QColor(30 * i, 200, 90)), "PNG"));
  auto view = MakeViewer();
  TPictFileList& strip = *view->strip();
  view->ShowFolder(pictures.path());
  WaitForThumbnails(strip);
  for (int k = 0; k < 6; ++k)
    EXPECT_FALSE(strip.slot(k)->marked()) << k;

  for (const int chosen : {1, 3}) {
    SCOPED_TRACE(chosen);
    QTest::mouseClick(strip.slot(chosen), Qt::LeftButton);
    EXPECT_EQ(view->picture_path(), strip.slot(chosen)->path());
    EXPECT_EQ(strip.selected_slot(), strip.slot(chosen));
    EXPECT_EQ(strip.counter_text(), QStringLiteral("%1/6").arg(chosen + 1));
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(strip.slot(k)->marked(), k == chosen) << k;
    // The mark is drawn: the slot's corner takes the selection colour.
    const QImage drawn = strip.slot(chosen)->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(1, 1), strip.slot(chosen)->palette().color(QPalette::Highlight));
  }
  // A right click chooses nothing.
  QTest::mouseClick(strip.slot(0), Qt::RightButton);
  EXPECT_EQ(strip.selected_slot(), strip.slot(3));
}

TEST_F(ViewerFixture, ArrowsKeysAndTimersScroll) {
  for (int i = 0; i < 12; ++i)
    Write(pictures / (std::to_string(100 + i) + ".bmp"),
          Encoded(Photo(40, 30, QColor(50, 50, 50)), "BMP"));
  auto view = MakeViewer();
  TPictFileList& strip = *view->strip();
  view->ShowFolder(pictures.path());

  QTest::mouseClick(strip.down_arrow(), Qt::LeftButton);
  EXPECT_EQ(strip.state().first(), 1);
  QTest::mouseClick(strip.up_arrow(), Qt::LeftButton);
  QTest::mouseClick(strip.up_arrow(), Qt::LeftButton);
  EXPECT_EQ(strip.state().first(), 0);

  QTest::keyClick(view.get(), Qt::Key_Down);
  QTest::keyClick(view.get(), Qt::Key_Down);
  EXPECT_EQ(strip.state().first(), 2);
  QTest::keyClick(view.get(), Qt::Key_Up);
  EXPECT_EQ(strip.state().first(), 1);

  // Resting on an arrow runs its 200 ms timer; leaving stops it.
  strip.DownArrowEntered();
  EXPECT_TRUE(strip.down_timer().isActive());
  EXPECT_EQ(strip.down_timer().interval(), 200);
  ASSERT_TRUE(WaitUntil([&] { return strip.state().first() >= 3; }, 5000));
  strip.ArrowLeft();
  EXPECT_FALSE(strip.down_timer().isActive());
  const int first = strip.state().first();
  strip.UpArrowEntered();
  EXPECT_TRUE(strip.up_timer().isActive());
  EXPECT_FALSE(strip.down_timer().isActive());
  ASSERT_TRUE(WaitUntil([&] { return strip.state().first() < first; }, 5000));
  strip.ArrowLeft();
  EXPECT_FALSE(strip.up_timer().isActive());
  WaitForThumbnails(strip);
}

TEST_F(ViewerFixture, TreeKeysScrollTheStripAndLeaveTheTree) {
  for (int i = 0; i < 12; ++i)
    Write(pictures / (std::to_string(100 + i) + ".png"),
          Encoded(Photo(40, 30, QColor(50, 50, 50)), "PNG"));
  std::filesystem::create_directory(pictures / "sub1");
  std::filesystem::create_directory(pictures / "sub2");
  int first_tab_calls = 0;
  bool second_tab = true;
  PicViewHost host;
  host.second_tab_shown = [&] { return second_tab; };
  host.show_first_tab = [&] {
    ++first_tab_calls;
    second_tab = false;
  };
  auto view = MakeViewer(std::move(host));
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  TFolderTree* tree = view->tree();
  ASSERT_NE(tree, nullptr);  // made on the first show
  tree->SetRoots({pictures.path().substr(0, pictures.path().size() - 1)});
  ASSERT_TRUE(WaitUntil([&] { return tree->SelectPath(pictures / "sub1"); }));

  // A folder chosen in the tree while the second tab shows: back to the first tab.
  view->ServicePanel()->show();
  emit tree->folderActivated(QString::fromStdString(pictures.path()));
  EXPECT_EQ(first_tab_calls, 1);
  EXPECT_FALSE(view->ServicePanel()->isVisible());
  EXPECT_EQ(view->strip()->state().files().size(), 12u);

  const QModelIndex before = tree->currentIndex();
  QTest::keyClick(tree, Qt::Key_Down);
  QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_EQ(tree->currentIndex(), before);
  EXPECT_EQ(view->strip()->state().first(), 2);
  QTest::keyClick(tree, Qt::Key_Up);
  EXPECT_EQ(view->strip()->state().first(), 1);
  EXPECT_EQ(tree->currentIndex(), before);
  // Another folder while the first tab shows: no switch.
  emit tree->folderActivated(QString::fromStdString(pictures / "sub2"));
  EXPECT_EQ(first_tab_calls, 1);
  EXPECT_EQ(view->strip()->counter_text(), QStringLiteral("0/0"));
  WaitForThumbnails(*view->strip());
}

// A folder of many large photos: the folder shows at once, thumbnails come in while the window
// goes on answering the keyboard, and only the pictures in view are decoded.
TEST_F(ViewerFixture, ManyLargePhotosFillInWhileTheWindowAnswers) {
  constexpr int kPhotos = 150;
  const QByteArray photo = Encoded(Photo(2400, 1800, QColor(90, 120, 200)), "JPEG");
  for (int i = 0; i < kPhotos; ++i)
    Write(pictures / ("IMG_" + std::to_string(1000 + i) + ".JPG"), photo);
  auto view = MakeViewer();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  TPictFileList& strip = *view->strip();
  view->ShowFolder(pictures.path());
  EXPECT_EQ(strip.counter_text(), QStringLiteral("0/150"));
  const int visible = strip.visible_count();
  ASSERT_GT(visible, 0);
  // The call returned before any thumbnail: decoding happens elsewhere.
  for (int k = 0; k < visible; ++k)
    EXPECT_EQ(strip.slot(k)->look(), TPictSlot::Look::kLoading);
  EXPECT_LE(strip.loader().pending(), visible);

  // Keys are handled between arriving thumbnails: each one scrolls the strip at once.
  int expected_first = 0;
  for (int step = 0; step < 20; ++step) {
    QTest::keyClick(view.get(), Qt::Key_Down);
    ++expected_first;
    EXPECT_EQ(strip.state().first(), expected_first);
    EXPECT_LE(strip.loader().pending(), visible);  // never the whole folder at once
    QApplication::processEvents();
  }
  WaitForThumbnails(strip);
  for (int k = 0; k < visible; ++k) {
    EXPECT_EQ(strip.slot(k)->look(), TPictSlot::Look::kPicture) << k;
    EXPECT_TRUE(Near(CentreColour(strip.slot(k)->image()), QColor(90, 120, 200)));
  }
}

TEST_F(ViewerFixture, ThumbnailsOfAnOldFolderAreDropped) {
  test::TempDir other;
  const QColor red(220, 30, 30), green(30, 200, 30);
  const QByteArray red_photo = Encoded(Photo(1600, 1200, red), "JPEG");
  for (int i = 0; i < 10; ++i) {
    Write(pictures / ("r" + std::to_string(i) + ".jpg"), red_photo);
    Write(other / ("g" + std::to_string(i) + ".png"), Encoded(Photo(64, 48, green), "PNG"));
  }
  auto view = MakeViewer();
  TPictFileList& strip = *view->strip();
  view->ShowFolder(pictures.path());
  // Let some of the first folder's work start, then change folders.
  QTest::qWait(5);
  view->ShowFolder(other.path());
  WaitForThumbnails(strip);
  strip.loader().WaitForDone();
  QApplication::processEvents();
  for (int k = 0; k < strip.visible_count(); ++k) {
    const TPictSlot& slot = *strip.slot(k);
    EXPECT_EQ(slot.path().rfind(other.path(), 0), 0u);
    ASSERT_EQ(slot.look(), TPictSlot::Look::kPicture) << k;
    EXPECT_TRUE(Near(CentreColour(slot.image()), green)) << k;
  }
  for (const std::string& file : strip.state().files())
    EXPECT_EQ(file.rfind(other.path(), 0), 0u);
}

// ---------------------------------------------------------------- the viewer

TEST_F(ViewerFixture, ChosenPictureIsFittedAndNamed) {
  Write(pictures / "wide.photo.png", Encoded(Photo(2000, 1000, QColor(10, 10, 10)), "PNG"));
  Write(pictures / "small.jpg", Encoded(Photo(300, 200, QColor(10, 10, 10)), "JPEG"));
  const std::string gb_name = Utf8ToGb18030("长城.png");
  Write(pictures / gb_name, Encoded(Photo(320, 240, QColor(10, 10, 10)), "PNG"));
  Write(pictures / "broken.jpg", "not a picture");
  auto view = MakeViewer();
  // The area: 850 - 150 - 190 = 510 wide, 459 - 34 - 25 = 400 high.
  view->resize(850, 459);
  const ViewerGeometry g = view->Geometry();
  ASSERT_EQ(g.width - g.tree_width - 190, 510);
  ASSERT_EQ(g.height - g.top_line_y - 25, 400);
  view->ShowFolder(pictures.path());
  EXPECT_EQ(view->strip()->state().files().size(), 4u);

  struct Case {
    std::string file;
    QString name;
    QRect box;
  };
  const Case cases[] = {
      // 2000 x 1000 into 510 x 400: scaled by 510 / 2000.
      {"wide.photo.png", QStringLiteral("wide.photo"), QRect(160, 106, 510, 255)},
      // Its own size, centred.
      {"small.jpg", QStringLiteral("small"), QRect(265, 134, 300, 200)},
      // A GB18030 name is listed, named in Chinese, and shown.
      {gb_name, QStringLiteral("长城"), QRect(255, 114, 320, 240)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    QSignalSpy shown(view.get(), &TFrmPicView::pictureShown);
    view->ShowPicture(pictures / c.file);
    EXPECT_EQ(view->picture_name()->text(), c.name);
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_TRUE(view->picture_box()->isVisibleTo(view.get()));
    EXPECT_EQ(view->picture_box()->geometry(), c.box);
    EXPECT_EQ(view->picture_box()->toolTip(),
              QString::fromStdString(LocalBytesToUtf8(pictures / c.file)));
  }
  // A larger window: fitted again, and not beyond its own size.
  view->resize(3000, 1500);
  EXPECT_EQ(view->picture_box()->size(), QSize(320, 240));

  // A picture that cannot be read stays hidden.
  view->ShowPicture(pictures / "broken.jpg");
  QTest::qWait(50);
  view->strip()->loader().WaitForDone();
  QApplication::processEvents();
  EXPECT_FALSE(view->picture_box()->isVisibleTo(view.get()));

  // Another folder: the picture hides and its name clears.
  view->ShowPicture(pictures / "small.jpg");
  view->ShowFolder(pictures / "nothing-here");
  view->strip()->loader().WaitForDone();
  QApplication::processEvents();
  EXPECT_FALSE(view->picture_box()->isVisibleTo(view.get()));
  EXPECT_TRUE(view->picture_name()->text().isEmpty());
  EXPECT_EQ(view->strip()->counter_text(), QStringLiteral("0/0"));
}

TEST_F(ViewerFixture, DoubleClickOnThePictureOpensIt) {
  Write(pictures / "a.png", Encoded(Photo(100, 80, QColor(10, 10, 10)), "PNG"));
  std::vector<std::string> opened;
  PicViewHost host;
  host.open_file = [&](const std::string& path) { opened.push_back(path); };
  auto view = MakeViewer(std::move(host));
  QSignalSpy shown(view.get(), &TFrmPicView::pictureShown);
  view->ShowPicture(pictures / "a.png");
  ASSERT_TRUE(shown.wait(10000));
  QTest::mouseDClick(view->picture_box(), Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<std::string>{pictures / "a.png"});
}

TEST_F(ViewerFixture, BrowserPanelSwallowsRightButton) {
  auto view = MakeViewer();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  QWidget* panel = view->ServicePanel();
  EXPECT_FALSE(panel->isVisible());
  // Placed as the video window places its own.
  EXPECT_EQ(panel->geometry(), QRect(162, 4, 900 - 162 - 10, 500 - 5));
  panel->show();
  struct Recorder : QWidget {
    using QWidget::QWidget;
    std::vector<Qt::MouseButton> presses;
    void mousePressEvent(QMouseEvent* e) override { presses.push_back(e->button()); }
  };
  auto* page = new Recorder(panel);
  page->setGeometry(panel->rect());
  page->show();
  QTest::mousePress(page, Qt::RightButton);
  QTest::mouseRelease(page, Qt::RightButton);
  QTest::mousePress(page, Qt::LeftButton);
  QTest::mouseRelease(page, Qt::LeftButton);
  EXPECT_EQ(page->presses, std::vector<Qt::MouseButton>{Qt::LeftButton});
}

// ---------------------------------------------------------------- skins

TEST(PictureViewerSkinTest, DressedInEachShippedSkin) {
  SkinnedHome home;
  test::TempDir pictures;
  const QColor colours[] = {QColor(200, 120, 60), QColor(60, 140, 200), QColor(90, 170, 90),
                            QColor(180, 80, 160), QColor(220, 200, 80), QColor(70, 70, 90)};
  for (int i = 0; i < 6; ++i)
    Write(pictures / ("photo" + std::to_string(i) + ".jpg"),
          Encoded(Photo(1600, 1200, colours[i]), "JPEG"));
  const char* shot_dir = std::getenv("MIRAVON_PICTURE_SHOTS");
  for (const char* skin : {"Skin.ini", "Skin2.ini", "Skin3.ini"}) {
    SCOPED_TRACE(skin);
    ASSERT_TRUE(LoadSkin(home.home / skin, false));
    ApplySkin(home.home / skin);
    TFrmPicView view;
    view.resize(912, 520);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.ShowFolder(pictures.path());
    TPictFileList& strip = *view.strip();
    ASSERT_TRUE(WaitUntil([&] { return strip.loader().pending() == 0; }));
    QSignalSpy shown(&view, &TFrmPicView::pictureShown);
    strip.SlotDoubleClicked(1);
    ASSERT_TRUE(shown.wait(10000));

    const SkinValues& s = CurrentSkin();
    EXPECT_EQ(view.palette().color(QPalette::Window), ToQColor(s.FrmPicList.BackColor));
    // The arrows are the skin's pictures.
    QPixmap up;
    ASSERT_TRUE(LoadSkinPicture(s.ImgArrow.ImgUpArrow, up));
    EXPECT_EQ(strip.up_arrow()->size(), up.size());
    EXPECT_EQ(strip.up_arrow()->y(), 8);
    EXPECT_EQ(strip.up_arrow()->x(), (strip.width() - up.width()) / 2);
    // The strip's place: W - 160, 140 wide, 25 pixels above the bottom.
    EXPECT_EQ(strip.geometry(), QRect(912 - 160, 42, 140, 520 - 42 - 25));
    EXPECT_EQ(strip.counter_text(), QStringLiteral("2/6"));
    EXPECT_TRUE(view.picture_box()->isVisible());
    const QImage grab = view.grab().toImage();
    // The chosen photo is on the screen.
    const QRect box = view.picture_box()->geometry();
    const std::string chosen = strip.slot(1)->path();
    const int index = chosen[chosen.size() - 5] - '0';
    EXPECT_TRUE(
        Near(grab.pixelColor(box.center().x(), box.top() + box.height() / 3), colours[index]));
    if (shot_dir != nullptr)
      grab.save(QString::fromLocal8Bit(shot_dir) + "/" + QString::fromLatin1(skin) + ".png");
  }
}

}  // namespace
}  // namespace miravon
