#include "platform/gst_media_graph.h"
#include "platform/playbin_factory.h"

#include <gst/gst.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/metadata/mp3_read.h"
#include "core/playback/fake_media.h"
#include "core/playback/play_object.h"
#include "support/manual_main_thread.h"
#include "support/raw_http_server.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;
using Kind = MediaEvent::Kind;

// Silent MPEG-1 Layer III frames at 44.1 kHz, 26.12 ms each, of the given bit-rate index
// (0x9 = 128 kbit/s, 417 bytes; 0xE = 320 kbit/s, 1044 bytes; 0x1 = 32 kbit/s, 104 bytes).
std::string SilentFrames(int frames, int rate_index = 0x9) {
  static constexpr int kRates[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                   112, 128, 160, 192, 224, 256, 320};
  std::string frame(static_cast<std::size_t>(kRates[rate_index] * 1000 * 144 / 44100), '\0');
  frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = static_cast<char>(rate_index << 4);
  frame[3] = '\x64';
  std::string out;
  for (int i = 0; i < frames; ++i)
    out += frame;
  return out;
}

// An audio sink that warns while it prerolls, as autoaudiosink does when it falls back from a
// sound server that is not running, and then plays into nothing.
struct WarningSink {
  GstBin parent;
};
struct WarningSinkClass {
  GstBinClass parent_class;
};
G_DEFINE_TYPE(WarningSink, warning_sink, GST_TYPE_BIN)

GstStateChangeReturn WarningSinkChangeState(GstElement* element, GstStateChange transition) {
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
    GST_ELEMENT_WARNING(element, RESOURCE, OPEN_WRITE, ("Failed to connect: Connection refused"),
                        ("falling back to a sink of no sound"));
  }
  return GST_ELEMENT_CLASS(warning_sink_parent_class)->change_state(element, transition);
}

void warning_sink_class_init(WarningSinkClass* klass) {
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->change_state = &WarningSinkChangeState;
  gst_element_class_set_static_metadata(element, "Warning audio sink", "Sink/Audio",
                                        "Warns while it opens, then discards", "Miravon tests");
}

void warning_sink_init(WarningSink* self) {
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  g_object_set(sink, "sync", TRUE, nullptr);
  gst_bin_add(GST_BIN(self), sink);
  GstPad* pad = gst_element_get_static_pad(sink, "sink");
  gst_element_add_pad(GST_ELEMENT(self), gst_ghost_pad_new("sink", pad));
  gst_object_unref(pad);
}

// A stream that just ends: every request gets body without a length, and the connection closes.
test::RawHttpServer::Handler StreamThatEnds(std::string body) {
  return [body = std::move(body)](const std::string&, test::RawConnection& connection) {
    connection.Send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n" +
                    body);
  };
}

class GstGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("MIRAVON_AUDIO_SINK", "fakesink sync=true", 1);
    // The framework starts GStreamer with its first graph; the cases register elements and
    // look at ranks before that.
    ASSERT_TRUE(EnsureGstreamer());
  }
  void TearDown() override {
    graph.reset();
    ::unsetenv("MIRAVON_AUDIO_SINK");
  }

  // A fresh active graph whose events are recorded.
  void MakeGraph() {
    graph = framework.CreateGraph();
    graph->SetEventSink([this](const MediaEvent& e) { events.push_back(e); });
    graph->Activate();
  }
  std::optional<MediaEvent> First(Kind kind) const {
    for (const MediaEvent& e : events) {
      if (e.kind == kind)
        return e;
    }
    return std::nullopt;
  }
  bool WaitFor(Kind kind, std::chrono::milliseconds deadline = 30s) {
    return main.RunUntil([&] { return First(kind).has_value(); }, deadline);
  }
  // Polls the condition, letting posted work run, until it holds or the deadline passes.
  bool Poll(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 30s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      main.RunPending();
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  test::TempDir dir;
  test::ManualMainThread main;
  GstMediaFramework framework{main};
  std::unique_ptr<MediaGraph> graph;
  std::vector<MediaEvent> events;
};

// Started on its own thread, GStreamer is whole when the first caller that needs it asks: the
// caller waits for the start instead of racing it, and the start's own settings are in force.
TEST(GstStartTest, AStartOnItsOwnThreadIsAwaitedByTheFirstCaller) {
  // As the program starts it: on a thread of its own.
  std::thread start([] { EnsureGstreamer(); });
  std::atomic<int> ready{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; ++i)
    callers.emplace_back([&] { ready += EnsureGstreamer() ? 1 : 0; });
  for (std::thread& caller : callers)
    caller.join();
  start.join();
  EXPECT_EQ(ready, 3);
  ASSERT_TRUE(gst_is_initialized());
  const auto rank = [](const char* name) {
    GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), name);
    if (feature == nullptr)
      return -1;
    const auto value = static_cast<int>(gst_plugin_feature_get_rank(feature));
    gst_object_unref(feature);
    return value;
  };
  if (rank("mpg123audiodec") >= 0) {
    EXPECT_EQ(rank("mpg123audiodec"), GST_RANK_PRIMARY + 1);
  }
  if (rank("kmssink") >= 0) {
    EXPECT_EQ(rank("kmssink"), GST_RANK_NONE);
  }
  EXPECT_TRUE(MakePlaybin());
}

TEST_F(GstGraphTest, PlaysSeeksAndReportsTimes) {
  test::WriteFile(dir / "song.mp3", SilentFrames(400));  // about 10.4 s
  MakeGraph();
  EXPECT_TRUE(graph->active());
  graph->Render(dir / "song.mp3");
  ASSERT_TRUE(WaitFor(Kind::kRendered));
  ASSERT_EQ(First(Kind::kRendered)->result, MediaGraph::RenderResult::kSuccess)
      << First(Kind::kRendered)->text;
  EXPECT_TRUE(graph->HasAudio());
  EXPECT_FALSE(graph->HasVideo());
  ASSERT_TRUE(graph->Run());
  ASSERT_TRUE(Poll([&] { return graph->CurrentPosition() > 2'000'000; }));  // past 0.2 s
  // The length may be known only a little later (a kDurationChanged says when).
  EXPECT_TRUE(Poll([&] { return graph->Duration() > 0; }));
  EXPECT_NEAR(static_cast<double>(graph->Duration()), 104'490'000.0, 2'000'000.0);
  graph->SetCurrentPosition(80'000'000);
  ASSERT_TRUE(Poll([&] { return graph->CurrentPosition() >= 79'000'000; }));
  graph->SetVolume(-2500);
  graph->SetVolume(-10000);
  EXPECT_TRUE(graph->Pause());
  EXPECT_TRUE(graph->Stop());
  graph->Deactivate();
  EXPECT_FALSE(graph->active());
  // Whatever the streams said after the deactivation is dropped.
  const std::size_t seen = events.size();
  main.RunUntil([] { return false; }, 300ms);
  EXPECT_EQ(events.size(), seen);
}

// The decoder hands the sink 100 ms of sound at a time, not each 26 ms frame on its own (the
// audio thread's work is per buffer), and all of the song still arrives.
TEST_F(GstGraphTest, DecodedSoundReachesTheSinkInBuffersOfAtLeast100MsAndWhole) {
  ::setenv("MIRAVON_AUDIO_SINK", "fakesink name=counted sync=false", 1);
  constexpr int kFrames = 115;  // 3.0 s
  test::WriteFile(dir / "song.mp3", SilentFrames(kFrames));
  GstPtr<GstElement> playbin = MakePlaybin();
  ASSERT_TRUE(playbin);
  gchar* uri = gst_filename_to_uri((dir / "song.mp3").c_str(), nullptr);
  g_object_set(playbin.get(), "uri", uri, nullptr);
  g_free(uri);
  GstElement* sink_bin = nullptr;
  g_object_get(playbin.get(), "audio-sink", &sink_bin, nullptr);
  ASSERT_NE(sink_bin, nullptr);
  GstElement* counted = gst_bin_get_by_name(GST_BIN(sink_bin), "counted");
  gst_object_unref(sink_bin);
  ASSERT_NE(counted, nullptr);
  struct Heard {
    std::mutex mutex;
    std::vector<GstClockTime> durations;
  } heard;
  GstPad* pad = gst_element_get_static_pad(counted, "sink");
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* record = static_cast<Heard*>(data);
        std::lock_guard lock(record->mutex);
        record->durations.push_back(GST_BUFFER_DURATION(GST_PAD_PROBE_INFO_BUFFER(info)));
        return GST_PAD_PROBE_OK;
      },
      &heard, nullptr);
  gst_object_unref(pad);
  gst_object_unref(counted);

  ASSERT_NE(gst_element_set_state(playbin.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
  GstBus* bus = gst_element_get_bus(playbin.get());
  GstMessage* end = gst_bus_timed_pop_filtered(
      bus, 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  gst_object_unref(bus);
  ASSERT_NE(end, nullptr);
  const bool reached_end = GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
  gst_message_unref(end);
  gst_element_set_state(playbin.get(), GST_STATE_NULL);
  ASSERT_TRUE(reached_end);

  std::lock_guard lock(heard.mutex);
  ASSERT_GE(heard.durations.size(), 2u);
  GstClockTime total = 0;
  for (std::size_t i = 0; i < heard.durations.size(); ++i) {
    ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(heard.durations[i]));
    total += heard.durations[i];
    if (i + 1 < heard.durations.size()) {  // the last holds what was left at the end
      EXPECT_GE(heard.durations[i], 100 * GST_MSECOND) << "buffer " << i;
    }
  }
  const double frame_ns = 1152.0 / 44100.0 * GST_SECOND;
  EXPECT_NEAR(static_cast<double>(total), kFrames * frame_ns, 2 * frame_ns);
}

TEST_F(GstGraphTest, AWarningWhileTheSinkOpensLeavesTheRenderComplete) {
  ASSERT_TRUE(
      gst_element_register(nullptr, "miravonwarningsink", GST_RANK_NONE, warning_sink_get_type()));
  test::WriteFile(dir / "song.mp3", SilentFrames(100));
  // The sink that warns, and the default sink as a new user has it (autoaudiosink, which warns
  // and falls back when no sound server runs).
  for (const char* sink : {"miravonwarningsink", ""}) {
    if (*sink) {
      ::setenv("MIRAVON_AUDIO_SINK", sink, 1);
    } else {
      ::unsetenv("MIRAVON_AUDIO_SINK");
    }
    events.clear();
    MakeGraph();
    graph->Render(dir / "song.mp3");
    ASSERT_TRUE(WaitFor(Kind::kRendered)) << sink;
    EXPECT_EQ(First(Kind::kRendered)->result, MediaGraph::RenderResult::kSuccess)
        << sink << ": " << First(Kind::kRendered)->text;
    EXPECT_TRUE(graph->HasAudio()) << sink;
    ASSERT_TRUE(graph->Run());
    EXPECT_TRUE(Poll([&] { return graph->CurrentPosition() > 0; })) << sink;
    graph->Deactivate();
  }
}

TEST_F(GstGraphTest, APictureNamedAsASongRendersWithoutSoundOrACrashWhereNoDisplayAnswers) {
  // A picture made by GStreamer itself, renamed as a song.
  const std::string picture = dir / "cover.mp3";
  GError* error = nullptr;
  GstElement* maker = gst_parse_launch(
      ("videotestsrc num-buffers=1 ! video/x-raw,width=16,height=16 ! pngenc ! filesink "
       "location=" +
       picture)
          .c_str(),
      &error);
  ASSERT_NE(maker, nullptr) << (error ? error->message : "");
  gst_element_set_state(maker, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(maker);
  gst_message_unref(gst_bus_timed_pop_filtered(
      bus, 10 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  gst_object_unref(bus);
  gst_element_set_state(maker, GST_STATE_NULL);
  gst_object_unref(maker);

  // With no X display, the automatic video sink once picked a DirectFB sink that crashed the
  // whole program on a thread of its own.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  MakeGraph();
  graph->Render(picture);
  const bool rendered = WaitFor(Kind::kRendered);
  if (!saved.empty())
    ::setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_TRUE(rendered);
  EXPECT_FALSE(graph->HasAudio());
  graph->Deactivate();
}

TEST_F(GstGraphTest, UndecodableFilesFailWithTheEnginesWords) {
  test::WriteFile(dir / "text.mp3", std::string(5000, 'x'));
  test::WriteFile(dir / "empty.wav", "");
  for (const char* name : {"text.mp3", "empty.wav"}) {
    events.clear();
    MakeGraph();
    graph->Render(dir / name);
    ASSERT_TRUE(WaitFor(Kind::kRendered)) << name;
    EXPECT_EQ(First(Kind::kRendered)->result, MediaGraph::RenderResult::kError) << name;
    EXPECT_FALSE(First(Kind::kRendered)->text.empty()) << name;
    // The file was read: its content is what fails, not its source.
    EXPECT_FALSE(First(Kind::kRendered)->source_unreachable) << name;
  }
}

// A network song where nothing answers: the source itself could not be reached.
TEST_F(GstGraphTest, AnAddressWhereNothingListensIsAnUnreachableSource) {
  const std::string address = [] {
    test::RawListener gone(false);
    return gone.Url("/song.mp3");
  }();  // the socket is closed: nothing listens at its port any more
  MakeGraph();
  graph->Render(address);
  ASSERT_TRUE(WaitFor(Kind::kRendered));
  EXPECT_EQ(First(Kind::kRendered)->result, MediaGraph::RenderResult::kError);
  EXPECT_TRUE(First(Kind::kRendered)->source_unreachable) << First(Kind::kRendered)->text;
}

TEST_F(GstGraphTest, ASourceThatNeverPrerollsFailsAfterTheTimeOutWithoutHoldingTheCaller) {
  test::RawListener server(true);  // accepts connections and never answers them
  framework.set_render_timeout(1500ms);
  MakeGraph();
  graph->Render(server.Url("/x.mp3"));
  // Render came back at once: nothing can be known yet, since the server never answers and
  // the time-out is still ahead (a render that waited would have its answer queued by now).
  main.RunPending();
  EXPECT_FALSE(First(Kind::kRendered).has_value());
  ASSERT_TRUE(WaitFor(Kind::kRendered));
  EXPECT_EQ(First(Kind::kRendered)->result, MediaGraph::RenderResult::kError);
  graph->Deactivate();  // does not wait for the hanging source either
}

TEST_F(GstGraphTest, AnHttpStreamPlaysToItsEnd) {
  test::RawHttpServer server(StreamThatEnds(SilentFrames(60)));  // about 1.6 s
  MakeGraph();
  graph->Render(server.Url("/stream.mp3"));
  ASSERT_TRUE(WaitFor(Kind::kRendered));
  ASSERT_EQ(First(Kind::kRendered)->result, MediaGraph::RenderResult::kSuccess)
      << First(Kind::kRendered)->text;
  EXPECT_TRUE(graph->HasAudio());
  ASSERT_TRUE(graph->Run());
  ASSERT_TRUE(Poll([&] { return graph->CurrentPosition() > 0; }));
  ASSERT_TRUE(WaitFor(Kind::kEndOfStream));
  EXPECT_FALSE(First(Kind::kStreamError).has_value());
}

// The graph keeps the length it was told until the pipeline says it changed: a VBR MP3 without
// a Xing header is first reckoned at its first frame's rate, and its real length must replace
// that estimate once the parser has seen more.
TEST_F(GstGraphTest, TheLengthFollowsThePipelinesCorrections) {
  test::WriteFile(dir / "vbr.mp3", SilentFrames(1, 0xE) + SilentFrames(400, 0x1));
  MakeGraph();
  graph->Render(dir / "vbr.mp3");
  ASSERT_TRUE(WaitFor(Kind::kRendered));
  ASSERT_EQ(First(Kind::kRendered)->result, MediaGraph::RenderResult::kSuccess)
      << First(Kind::kRendered)->text;
  ASSERT_TRUE(graph->Run());
  ASSERT_TRUE(Poll([&] { return graph->Duration() > 0; }));
  const std::int64_t first = graph->Duration();
  // Near the end, the parser has seen enough of the stream to correct the estimate.
  graph->SetCurrentPosition(first * 9 / 10);
  ASSERT_TRUE(WaitFor(Kind::kEndOfStream));
  // 401 frames of 26.1 ms: 10.47 s, where the first reckoning said about 9.2 s.
  EXPECT_NEAR(static_cast<double>(graph->Duration()), 104'700'000.0, 2'000'000.0)
      << "the first estimate was " << first;
}

TEST_F(GstGraphTest, AVbrMp3WithoutXingPlaysToTheEndOfItsStream) {
  // One 320 kbit/s frame, then 32 kbit/s ones: the frame reader takes the first frame's rate
  // for the whole file and reads about 1 s; the stream lasts about 10.5 s.
  ::setenv("MIRAVON_AUDIO_SINK", "fakesink sync=false", 1);
  ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  test::WriteFile(dir / "vbr.mp3", SilentFrames(1, 0xE) + SilentFrames(400, 0x1));
  const std::int64_t estimate_ms = TMP3Read(dir / "vbr.mp3").Duration() / 10000;
  ASSERT_GT(estimate_ms, 0);
  ASSERT_LT(estimate_ms, 2000);
  TPlayObject player(
      framework, test::ManualTimers(), dir / "vbr.mp3", [] { return std::uintptr_t{0}; }, 0, 0);
  std::vector<Kind> heard;
  player.SetStreamListener([&heard](const MediaEvent& e) { heard.push_back(e.kind); });
  std::optional<OpenOutcome> outcome;
  ASSERT_FALSE(player.Open([&outcome](const OpenOutcome& o) { outcome = o; }));
  ASSERT_TRUE(main.RunUntil([&] { return outcome.has_value(); }));
  ASSERT_EQ(outcome->kind, OpenOutcome::Kind::kOpened) << outcome->text;
  ASSERT_TRUE(main.RunUntil(
      [&] { return std::find(heard.begin(), heard.end(), Kind::kEndOfStream) != heard.end(); }));
  // The whole stream was played and its length is the framework's, not the estimate.
  EXPECT_GT(player.graph().CurrentPosition(), 100'000'000);
  EXPECT_GT(player.Duration(), 10'000);
  for (int i = 0; i < 100; ++i)
    player.ClockTick();
  EXPECT_GE(player.Position(), 10'000) << "the clock runs on past the estimate";
  ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace miravon
