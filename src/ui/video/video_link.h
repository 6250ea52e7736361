// Joins the video window to the main window and the player session: the main window's video
// view, videos dropped on it (and the command-line video), where the picture goes in video mode,
// and next and previous through the video list.
#pragma once

namespace miravon {

class PlayerSession;
class TFrmMain;
class TFrmVideo;

// The video window must outlive neither: the links hold it weakly and do nothing once it is
// gone. The main window keeps its other hooks.
void LinkVideoWindow(TFrmMain& main, TFrmVideo& video, PlayerSession& session);

}  // namespace miravon
