// Threads. The graph object itself is used on the main thread only. Three other kinds of
// thread meet it:
//  - GStreamer's streaming threads (and whichever thread changes a state) post bus messages;
//    a bus sync handler turns each into a MediaEvent posted to the main thread, and drops the
//    message (nobody pops this bus). One of them also calls about-to-finish, which hands playbin
//    the next song's address.
//  - The state thread (playbin_factory.h) makes every state change and seek, so the main
//    thread never waits for a preroll, a flush or the way down to NULL.
//  - The system clock's thread runs the render time-out.
// What they share lives in a Session, one per activation, held by shared_ptr by the graph,
// the bus handler, the time-out and every posted task, so none outlives what it reads:
//  - alive: set false by Deactivate (main thread) under post_mutex, which every post to the
//    main thread holds while it checks alive and posts: once Deactivate returns, no thread of
//    GStreamer's touches the main-thread queue again (it may be gone soon after), and tasks
//    posted earlier deliver nothing.
//  - render_pending: true from Render until the first of preroll done, error or time-out
//    (whoever exchanges it to false reports the render); atomic.
//  - partial: a stream of the render has no decoder (a missing-plugin message); atomic. A
//    warning does not count: autoaudiosink warns when it falls back from a sound server that
//    is not running, and the render is then complete.
//  - sink, owner: touched on the main thread only.
//  - span_start, span_stop: the part of the file played (100 ns units; 0 and -1 for all of it);
//    written by the main thread before a render and when the position passes into a following
//    span, cleared by the bus handler when a next song starts; atomic. stream_stop: where the
//    stream ends (the last following span's end), written before a render; atomic. span_phase:
//    where the render's span seek stands (kSpanNone, kSpanAwait: the first preroll will seek,
//    kSpanSought: the seek's preroll completes the render); atomic, exchanged by the bus handler.
//  - The graph's own members (the span and the following spans given for a render, the spans
//    not reached yet, the loudness element) are the main thread's; so is the passing into a
//    following span, noticed when the position is asked.
//  - Under next_mutex: next_uri and next_span (the song to follow and its part, set on the main
//    thread, taken by about-to-finish on a streaming thread), next_taken and taken_span (set
//    there, cleared by the bus handler at the stream start of that song, which then tells the
//    main thread and makes taken_span the current span), and armed_span with seek_armed (set
//    there for a song that starts inside its file, taken by element-setup on the same thread
//    when playbin adds the new source's uridecodebin).
//  - A SpanStart per such source: made by element-setup, handed to the uridecodebin's
//    pad-added (its streaming thread) and then to a probe on the new pad, which drops what comes
//    before the seek to the span's start (flushes included, so the end of the song before,
//    still sounding, is never flushed) and asks the state thread for that seek once; its
//    fields are atomic, and it lives as long as the signal handler or the probe holds it.
//  - Under overlay_mutex: overlay (the video sink's overlay, a reference of ours), window (the
//    owner's native window once resolved, 0 before), owner_asked / owner_answered (the main
//    thread has been asked / has answered), cancelled (deactivated: stop waiting), rect and
//    visible (where the picture goes), timeout_id (the pending time-out).
// The SessionPtr handed to the bus handler and the time-out is made and read under
// HandoffMutex: GStreamer hands its work to pooled threads through GLib's own locks, which a
// thread checker cannot see, and this gives the hand-over an order it can.
// Lock order: overlay_mutex before post_mutex, each otherwise taken alone; GStreamer calls on the
// overlay are made with a reference copied out of it, after it is released, except
// set_window_handle inside the sync handler, which must answer before the sink opens a window of
// its own. The owner's window is asked for only when a video sink asks for one: the streaming
// thread posts the question to the main thread and waits (bounded) for the answer. The main thread
// never waits on GStreamer, so the wait cannot close a circle.
#include "platform/gst_media_graph.h"

#include <gst/pbutils/missing-plugins.h>
#include <gst/video/videooverlay.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/playbin_factory.h"

namespace miravon {
namespace {

constexpr auto kOwnerWait = std::chrono::seconds(5);
// How often, and how far apart, the seek to a following track's start is asked when its source
// refuses it.
constexpr int kSpanSeekAttempts = 25;
constexpr auto kSpanSeekPause = std::chrono::milliseconds(20);

enum SpanPhase : int { kSpanNone = 0, kSpanAwait = 1, kSpanSought = 2 };

// A file name (or an address, as it is) as a URI; empty with *error set when it is neither.
std::string UriOf(const std::string& path, std::string* error) {
  GError* gerror = nullptr;
  gchar* uri = gst_uri_is_valid(path.c_str()) ? g_strdup(path.c_str())
                                              : gst_filename_to_uri(path.c_str(), &gerror);
  if (!uri) {
    *error = gerror && gerror->message ? gerror->message : "not a file name";
    if (gerror)
      g_error_free(gerror);
    return {};
  }
  std::string out = uri;
  g_free(uri);
  return out;
}

// Where a span that ends at stop (100 ns units, rounded up from the sheet's frames) ends in
// nanoseconds: just after the 100 ns step below it. The sample that starts at stop is the next
// track's, and its timestamp (rounded down to the nanosecond by the decoders) lies anywhere in
// that step: a stop at the step's top would let it through, and the next song would begin
// with it again.
gint64 SpanStopNs(std::int64_t stop) {
  return stop * 100 - 99;
}

// A flushing, sample-accurate seek to start, ending the stream at stop (-1: the file's end).
GstEvent* SpanSeekEvent(std::int64_t start, std::int64_t stop) {
  return gst_event_new_seek(
      1.0, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
      GST_SEEK_TYPE_SET, start * 100, stop >= 0 ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
      stop >= 0 ? SpanStopNs(stop) : GST_CLOCK_TIME_NONE);
}

bool SeekSpan(GstElement* pipeline, std::int64_t start, std::int64_t stop) {
  return gst_element_send_event(pipeline, SpanSeekEvent(start, stop)) != FALSE;
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A part of a file, in 100 ns units; stop -1 is the file's end.
struct Span {
  std::int64_t start = 0;
  std::int64_t stop = -1;
  bool whole() const noexcept { return start <= 0 && stop < 0; }
};

struct Session {
  explicit Session(MainThreadQueue& queue) : main(queue) {}
  ~Session() {
    if (overlay)
      gst_object_unref(overlay);
    if (timeout_id)
      gst_clock_id_unref(timeout_id);
  }

  MainThreadQueue& main;
  std::mutex post_mutex;
  std::atomic<bool> alive{true};
  std::atomic<bool> render_pending{false};
  std::atomic<bool> partial{false};
  // Set by the pipeline's duration-changed message: the length must be asked again.
  std::atomic<bool> duration_stale{true};
  MediaEventSink sink;
  std::function<std::uintptr_t()> owner;

  std::atomic<std::int64_t> span_start{0};
  std::atomic<std::int64_t> span_stop{-1};
  std::atomic<std::int64_t> stream_stop{-1};
  std::atomic<int> span_phase{0};

  std::mutex next_mutex;
  std::string next_uri;
  Span next_span;
  bool next_taken = false;
  Span taken_span;
  bool seek_armed = false;
  Span armed_span;

  std::mutex overlay_mutex;
  std::condition_variable owner_answer;
  GstVideoOverlay* overlay = nullptr;
  std::uintptr_t window = 0;
  bool owner_asked = false;
  bool owner_answered = false;
  bool cancelled = false;
  Rect rect;
  bool visible = true;
  GstClockID timeout_id = nullptr;
};

using SessionPtr = std::shared_ptr<Session>;

std::mutex& HandoffMutex() {
  static std::mutex mutex;
  return mutex;
}

// A reference to the session for a callback of GStreamer's (its user data).
gpointer NewSessionRef(const SessionPtr& session) {
  std::lock_guard lock(HandoffMutex());
  return new SessionPtr(session);
}

SessionPtr SessionOf(gpointer data) {
  std::lock_guard lock(HandoffMutex());
  return *static_cast<SessionPtr*>(data);
}

void DeleteSessionRef(gpointer data) {
  std::lock_guard lock(HandoffMutex());
  delete static_cast<SessionPtr*>(data);
}

// Hands work to the main thread unless the session was deactivated.
void PostToMain(const SessionPtr& session, std::function<void()> work) {
  std::lock_guard lock(session->post_mutex);
  if (session->alive)
    session->main.Post(std::move(work));
}

void Post(const SessionPtr& session, MediaEvent event) {
  PostToMain(session, [session, event = std::move(event)] {
    if (!session->alive)
      return;
    MediaEventSink sink = session->sink;  // a copy: the sink may end the graph's owner
    if (sink)
      sink(event);
  });
}

void CancelTimeout(Session& session) {
  std::lock_guard lock(session.overlay_mutex);
  if (session.timeout_id)
    gst_clock_id_unschedule(session.timeout_id);
}

// Reports the render once, whichever of preroll, error and time-out comes first.
void CompleteRender(const SessionPtr& session, MediaEvent::RenderResult result, std::string text,
                    bool source_unreachable = false) {
  if (!session->render_pending.exchange(false))
    return;
  CancelTimeout(*session);
  MediaEvent event;
  event.kind = MediaEvent::Kind::kRendered;
  event.result = result;
  event.text = std::move(text);
  event.source_unreachable = source_unreachable;
  Post(session, std::move(event));
}

std::string ErrorText(GstMessage* message, bool* source_unreachable = nullptr) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  std::string text = error && error->message ? error->message : "unknown error";
  // The source element itself failed before anything played: it could not open or read what
  // it was given (a network source: no connection, no such host, the server went away; the HTTP
  // source then reports only that its stream stopped). Failures of the content come from the
  // elements after it.
  if (source_unreachable) {
    GstObject* from = GST_MESSAGE_SRC(message);
    const bool from_source = from && GST_IS_URI_HANDLER(from) &&
                             gst_uri_handler_get_uri_type(GST_URI_HANDLER(from)) == GST_URI_SRC;
    *source_unreachable =
        from_source && error &&
        (error->domain == GST_RESOURCE_ERROR ||
         (error->domain == GST_STREAM_ERROR && error->code == GST_STREAM_ERROR_FAILED));
  }
  if (error)
    g_error_free(error);
  g_free(debug);
  return text;
}

void ApplyRectangle(GstVideoOverlay* overlay, const Rect& rect, bool visible) {
  if (visible && rect.width > 0 && rect.height > 0) {
    gst_video_overlay_set_render_rectangle(overlay, rect.x, rect.y, rect.width, rect.height);
  } else {
    gst_video_overlay_set_render_rectangle(overlay, -2, -2, 1, 1);
  }
  gst_video_overlay_expose(overlay);
}

// On a streaming thread: the video sink wants a window. Answered with the owner's window,
// asked of the main thread the first time.
void AnswerWindowRequest(const SessionPtr& session, GstVideoOverlay* overlay) {
  std::unique_lock lock(session->overlay_mutex);
  if (session->overlay != overlay) {
    if (session->overlay)
      gst_object_unref(session->overlay);
    session->overlay = static_cast<GstVideoOverlay*>(gst_object_ref(overlay));
  }
  if (!session->owner_asked) {
    session->owner_asked = true;
    PostToMain(session, [session] {
      std::uintptr_t window = 0;
      if (session->alive && session->owner)
        window = session->owner();
      {
        std::lock_guard answer_lock(session->overlay_mutex);
        session->window = window;
        session->owner_answered = true;
      }
      session->owner_answer.notify_all();
    });
  }
  session->owner_answer.wait_for(lock, kOwnerWait,
                                 [&] { return session->owner_answered || session->cancelled; });
  if (session->window && !session->cancelled) {
    // The window's input is the program's: a sink that selected button presses on it too would
    // be refused by the X server.
    gst_video_overlay_handle_events(overlay, FALSE);
    gst_video_overlay_set_window_handle(overlay, session->window);
    ApplyRectangle(overlay, session->rect, session->visible);
  }
}

GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  const SessionPtr session = SessionOf(data);
  if (gst_is_video_overlay_prepare_window_handle_message(message)) {
    AnswerWindowRequest(session, GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message)));
  } else {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ASYNC_DONE: {
        // A span is sought once the file has prerolled; the seek's own preroll ends the render.
        int await = kSpanAwait;
        if (session->span_phase.compare_exchange_strong(await, kSpanSought)) {
          auto pipeline =
              GstPtr<GstElement>::Adopt(GST_ELEMENT(gst_object_ref(GST_MESSAGE_SRC(message))));
          RunOnStateThread([session, pipeline] {
            if (session->alive &&
                !SeekSpan(pipeline.get(), session->span_start, session->stream_stop))
              CompleteRender(session, MediaEvent::RenderResult::kError,
                             "the track's start could not be sought");
          });
          break;
        }
        int sought = kSpanSought;
        session->span_phase.compare_exchange_strong(sought, kSpanNone);
        CompleteRender(session,
                       session->partial ? MediaEvent::RenderResult::kPartial
                                        : MediaEvent::RenderResult::kSuccess,
                       {});
        break;
      }
      case GST_MESSAGE_STREAM_START: {
        bool next_started = false;
        Span span;
        {
          std::lock_guard lock(session->next_mutex);
          next_started = std::exchange(session->next_taken, false);
          span = session->taken_span;
        }
        if (next_started) {
          // The next song sounds now: its span (the whole file, or its track) is the current one,
          // and its length is asked again.
          session->span_start = std::max<std::int64_t>(span.start, 0);
          session->span_stop = span.stop;
          session->stream_stop = span.stop;
          session->duration_stale = true;
          Post(session, {MediaEvent::Kind::kNextStarted, {}, {}});
        }
        break;
      }
      case GST_MESSAGE_ERROR: {
        bool unreachable = false;
        std::string text = ErrorText(message, &unreachable);
        if (session->render_pending) {
          CompleteRender(session, MediaEvent::RenderResult::kError, std::move(text), unreachable);
        } else {
          Post(session, {MediaEvent::Kind::kStreamError, {}, std::move(text)});
        }
        break;
      }
      case GST_MESSAGE_EOS:
        Post(session, {MediaEvent::Kind::kEndOfStream, {}, {}});
        break;
      case GST_MESSAGE_DURATION_CHANGED:
        session->duration_stale = true;
        Post(session, {MediaEvent::Kind::kDurationChanged, {}, {}});
        break;
      case GST_MESSAGE_ELEMENT:
        // A stream without a decoder: the graph may still build, but not completely.
        if (gst_is_missing_plugin_message(message))
          session->partial = true;
        break;
      default:
        break;
    }
  }
  gst_message_unref(message);
  return GST_BUS_DROP;
}

// On a streaming thread: the current stream is about to run out. The next song, when there is
// one, is handed to playbin now, which plays it on without a gap. A song that starts inside its
// file is sought there as its source comes up (OnElementSetup).
void OnAboutToFinish(GstElement* playbin, gpointer data) {
  const SessionPtr session = SessionOf(data);
  std::string uri;
  {
    std::lock_guard lock(session->next_mutex);
    if (!session->alive || session->next_uri.empty())
      return;
    uri = std::exchange(session->next_uri, std::string());
    session->next_taken = true;
    session->taken_span = session->next_span;
    session->seek_armed = !session->next_span.whole();
    session->armed_span = session->next_span;
  }
  g_object_set(playbin, "uri", uri.c_str(), nullptr);
}

// The start of a span for the source of the next song: handed from element-setup to the
// uridecodebin's first new pad, then to the probe on that pad.
struct SpanStart {
  SpanStart(SessionPtr s, Span sp) : session(std::move(s)), span(sp) {}
  SessionPtr session;
  const Span span;
  std::atomic<bool> pad_taken{false};
  std::atomic<bool> seek_asked{false};
  std::atomic<bool> flushed{false};
};
using SpanStartPtr = std::shared_ptr<SpanStart>;

gpointer NewSpanRef(const SpanStartPtr& start) {
  std::lock_guard lock(HandoffMutex());
  return new SpanStartPtr(start);
}

SpanStartPtr SpanOf(gpointer data) {
  std::lock_guard lock(HandoffMutex());
  return *static_cast<SpanStartPtr*>(data);
}

void DeleteSpanRef(gpointer data) {
  std::lock_guard lock(HandoffMutex());
  delete static_cast<SpanStartPtr*>(data);
}

// Asks, on the state thread, for the seek of the new source to its span: sent up from its pad,
// it reaches that source alone.
void AskSpanSeek(const SpanStartPtr& start, GstPad* pad) {
  if (start->seek_asked.exchange(true))
    return;
  auto held = GstPtr<GstPad>::Share(pad);
  RunOnStateThread([start, held] {
    if (!start->session->alive)
      return;
    // A source still starting may refuse it: it is asked again a few times, a moment apart.
    for (int attempt = 0; attempt < kSpanSeekAttempts; ++attempt) {
      if (attempt > 0)
        std::this_thread::sleep_for(kSpanSeekPause);
      if (!start->session->alive)
        return;
      if (gst_pad_send_event(held.get(), SpanSeekEvent(start->span.start, start->span.stop)))
        return;
    }
    Post(start->session,
         {MediaEvent::Kind::kStreamError, {}, "the track's start could not be sought"});
  });
}

// On the new source's streaming thread: until the seek to the span's start has taken, nothing
// but the stream's start, its format and its tags goes on. The flushes the seek makes stay
// here: downstream the song before is still sounding.
GstPadProbeReturn OnSpanStartData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  const SpanStartPtr start = SpanOf(data);
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
    AskSpanSeek(start, pad);
    return GST_PAD_PROBE_DROP;
  }
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (event == nullptr)
    return GST_PAD_PROBE_OK;
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_FLUSH_START:
      return GST_PAD_PROBE_DROP;
    case GST_EVENT_FLUSH_STOP:
      start->flushed = true;
      return GST_PAD_PROBE_DROP;
    case GST_EVENT_SEGMENT:
      // The seek's segment starts the span: it and all after it go on, and the probe goes.
      if (start->flushed)
        return GST_PAD_PROBE_REMOVE;
      AskSpanSeek(start, pad);
      return GST_PAD_PROBE_DROP;
    case GST_EVENT_STREAM_START:
    case GST_EVENT_CAPS:
    case GST_EVENT_TAG:
      return GST_PAD_PROBE_OK;
    default:
      // The end of what was read before the seek (a short file is read whole at once): the
      // seek starts the stream again, and its end comes after the span.
      AskSpanSeek(start, pad);
      return GST_PAD_PROBE_DROP;
  }
}

// On the new source's streaming thread: its first pad (an album file holds one stream) gets the
// probe before anything flows through it.
void OnSpanSourcePad(GstElement* element, GstPad* pad, gpointer data) {
  const SpanStartPtr start = SpanOf(data);
  if (start->pad_taken.exchange(true))
    return;
  // A uridecodebin playbin reuses for a later song must not seek that one.
  g_signal_handlers_disconnect_by_func(element, reinterpret_cast<gpointer>(&OnSpanSourcePad), data);
  gst_pad_add_probe(
      pad,
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH),
      &OnSpanStartData, NewSpanRef(start), &DeleteSpanRef);
}

// playbin added an element (deep): the uridecodebin of the next song's source, when that song
// was armed to start inside its file by about-to-finish, is watched for its pad.
void OnElementSetup(GstElement*, GstElement* element, gpointer data) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory == nullptr || g_strcmp0(GST_OBJECT_NAME(factory), "uridecodebin") != 0)
    return;
  // playbin reuses its sources: a watch left from a song whose pad never came goes.
  g_signal_handlers_disconnect_matched(element, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(&OnSpanSourcePad), nullptr);
  const SessionPtr session = SessionOf(data);
  Span span;
  {
    std::lock_guard lock(session->next_mutex);
    if (!std::exchange(session->seek_armed, false))
      return;
    span = session->armed_span;
  }
  const auto start = std::make_shared<SpanStart>(session, span);
  g_signal_connect_data(
      element, "pad-added", G_CALLBACK(&OnSpanSourcePad), NewSpanRef(start),
      reinterpret_cast<GClosureNotify>(+[](gpointer ref, GClosure*) { DeleteSpanRef(ref); }),
      GConnectFlags{});
}

gboolean OnRenderTimeout(GstClock*, GstClockTime, GstClockID, gpointer data) {
  const SessionPtr session = SessionOf(data);
  CompleteRender(session, MediaEvent::RenderResult::kError,
                 "the media did not load in time (no preroll)");
  return TRUE;
}

class GstMediaGraph final : public MediaGraph {
 public:
  GstMediaGraph(MainThreadQueue& main, std::chrono::milliseconds render_timeout)
      : main_(main), render_timeout_(render_timeout) {}
  ~GstMediaGraph() override { Deactivate(); }

  void SetEventSink(MediaEventSink sink) override {
    sink_ = std::move(sink);
    if (session_)
      session_->sink = sink_;
  }

  void Activate() override {
    if (pipeline_)
      return;
    pipeline_ = MakePlaybin();
    if (!pipeline_)
      throw std::runtime_error("GStreamer has no playbin");
    session_ = std::make_shared<Session>(main_);
    session_->sink = sink_;
    session_->owner = owner_;
    session_->rect = rect_;
    session_->visible = visible_;
    const auto bus = GstPtr<GstBus>::Adopt(gst_element_get_bus(pipeline_.get()));
    gst_bus_set_sync_handler(bus.get(), &OnBusMessage, NewSessionRef(session_), &DeleteSessionRef);
    g_signal_connect_data(
        pipeline_.get(), "about-to-finish", G_CALLBACK(&OnAboutToFinish), NewSessionRef(session_),
        reinterpret_cast<GClosureNotify>(+[](gpointer data, GClosure*) { DeleteSessionRef(data); }),
        GConnectFlags{});
    g_signal_connect_data(
        pipeline_.get(), "element-setup", G_CALLBACK(&OnElementSetup), NewSessionRef(session_),
        reinterpret_cast<GClosureNotify>(+[](gpointer data, GClosure*) { DeleteSessionRef(data); }),
        GConnectFlags{});
    AddLoudnessFilter();
  }

  void Deactivate() noexcept override {
    if (!pipeline_)
      return;
    {
      std::lock_guard lock(session_->post_mutex);
      session_->alive = false;
    }
    session_->render_pending = false;
    {
      std::lock_guard lock(session_->overlay_mutex);
      session_->cancelled = true;
      if (session_->timeout_id)
        gst_clock_id_unschedule(session_->timeout_id);
    }
    session_->owner_answer.notify_all();
    session_.reset();
    ReleaseOnStateThread(std::move(pipeline_));
    pipeline_.reset();
    gain_.reset();
    duration_ = 0;
  }

  bool active() const noexcept override { return static_cast<bool>(pipeline_); }

  void Render(const std::string& path) override {
    if (!pipeline_)
      throw std::logic_error("render on an inactive graph");
    const SessionPtr session = session_;
    session->render_pending = true;
    session->partial = false;
    session->duration_stale = true;
    duration_ = 0;
    {
      std::lock_guard lock(session->next_mutex);
      session->next_uri.clear();
      session->next_taken = false;
      session->seek_armed = false;
    }
    session->span_start = span_start_;
    session->span_stop = span_stop_;
    session->stream_stop = following_.empty() ? span_stop_ : following_.back();
    session->span_phase = span_start_ > 0 || span_stop_ >= 0 ? kSpanAwait : kSpanNone;
    pending_spans_ = following_;
    std::string text;
    const std::string uri = UriOf(path, &text);
    if (uri.empty()) {
      CompleteRender(session, MediaEvent::RenderResult::kError, std::move(text));
      return;
    }
    g_object_set(pipeline_.get(), "uri", uri.c_str(), nullptr);
    StartTimeout(session);
    RunOnStateThread([session, pipeline = pipeline_] {
      if (!session->alive)
        return;
      switch (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED)) {
        case GST_STATE_CHANGE_FAILURE:
          // The error message (with the engine's words) usually came first; this is the net.
          CompleteRender(session, MediaEvent::RenderResult::kError, "the file could not be opened");
          break;
        case GST_STATE_CHANGE_NO_PREROLL:
          // A live source never prerolls: it is loaded once it is linked.
          CompleteRender(session, MediaEvent::RenderResult::kSuccess, {});
          break;
        case GST_STATE_CHANGE_SUCCESS:
        case GST_STATE_CHANGE_ASYNC:
          break;  // the preroll's end (ASYNC_DONE) or an error reports it
      }
    });
  }

  void SetPlaySpan(std::int64_t start, std::int64_t stop) override {
    span_start_ = std::max<std::int64_t>(start, 0);
    span_stop_ = stop > span_start_ ? stop : -1;
  }

  void SetFollowingSpans(std::vector<std::int64_t> stops) override {
    following_ = std::move(stops);
  }

  void SetNext(const std::string& path, std::int64_t start, std::int64_t stop) override {
    if (!session_)
      return;
    std::string uri;
    if (!path.empty()) {
      std::string error;
      uri = UriOf(path, &error);
    }
    Span span;
    span.start = std::max<std::int64_t>(start, 0);
    span.stop = stop > span.start ? stop : -1;
    std::lock_guard lock(session_->next_mutex);
    session_->next_uri = std::move(uri);
    session_->next_span = span;
  }

  void SetLoudness(LoudnessMode mode) override {
    loudness_ = mode;
    if (gain_)
      g_object_set(gain_.get(), "album-mode", mode == LoudnessMode::kAlbum, nullptr);
  }

  bool Run() override { return ChangeState(GST_STATE_PLAYING); }
  bool Pause() override { return ChangeState(GST_STATE_PAUSED); }
  bool Stop() override { return ChangeState(GST_STATE_READY); }

  std::int64_t StopPosition() override { return Duration(); }

  std::int64_t CurrentPosition() override {
    gint64 ns = 0;
    if (!pipeline_ || !gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &ns) || ns < 0)
      return 0;
    const std::int64_t units = ns / 100;
    // Past the end of the span into the one that follows it: that one is now the song.
    while (!pending_spans_.empty() && session_->span_stop >= 0 && units >= session_->span_stop) {
      session_->span_start = session_->span_stop.load();
      session_->span_stop = pending_spans_.front();
      pending_spans_.erase(pending_spans_.begin());
      session_->duration_stale = true;
      Post(session_, {MediaEvent::Kind::kNextStarted, {}, {}});
    }
    return std::max<std::int64_t>(units - session_->span_start, 0);
  }

  // The length is asked of the pipeline (a query that walks every element) only while it is
  // unknown and again after the pipeline said it changed: the windows ask ten times a second.
  // An MP3 without a Xing header knows its length only a while after it started playing; a
  // kDurationChanged event says when to ask again.
  std::int64_t Duration() override {
    if (!pipeline_)
      return 0;
    const std::int64_t start = session_->span_start;
    const std::int64_t stop = session_->span_stop;
    if (stop >= 0)
      return stop - start;
    if (session_->duration_stale.exchange(false) || duration_ <= 0) {
      gint64 ns = 0;
      duration_ = gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &ns) && ns >= 0
                      ? ns / 100
                      : 0;
    }
    return duration_ > start ? duration_ - start : 0;
  }

  void SetCurrentPosition(std::int64_t position) override {
    if (!pipeline_)
      return;
    // A span's seeks stay inside it, and keep its end.
    const std::int64_t start = session_->span_start;
    const std::int64_t span_stop = session_->span_stop;
    const std::int64_t stop = session_->stream_stop;
    std::int64_t target = start + std::max<std::int64_t>(position, 0);
    if (span_stop >= 0)
      target = std::min(target, span_stop);
    RunOnStateThread([session = session_, pipeline = pipeline_, target, stop] {
      if (!session->alive)
        return;
      if (!SeekSpan(pipeline.get(), target, stop)) {
        // Some demuxers (RealMedia) can be left stuck by a refused seek: reset the state.
        GstState state = GST_STATE_PAUSED;
        gst_element_get_state(pipeline.get(), &state, nullptr, 0);
        gst_element_set_state(pipeline.get(), GST_STATE_READY);
        gst_element_set_state(pipeline.get(), state);
      }
    });
  }

  bool HasAudio() const override { return StreamCount("n-audio") > 0; }

  void SetVolume(int hundredths_db) override {
    if (!pipeline_)
      return;
    const double linear = hundredths_db <= -10000 ? 0.0 : std::pow(10.0, hundredths_db / 2000.0);
    g_object_set(pipeline_.get(), "volume", linear, nullptr);
  }

  bool HasVideo() const override { return StreamCount("n-video") > 0; }

  void SetVideoOwner(std::function<std::uintptr_t()> owner, int x, int y, int width,
                     int height) override {
    owner_ = std::move(owner);
    if (session_)
      session_->owner = owner_;
    SetVideoPosition(x, y, width, height);
  }

  void SetVideoPosition(int x, int y, int width, int height) override {
    rect_ = {x, y, width, height};
    UpdateOverlay();
  }

  void SetFullScreen(bool) override {
    // Full screen is the owner window's business (it grows to the screen); the video follows
    // its size through SetVideoPosition.
  }

  void SetVideoVisible(bool visible) override {
    visible_ = visible;
    UpdateOverlay();
  }

 private:
  bool ChangeState(GstState state) {
    if (!pipeline_)
      return false;
    RunOnStateThread([session = session_, pipeline = pipeline_, state] {
      // A refusal shows up as an error message on the bus, and so as an event.
      if (session->alive)
        gst_element_set_state(pipeline.get(), state);
    });
    return true;
  }

  // rgvolume (the stream's loudness tags) then rglimiter (no clipping) as playbin's audio filter,
  // unless loudness is off or the elements are not installed.
  void AddLoudnessFilter() {
    if (loudness_ == LoudnessMode::kOff)
      return;
    GstElement* volume = gst_element_factory_make("rgvolume", nullptr);
    GstElement* limiter = gst_element_factory_make("rglimiter", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    if (!volume || !limiter || !convert) {
      for (GstElement* element : {volume, limiter, convert}) {
        if (element)
          gst_object_unref(gst_object_ref_sink(element));
      }
      return;
    }
    GstElement* bin = gst_bin_new("loudness");
    gst_bin_add_many(GST_BIN(bin), convert, volume, limiter, nullptr);
    gst_element_link_many(convert, volume, limiter, nullptr);
    GstPad* in = gst_element_get_static_pad(convert, "sink");
    GstPad* out = gst_element_get_static_pad(limiter, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(in);
    gst_object_unref(out);
    g_object_set(volume, "album-mode", loudness_ == LoudnessMode::kAlbum, nullptr);
    gain_ = GstPtr<GstElement>::Adopt(GST_ELEMENT(gst_object_ref(volume)));
    g_object_set(pipeline_.get(), "audio-filter", bin, nullptr);
  }

  void StartTimeout(const SessionPtr& session) {
    GstClock* clock = gst_system_clock_obtain();
    const GstClockTime deadline = gst_clock_get_time(clock) +
                                  static_cast<GstClockTime>(render_timeout_.count()) * GST_MSECOND;
    GstClockID id = gst_clock_new_single_shot_id(clock, deadline);
    gst_object_unref(clock);
    {
      std::lock_guard lock(session->overlay_mutex);
      if (session->timeout_id) {
        gst_clock_id_unschedule(session->timeout_id);
        gst_clock_id_unref(session->timeout_id);
      }
      session->timeout_id = id;
    }
    gst_clock_id_wait_async(id, &OnRenderTimeout, NewSessionRef(session), &DeleteSessionRef);
  }

  void UpdateOverlay() {
    if (!session_)
      return;
    GstVideoOverlay* overlay = nullptr;
    {
      std::lock_guard lock(session_->overlay_mutex);
      session_->rect = rect_;
      session_->visible = visible_;
      if (session_->overlay && session_->window)
        overlay = static_cast<GstVideoOverlay*>(gst_object_ref(session_->overlay));
    }
    if (overlay) {
      ApplyRectangle(overlay, rect_, visible_);
      gst_object_unref(overlay);
    }
  }

  int StreamCount(const char* property) const {
    gint n = 0;
    if (pipeline_)
      g_object_get(pipeline_.get(), property, &n, nullptr);
    return n;
  }

  MainThreadQueue& main_;
  const std::chrono::milliseconds render_timeout_;
  GstPtr<GstElement> pipeline_;
  SessionPtr session_;
  MediaEventSink sink_;
  std::function<std::uintptr_t()> owner_;
  Rect rect_;
  bool visible_ = true;
  std::int64_t duration_ = 0;  // hundreds of nanoseconds; 0 while unknown
  std::int64_t span_start_ = 0;
  std::int64_t span_stop_ = -1;
  std::vector<std::int64_t> following_;      // as given for the next render
  std::vector<std::int64_t> pending_spans_;  // the following spans not yet reached

  LoudnessMode loudness_ = LoudnessMode::kOff;
  GstPtr<GstElement> gain_;  // the rgvolume of the audio filter, when there is one
};

}  // namespace

GstMediaFramework::GstMediaFramework(MainThreadQueue& main) : main_(main) {
  // GStreamer starts with the first graph (or earlier, on its own thread, when the program
  // asked for that): nothing is played before the first song.
}

bool GstMediaFramework::CanReadHttpAddresses() {
  return EnsureGstreamer() && gst_uri_protocol_is_supported(GST_URI_SRC, "http") != FALSE;
}

std::unique_ptr<MediaGraph> GstMediaFramework::CreateGraph() {
  return std::make_unique<GstMediaGraph>(main_, render_timeout());
}

}  // namespace miravon
