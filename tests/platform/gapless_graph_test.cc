// The media graph's sound, heard at a capturing sink: songs that follow each other without a
// gap, a track played over its span of an album file, and loudness tags applied. The sink
// writes the raw samples to a file the cases read back.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gst_media_graph.h"
#include "platform/playbin_factory.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;
using Kind = MediaEvent::Kind;

constexpr int kRate = 44100;

std::string Le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A continuous sine, 16-bit mono, of which the cases cut their files.
std::vector<std::int16_t> Sine(std::size_t samples, double frequency = 441.7) {
  std::vector<std::int16_t> out(samples);
  for (std::size_t i = 0; i < samples; ++i)
    out[i] = static_cast<std::int16_t>(
        std::lround(12000.0 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / kRate)));
  return out;
}

std::string Wave(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  const auto data = static_cast<std::uint32_t>((to - from) * 2);
  std::string out = "RIFF" + Le(36 + data, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) +
                    Le(kRate, 4) + Le(kRate * 2, 4) + Le(2, 2) + Le(16, 2) + "data" + Le(data, 4);
  for (std::size_t i = from; i < to; ++i)
    out += Le(static_cast<std::uint16_t>(samples[i]), 2);
  return out;
}

std::vector<std::int16_t> ReadSamples(const std::string& path) {
  const std::string bytes = test::ReadFile(path);
  std::vector<std::int16_t> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return out;
}

// The first index where heard differs from expected by more than one step of rounding, or
// nullopt when all of it matches.
std::optional<std::size_t> FirstMismatch(const std::vector<std::int16_t>& heard,
                                         const std::vector<std::int16_t>& expected,
                                         std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (i - from >= heard.size() || std::abs(heard[i - from] - expected[i]) > 1)
      return i - from;
  }
  return std::nullopt;
}

// The longest run of zero samples.
std::size_t LongestSilence(const std::vector<std::int16_t>& samples) {
  std::size_t longest = 0, run = 0;
  for (std::int16_t s : samples) {
    run = s == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

double RmsDb(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (std::int16_t s : samples)
    sum += static_cast<double>(s) * s;
  return 10 * std::log10(sum / static_cast<double>(samples.size()) + 1e-9);
}

// Runs a pipeline description to its end; false on an error.
bool RunPipeline(const std::string& description) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (error != nullptr) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    if (pipeline)
      gst_object_unref(pipeline);
    return false;
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* end = gst_bus_timed_pop_filtered(
      bus, 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = end != nullptr && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
  if (end)
    gst_message_unref(end);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok;
}

// Monkey's Audio's encoder as Debian packages it (libjmac-java), run by Java.
constexpr char kApeEncoder[] = "/usr/share/java/jmac.jar";

bool CanMakeApe() {
  return std::system(
             (std::string("command -v java >/dev/null && test -r ") + kApeEncoder).c_str()) == 0;
}

// Writes samples[from, to) as path, in the format its extension names (WAV, FLAC made by
// GStreamer's encoder from the WAV, or APE made by Monkey's Audio's: all lossless).
void WriteSong(const std::string& path, const std::vector<std::int16_t>& samples, std::size_t from,
               std::size_t to) {
  if (path.ends_with(".wav")) {
    test::WriteFile(path, Wave(samples, from, to));
    return;
  }
  const std::string wave = path + ".source.wav";
  test::WriteFile(wave, Wave(samples, from, to));
  if (path.ends_with(".ape")) {
    ASSERT_EQ(std::system(("java -jar " + std::string(kApeEncoder) + " c2 '" + wave + "' '" + path +
                           "' >/dev/null 2>&1")
                              .c_str()),
              0);
    return;
  }
  ASSERT_TRUE(RunPipeline("filesrc location=" + wave +
                          " ! wavparse ! audioconvert ! flacenc ! filesink location=" + path));
}

class HeardGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGstreamer());
    const std::string sink =
        "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,"
        "rate=44100 ! filesink sync=false location=" +
        (dir / "heard.raw");
    ::setenv("MIRAVON_AUDIO_SINK", sink.c_str(), 1);
  }
  void TearDown() override {
    graph.reset();
    ::unsetenv("MIRAVON_AUDIO_SINK");
  }

  void MakeGraph(LoudnessMode loudness = LoudnessMode::kOff) {
    graph = framework.CreateGraph();
    graph->SetEventSink([this](const MediaEvent& e) { events.push_back(e); });
    graph->SetLoudness(loudness);
    graph->Activate();
  }
  int Count(Kind kind) const {
    int n = 0;
    for (const MediaEvent& e : events)
      n += e.kind == kind ? 1 : 0;
    return n;
  }
  bool WaitFor(Kind kind) {
    return main.RunUntil([&] { return Count(kind) > 0; }, 60s);
  }
  // Renders path, runs it and waits for the end of the stream.
  void PlayToEnd(const std::string& path, const std::string& next = {}, std::int64_t next_start = 0,
                 std::int64_t next_stop = -1) {
    graph->Render(path);
    // At once: a short file may be read whole while it prerolls.
    if (!next.empty())
      graph->SetNext(next, next_start, next_stop);
    ASSERT_TRUE(WaitFor(Kind::kRendered));
    ASSERT_EQ(events.front().result, MediaGraph::RenderResult::kSuccess) << events.front().text;
    ASSERT_TRUE(graph->Run());
    ASSERT_TRUE(WaitFor(Kind::kEndOfStream));
    graph->Stop();
    graph->Deactivate();  // the sink's file is closed on the way down
    graph.reset();
    main.RunUntil([] { return false; }, 300ms);
  }

  test::TempDir dir;
  test::ManualMainThread main;
  GstMediaFramework framework{main};
  std::unique_ptr<MediaGraph> graph;
  std::vector<MediaEvent> events;
};

// Two files cut from one sine at an odd sample play as the sine itself: nothing is missing,
// nothing added, and no silence at the join.
TEST_F(HeardGraphTest, ConsecutiveFilesJoinWithoutAGap) {
  const std::vector<std::int16_t> sine = Sine(kRate * 2);
  const std::size_t cut = 40'001;
  for (const char* extension : {".wav", ".flac"}) {
    SCOPED_TRACE(extension);
    events.clear();
    const std::string a = dir / (std::string("a") + extension);
    const std::string b = dir / (std::string("b") + extension);
    WriteSong(a, sine, 0, cut);
    WriteSong(b, sine, cut, sine.size());
    MakeGraph();
    PlayToEnd(a, b);
    EXPECT_EQ(Count(Kind::kNextStarted), 1);
    EXPECT_EQ(Count(Kind::kEndOfStream), 1);  // the first file's end is no end of the stream
    const std::vector<std::int16_t> heard = ReadSamples(dir / "heard.raw");
    EXPECT_EQ(heard.size(), sine.size());
    EXPECT_LT(LongestSilence(heard), 3u);
    EXPECT_EQ(FirstMismatch(heard, sine, 0, sine.size()), std::nullopt);
  }
}

// Without a next song the stream ends with the file, and nothing else is heard.
TEST_F(HeardGraphTest, ANextSongGivenUpIsNotPlayed) {
  const std::vector<std::int16_t> sine = Sine(kRate);
  test::WriteFile(dir / "a.wav", Wave(sine, 0, sine.size()));
  test::WriteFile(dir / "b.wav", Wave(sine, 0, sine.size()));
  MakeGraph();
  graph->Render(dir / "a.wav");
  graph->SetNext(dir / "b.wav", 0, -1);
  graph->SetNext("", 0, -1);
  ASSERT_TRUE(WaitFor(Kind::kRendered));
  ASSERT_TRUE(graph->Run());
  ASSERT_TRUE(WaitFor(Kind::kEndOfStream));
  graph->Deactivate();
  graph.reset();
  main.RunUntil([] { return false; }, 300ms);
  EXPECT_EQ(Count(Kind::kNextStarted), 0);
  EXPECT_EQ(ReadSamples(dir / "heard.raw").size(), sine.size());
}

// A track plays from the first sample of its INDEX 01 frame to the first of the next track's,
// and its position and length are its own.
TEST_F(HeardGraphTest, ATrackSpanPlaysExactlyItsSamples) {
  const std::vector<std::int16_t> sine = Sine(kRate * 3);
  // 00:01:01 to 00:02:00, in 100 ns units rounded up as the sheet reader gives them.
  const std::int64_t start = 10'133'334, stop = 20'000'000;
  const std::size_t first = 76 * 588, end = 150 * 588;
  for (const char* name : {"album.wav", "album.flac"}) {
    SCOPED_TRACE(name);
    events.clear();
    WriteSong(dir / name, sine, 0, sine.size());
    MakeGraph();
    graph->SetPlaySpan(start, stop);
    graph->Render(dir / name);
    ASSERT_TRUE(WaitFor(Kind::kRendered));
    ASSERT_EQ(events.front().result, MediaGraph::RenderResult::kSuccess) << events.front().text;
    EXPECT_EQ(graph->Duration(), stop - start);
    EXPECT_LT(graph->CurrentPosition(), 10'000);  // at the track's start, not the file's
    ASSERT_TRUE(graph->Run());
    ASSERT_TRUE(WaitFor(Kind::kEndOfStream));
    graph->Deactivate();
    graph.reset();
    main.RunUntil([] { return false; }, 300ms);
    const std::vector<std::int16_t> heard = ReadSamples(dir / "heard.raw");
    EXPECT_EQ(heard.size(), end - first);
    EXPECT_EQ(FirstMismatch(heard, sine, first, end), std::nullopt);
  }
}

// Tracks that follow each other in one album file play straight through, without a new open:
// every sample once, the stream ending at the last track's end, and each track's start seen as
// the position passes it.
TEST_F(HeardGraphTest, FollowingTracksOfOneFilePlayStraightThrough) {
  const std::vector<std::int16_t> sine = Sine(kRate * 4);
  for (const char* name : {"album.wav", "album.flac"}) {
    SCOPED_TRACE(name);
    events.clear();
    WriteSong(dir / name, sine, 0, sine.size());
    MakeGraph();
    // Tracks at 00:01:01, 00:02:00 and 00:03:00; the stream ends at the third track's end.
    graph->SetPlaySpan(10'133'334, 20'000'000);
    graph->SetFollowingSpans({30'000'000, 35'000'000});
    graph->Render(dir / name);
    ASSERT_TRUE(WaitFor(Kind::kRendered));
    ASSERT_EQ(events.front().result, MediaGraph::RenderResult::kSuccess) << events.front().text;
    EXPECT_EQ(graph->Duration(), 20'000'000 - 10'133'334);
    ASSERT_TRUE(graph->Run());
    ASSERT_TRUE(WaitFor(Kind::kEndOfStream));
    // The position at the end is in the last track: both starts are passed.
    EXPECT_NEAR(static_cast<double>(graph->CurrentPosition()), 5'000'000.0, 200'000.0);
    EXPECT_EQ(graph->Duration(), 5'000'000);
    main.RunUntil([&] { return Count(Kind::kNextStarted) == 2; }, 5s);
    EXPECT_EQ(Count(Kind::kNextStarted), 2);
    graph->Deactivate();
    graph.reset();
    main.RunUntil([] { return false; }, 300ms);
    const std::vector<std::int16_t> heard = ReadSamples(dir / "heard.raw");
    const std::size_t first = 76 * 588, end = kRate * 7 / 2;
    EXPECT_EQ(heard.size(), end - first);
    EXPECT_EQ(FirstMismatch(heard, sine, first, end), std::nullopt);
  }
}

// A seek inside a track counts from the track's start and keeps the track's end.
TEST_F(HeardGraphTest, ASeekInATrackStaysInsideIt) {
  const std::vector<std::int16_t> sine = Sine(kRate * 3);
  test::WriteFile(dir / "album.wav", Wave(sine, 0, sine.size()));
  MakeGraph();
  graph->SetPlaySpan(10'000'000, 20'000'000);  // 1 s to 2 s
  graph->Render(dir / "album.wav");
  ASSERT_TRUE(WaitFor(Kind::kRendered));
  graph->SetCurrentPosition(5'000'000);  // 0.5 s into the track
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (graph->CurrentPosition() < 4'900'000 && std::chrono::steady_clock::now() < deadline) {
    main.RunPending();
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_GE(graph->CurrentPosition(), 4'900'000);
  ASSERT_TRUE(graph->Run());
  ASSERT_TRUE(WaitFor(Kind::kEndOfStream));
  graph->Deactivate();
  graph.reset();
  main.RunUntil([] { return false; }, 300ms);
  const std::vector<std::int16_t> heard = ReadSamples(dir / "heard.raw");
  // What was prerolled at the track's start may have been heard; what comes after the seek is
  // the track's second half and nothing of the file after it.
  ASSERT_GE(heard.size(), kRate / 2u);
  const std::vector<std::int16_t> tail(heard.end() - kRate / 2, heard.end());
  EXPECT_EQ(FirstMismatch(tail, sine, kRate * 3 / 2, kRate * 2), std::nullopt);
}

// A track of an album file follows the song before it without a gap, whatever that song is:
// the next file is started at the track's first sample, and what was still to sound of the
// song before is heard whole. Each case cuts one sine into the two songs (the second file
// holding another tone before its track), so what is heard must be the sine from the first
// song's start to the second song's end, sample for sample.
TEST_F(HeardGraphTest, ATrackOfAnotherFileJoinsWithoutAGap) {
  const std::vector<std::int16_t> sine = Sine(kRate * 4);
  const std::vector<std::int16_t> other = Sine(kRate * 2, 1234.5);
  // Spans in 100 ns units, rounded up as the sheet reader gives them.
  const auto units = [](std::size_t samples) {
    return static_cast<std::int64_t>((samples * 10'000'000 + kRate - 1) / kRate);
  };
  constexpr std::size_t kEnd = 0;      // no stop: to the file's end
  constexpr std::size_t kFrame = 588;  // 1/75 s
  struct Case {
    const char* name;
    const char* extension;
    std::size_t a_length;                 // file a holds sine[0, a_length)
    std::size_t first_start, first_stop;  // the first song's span of it, in samples
    std::size_t lead;                     // file b: this much of the other tone, then the sine
    std::size_t b_length;                 // ... for this long
    std::size_t second_stop;              // the second song's end in file b (its start: lead)
  };
  const Case cases[] = {
      {"file then track", ".wav", 40'001, 0, kEnd, 75 * kFrame, 60'000, kEnd},
      {"track then track", ".flac", 100'000, 10 * kFrame, 100 * kFrame, 75 * kFrame, 80'000,
       75 * kFrame + 50'000},
      {"track then file", ".flac", 100'000, 0, 120 * kFrame, 0, 30'000, kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    const std::string a = dir / (std::string("a") + c.extension);
    const std::string b = dir / (std::string("b") + c.extension);
    const std::size_t join = c.first_stop != kEnd ? c.first_stop : c.a_length;
    std::vector<std::int16_t> b_samples(other.begin(),
                                        other.begin() + static_cast<std::ptrdiff_t>(c.lead));
    b_samples.insert(b_samples.end(), sine.begin() + static_cast<std::ptrdiff_t>(join),
                     sine.begin() + static_cast<std::ptrdiff_t>(join + c.b_length));
    WriteSong(a, sine, 0, c.a_length);
    WriteSong(b, b_samples, 0, b_samples.size());
    MakeGraph();
    if (c.first_start != 0 || c.first_stop != kEnd)
      graph->SetPlaySpan(units(c.first_start), c.first_stop != kEnd ? units(c.first_stop) : -1);
    PlayToEnd(a, b, units(c.lead), c.second_stop != kEnd ? units(c.second_stop) : -1);
    EXPECT_EQ(Count(Kind::kNextStarted), 1);
    EXPECT_EQ(Count(Kind::kEndOfStream), 1);
    // In the sine's numbering: from the first song's first sample to the second's last.
    const std::size_t from = c.first_start;
    const std::size_t to = join + (c.second_stop != kEnd ? c.second_stop - c.lead : c.b_length);
    const std::vector<std::int16_t> heard = ReadSamples(dir / "heard.raw");
    EXPECT_EQ(heard.size(), to - from);
    EXPECT_LT(LongestSilence(heard), 3u);
    EXPECT_EQ(FirstMismatch(heard, sine, from, to), std::nullopt);
  }
}

// Monkey's Audio: a file made by its encoder plays sample for sample, whole and as a track of
// an album file (its span sought as for the other formats).
TEST_F(HeardGraphTest, AnApeFilePlaysSampleForSample) {
  if (!CanMakeApe())
    GTEST_SKIP() << "no APE encoder (scripts/setup.sh installs libjmac-java)";
  const std::vector<std::int16_t> sine = Sine(kRate * 3);
  WriteSong(dir / "album.ape", sine, 0, sine.size());
  MakeGraph();
  PlayToEnd(dir / "album.ape");
  std::vector<std::int16_t> heard = ReadSamples(dir / "heard.raw");
  EXPECT_EQ(heard.size(), sine.size());
  EXPECT_EQ(FirstMismatch(heard, sine, 0, sine.size()), std::nullopt);

  events.clear();
  MakeGraph();
  graph->SetPlaySpan(10'133'334, 20'000'000);  // 00:01:01 to 00:02:00
  PlayToEnd(dir / "album.ape");
  heard = ReadSamples(dir / "heard.raw");
  const std::size_t first = 76 * 588, end = 150 * 588;
  EXPECT_EQ(heard.size(), end - first);
  EXPECT_EQ(FirstMismatch(heard, sine, first, end), std::nullopt);
}

// A FLAC file with loudness tags, made by GStreamer's encoder.
void MakeTaggedFlac(const std::string& path) {
  ASSERT_TRUE(RunPipeline(
      "audiotestsrc wave=sine freq=440 volume=0.4 num-buffers=40 samplesperbuffer=4410 ! "
      "audio/x-raw,format=S16LE,rate=44100,channels=1 ! "
      "taginject tags=\"replaygain-track-gain=-6.0,replaygain-track-peak=0.4,"
      "replaygain-album-gain=-12.0,replaygain-album-peak=0.4\" ! flacenc ! filesink location=" +
      path));
}

TEST_F(HeardGraphTest, LoudnessTagsSetTheLevel) {
  MakeTaggedFlac(dir / "tagged.flac");
  struct Case {
    LoudnessMode mode;
    double expected_db;  // against the level with loudness off
  };
  const Case cases[] = {{LoudnessMode::kTrack, -6.0}, {LoudnessMode::kAlbum, -12.0}};
  MakeGraph(LoudnessMode::kOff);
  PlayToEnd(dir / "tagged.flac");
  const double off = RmsDb(ReadSamples(dir / "heard.raw"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_db);
    events.clear();
    MakeGraph(c.mode);
    PlayToEnd(dir / "tagged.flac");
    const std::vector<std::int16_t> heard = ReadSamples(dir / "heard.raw");
    ASSERT_GT(heard.size(), static_cast<std::size_t>(kRate * 3));
    EXPECT_NEAR(RmsDb(heard) - off, c.expected_db, 0.3);
  }
}

}  // namespace
}  // namespace miravon
