// The media column PanMusic: the buttons of the four views and the sync window, stacked
// without gaps. The window places the column beside the content panel.
#pragma once

#include "ui/controls/vx_panel.h"

namespace miravon {

class TVxImage;

class TMediaColumn : public TVxPanel {
  Q_OBJECT

 public:
  explicit TMediaColumn(QWidget* parent = nullptr);

  // The buttons' pictures and places, the column's width and colours, from the current skin.
  void Dress();
  // The view buttons show which view is open: the one of tag in its second state.
  void MarkView(int tag);

  TVxImage* ImgMusic = nullptr;     // Tag 0
  TVxImage* ImgVideo = nullptr;     // Tag 1
  TVxImage* ImgPic = nullptr;       // Tag 2
  TVxImage* ImgDownload = nullptr;  // Tag 3
  TVxImage* ImgSync = nullptr;      // Tag 4

 signals:
  // A view button was clicked (tag 0 to 3).
  void viewClicked(int tag);
  void syncClicked();
  // The column has been dressed from the skin.
  void dressed();
};

}  // namespace miravon
