/*
 * Links the main window, the video window and the shared session. It registers the video window
 * and its service panel with the main window, sends dropped videos to AddAndPlay, and gives the
 * session a place for the picture plus next and previous steps over the video list. Every closure
 * holds QPointers, so once a window is destroyed it returns an empty string or 0, or does nothing.
 */
#include "ui/video/video_link.h"

#include <QPointer>
#include <string>
#include <vector>

#include "core/playback/player_session.h"
#include "ui/main/main_window.h"
#include "ui/video/frm_video.h"

namespace miravon {

void LinkVideoWindow(TFrmMain& main, TFrmVideo& video_window, PlayerSession& session) {
  // A QPointer becomes null when its widget is deleted, which is what each closure tests.
  QPointer<TFrmVideo> video = &video_window;
  QPointer<TFrmMain> m = &main;
  main.SetVideoWindow(video, video->ServicePanel());
  main.hooks().on_add_videos_and_play = [video](const std::vector<std::string>& files) {
    if (video)
      video->AddAndPlay(files);
  };

  // In video mode the picture goes to the video window's video area; other files keep the
  // main window's content panel.
  PlayerSession* s = &session;
  // Video mode is read on every call, so the picture follows the mode without relinking. Example:
  // an audio file with visuals gets the content area's window and size.
  auto in_video = [s, video] { return s->video_mode() && video; };
  VideoPlace place;
  place.owner = [in_video, video, m]() -> std::uintptr_t {
    if (in_video())
      return video->VideoOwner();
    // With the main window gone as well, the owner is 0.
    return m ? static_cast<std::uintptr_t>(m->content_area()->winId()) : 0;
  };
  place.width = [in_video, video, m] {
    if (in_video())
      return video->VideoWidth();
    return m ? m->content_area()->width() : 0;
  };
  place.height = [in_video, video, m] {
    if (in_video())
      return video->VideoHeight();
    return m ? m->content_area()->height() : 0;
  };
  session.SetVideoPlace(std::move(place));

  VideoSteps steps;
  // An empty string here looks the same as reaching the end of the list.
  steps.next = [video] { return video ? video->NextVideo() : std::string(); };
  steps.previous = [video] { return video ? video->PreviousVideo() : std::string(); };
  steps.stepped = [video] {
    if (video)
      video->SelectCurrentRow();
  };
  session.SetVideoSteps(std::move(steps));
}

}  // namespace miravon
