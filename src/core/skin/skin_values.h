// The process-wide skin values: one field per key of a skin file, grouped by section and named
// exactly as the file names them. Image fields hold full paths (the data folder + the value);
// a field equal to the data folder itself names no image.
#pragma once

#include <cstdint>
#include <string>

#include "core/skin/skin_color.h"

namespace miravon {

// The three pictures of an image button: bt1 normal, bt2 second state, bt3 under the mouse.
struct SkinBt3 {
  std::string bt1, bt2, bt3;
};

struct SkinBt3At {
  std::string bt1, bt2, bt3;
  std::int32_t Left = 0, Top = 0;
};

struct SkinVoice {
  std::string ImgVoice1, ImgVoice2, ImgVoice3;
  std::string ImgSilence1, ImgSilence2, ImgSilence3;
};

struct SkinVolBar {
  std::string ImgMainVolBarBK, ImgMainVolBarDrag, ImgMainVolBarFill;
};

struct SkinProBar {
  std::string ImgMainProBarBk, ImgMainProBarDrag, ImgMainProBarFill;
};

struct SkinCaption {
  std::string ImgCaption;
  std::int32_t Left = 0, Top = 0;
};

struct SkinValues {
  struct {
    std::string SkinName;
  } Skin;
  struct {
    SkinColor Line1 = 0, Line2 = 0, ListViewLb = 0;
  } ListView;
  struct {
    SkinColor Color1 = 0, color2 = 0;
  } shardeLine;
  struct {
    SkinColor BackColor = 0, BordLineColor = 0, LabelColor = 0, LrcColor = 0, SelColor = 0;
  } Colors;
  struct {
    std::string ImgTopBg, ImgCation;
    std::int32_t Left = 0, Top = 0;
  } ImgCation;
  struct {
    std::string ImgXchBt;
    std::int32_t Left = 0, Top = 0;
  } ImgXchBt;
  struct {
    std::string ImgMinBt1, ImgMinBt2, ImgMinBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgMinBt;
  struct {
    std::string ImgMaxBt1, ImgMaxBt2, ImgMaxBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgMaxBt;
  struct {
    std::string ImgCloseBt1, ImgCloseBt2, ImgCloseBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgCloseBt;
  struct {
    std::string ImgUserInfo;
    std::int32_t Left = 0, Top = 0;
  } ImgUserInfo;
  struct {
    std::string ImgUserInfoDefault;
    std::int32_t Left = 0, Top = 0, width = 0, height = 0;
  } ImgUserInfoDefault;
  struct {
    std::string ImgAddMusicBt1, ImgAddMusicBt2, ImgAddMusicBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgAddMusicBt;
  struct {
    std::string ImgMusicSortBt1, ImgMusicSortBt2, ImgMusicSortBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgMusicSortBt;
  struct {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  } FlashCtrl;
  struct {
    std::string ImgSyncBt1, ImgSyncBt2, ImgSyncBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgSyncBt;
  struct {
    std::string ImgDownArrow, ImgUpArrow;
  } ImgArrow;
  struct {
    SkinColor BackColor = 0, BordLineColor = 0, LabelColor = 0;
  } FrmPicList;
  // The content panel's placement ([MP]) and its colours ([mp]) share one section of the file,
  // since section names compare without regard to case.
  struct {
    std::int32_t width = 0, height = 0, Left = 0, top = 0;
  } MP;
  struct {
    SkinColor Color = 0, LabelColor = 0, MPBorderColor = 0, PanelColor = 0;
  } mp;
  struct {
    std::string ImgMusicBt1, ImgMusicBt2, ImgMusicBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgMusicBt;
  struct {
    std::string ImgMovieBt1, ImgMovieBt2, ImgMovieBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgMovieBt;
  struct {
    std::string ImgPictureBt1, ImgPictureBt2, ImgPictureBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgPictureBt;
  struct {
    std::string ImgDownLoadBt1, ImgDownLoadBt2, ImgDownLoadBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgDownLoadBt;
  struct {
    std::string Normal, selected;
  } Tab;
  struct {
    std::string BorderLeft, BorderRight, BorderMiddle;
    std::string ImgMiniBtn, ImgMiniBtn1, ImgNormalBtn, ImgNormalBtn1;  // keys start with "_"
    std::int32_t ImgNormalBtnLeft = 0, ImgNormalBtnTop = 0, ImgMiniBtnLeft = 0, ImgMiniBtnTop = 0;
  } BP;
  SkinBt3 PlayBtn, PlayStop, PlayPause, PreBtn, NextBtn;
  SkinBt3At NormalFrmPlayBtn, NormalFrmPlayStop;
  SkinBt3 NormalFrmPlayPause;
  SkinBt3At NormalFrmPreBtn, NormalFrmNextBtn;
  struct {
    std::string BorderLeft, BorderRight, BorderMiddle, ImgNmFrmBk;
    std::int32_t BkImgLeft = 0, BkImgTop = 0;
  } NmFrmBp;
  struct {
    std::int32_t Left = 0, Top = 0;
    std::string ImgNmFrmNormalPlay1, ImgNmFrmNormalPlay2, ImgNmFrmNormalPlay3;
    std::string ImgNmFrmCyclePlay1, ImgNmFrmCyclePlay2, ImgNmFrmCyclePlay3;
    std::string ImgNmFrmRanDomPlay1, ImgNmFrmRanDomPlay2, ImgNmFrmRanDomPlay3;
    std::string ImgNmFrmSingleCyPlay1, ImgNmFrmSingleCyPlay2, ImgNmFrmSingleCyPlay3;
  } NormalFrmPlayType;
  SkinBt3At MiniFrmPlayBtn, MiniFrmPlayStop, MiniFrmPreBtn, MiniFrmNextBtn;
  SkinBt3 MiniFrmPlayPause;
  struct {
    std::string BorderLeft, BorderRight, BorderMiddle;
  } MiniBP;
  struct {
    std::string ImgCaption, ImgUnChk, ImgChked, PcToMp3, Mp3ToPc, Pc1, Pc2, Mp31, Mp32;
    std::string SyncBt1, SyncBt2, SyncBt3;
    SkinColor bkColor = 0, ListTitleColor = 0, ListviewLine1 = 0, ListviewLine2 = 0,
              BorderColor = 0;
    std::string Spilder;
    std::string CancelBt1, CancelBt2, PcLogo, UsbLogo;
  } SyncFrm;
  struct {
    std::string ImgMainNormalPlay1, ImgMainNormalPlay2, ImgMainNormalPlay3;
    std::string ImgMainCyclePlay1, ImgMainCyclePlay2, ImgMainCyclePlay3;
    std::string ImgMainRanDomPlay1, ImgMainRanDomPlay2, ImgMainRanDomPlay3;
    std::string ImgMainSingleCyPlay1, ImgMainSingleCyPlay2, ImgMainSingleCyPlay3;
  } MainFrmPlayType;
  struct {
    std::string ImgMiniNormalPlay1, ImgMiniNormalPlay2, ImgMiniNormalPlay3;
    std::string ImgMiniCyclePlay1, ImgMiniCyclePlay2, ImgMiniCyclePlay3;
    std::string ImgMiniRanDomPlay1, ImgMiniRanDomPlay2, ImgMiniRanDomPlay3;
    std::string ImgMiniSingleCyPlay1, ImgMiniSingleCyPlay2, ImgMiniSingleCyPlay3;
  } MiniFrmPlayType;
  struct {
    std::string ImgSearchStyle;
  } ImgSearchStyle;
  struct {
    std::string ImgMusicSch1, ImgMusicSch2, ImgMusicSch3;
  } ImgMusicSch;
  SkinVoice MainFrmVoice;
  SkinVolBar MainVolBar;
  SkinProBar MainProBar;
  SkinVoice NormalFrmVoice;
  SkinVolBar NormalFrmVolBar;
  SkinProBar NormalFrmProBar;
  struct {
    std::string Icon, Icon1;
  } StarSpaceIco;
  SkinCaption MiniFrmImgCaption, NmFrmImgCaption;
  struct {
    std::string Bar1, Bar2;
    std::int32_t Left = 0, Top = 0;
  } NmFrmImgSlitBar;
  struct {
    std::string diary, Photo, Video, MusicBox, friends, repay;
    std::int32_t OffsetX = 0, OffSetY = 0;
    std::string TP_Middle, TP_Right;
  } TP;
  struct {
    std::string Img;
    std::int32_t Left = 0, Top = 0;
  } NmFrmImgStar;
  struct {
    std::string ImgHint;  // kept as written: relative to the data folder
  } FrmHint;
  struct {
    std::string s1, s2;
  } DownFrm;

  // Pictures that the shipped skins add for controls the format gives no key of its own: the
  // main window's skin-menu button, the mini window's lyric frame and the normal window's six
  // service stars. Read after every standard key; a skin without them leaves them empty.
  struct {
    std::string ImgMenuBt1, ImgMenuBt2, ImgMenuBt3;
    std::int32_t Left = 0, Top = 0;
  } ImgMenuBt;
  struct {
    std::string ImgLrcBk;
    std::int32_t Left = 0, Top = 0;
  } MiniFrmLrcBk;
  struct {
    std::string Star1, Star2, Star3, Star4, Star5, Star6;
  } NmFrmStars;
};

}  // namespace miravon
