// Generated media and publisher folders for tests, made with the ffmpeg program and
// tovimar-pack once per build tree under TestEnv::FixtureDir(). Safe when several test
// programs ask for the same fixture at once (a lock per fixture, temp file + rename).
// Call from the test's main thread; each call blocks until the file exists.
#pragma once

#include <QString>

struct ClipSpec {
  double seconds = 3;
  int width = 320, height = 240;  // odd sizes need pixelFormat "yuv444p" (4:2:0 needs even)
  int fps = 25;
  int keyint = 25;   // frames between keyframes
  int channels = 2;  // 1 mono, 2 stereo, 6 for 5.1; every channel has its own tone
  int sampleRate = 48000;
  bool video = true;
  bool audio = true;
  bool faststart = true;                        // index before the media data
  QString source = QStringLiteral("testsrc2");  // a lavfi video source: testsrc2, smptebars...
  QString pixelFormat = QStringLiteral("yuv420p");
  int frequency = 440;  // Hz of the first channel's tone; channel i plays frequency * (i + 1)

  QString Key() const;  // short hash of every field

  // A small video clip that decodes fast: 160 x 120, 10 frames per second, a keyframe
  // every second.
  static ClipSpec Small(double seconds);
};

class Fixtures {
 public:
  // An MP4 with H.264 video and AAC audio shaped by the ClipSpec fields (an .m4a without
  // video); `name` is a readable prefix of the file name. Returns the absolute path, or an empty
  // string (with a warning) on failure.
  static QString Clip(const QString& name, const ClipSpec& spec = ClipSpec());

  // The clip wrapped as a local media file: a header of HZ[version] bytes (186, 184, 186, 184
  // for versions 0..3; 184 above) whose byte 0 is the version, then the clip's bytes.
  static QString Qorv(const QString& clip, int version = 3);
  static int HeaderSize(int version);

  // A small publisher folder packed by tovimar-pack: one course with a segment, a video
  // with chapters and a low variant, an audio item with a picture, a text with an image,
  // a downloadable-file item and a prerequisite exam; one licence whose code is
  // kPublisherCode. Read the ids from its publisher.json. Empty string on failure.
  // Tests that run the server on it should give the server its own --state file.
  static QString Publisher();
  static constexpr const char* kPublisherCode = "TEST-TOVIMAR-0001";
  static constexpr const char* kPublisherId = "5f1a0c3e9b7d24a6c8e0f213";

  // Runs a program; returns its exit code (-1: did not start or crashed) and its output.
  static int Run(const QString& program, const QStringList& args, QByteArray* out = nullptr);
};
