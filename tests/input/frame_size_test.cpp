/*
 * Checks that MovieFrameSize reports the picture size of a movie in three container formats, and
 * an empty size for a still picture, an absent file and a text file with a movie's extension.
 */
#include "input/frame_size.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(MovieFrameSize, TheContainersSizeWithoutDecoding) {
  QTemporaryDir dir;
  struct Case {
    const char16_t* name;
    QStringList codec;
  };
  for (const Case& c : {Case{u"h264.mp4", {u"-c:v"_s, u"libx264"_s}}, Case{u"mjpeg.avi", {u"-c:v"_s, u"mjpeg"_s}},
                        Case{u"mpeg.ts", {u"-c:v"_s, u"mpeg2video"_s}}}) {
    const QString path = dir.filePath(QString::fromUtf16(c.name));
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(test::MakeFfmpegMovie(path, 5, c.codec));
    EXPECT_EQ(MovieFrameSize(path), QSize(test::kFfmpegMovieWidth, test::kFfmpegMovieHeight));
  }
  const QString still = dir.filePath(u"still.png"_s);
  ASSERT_TRUE(test::WritePng(still, QImage(8, 8, QImage::Format_RGB32), false));
  EXPECT_TRUE(MovieFrameSize(still).isEmpty()) << "a still picture is not a movie";
  EXPECT_TRUE(MovieFrameSize(dir.filePath(u"missing.mp4"_s)).isEmpty());
  // The mp4 suffix is given to plain text, so a result based on the name alone would fail here.
  // Closing the file flushes the text to disk before MovieFrameSize opens it.
  const QString notMovie = dir.filePath(u"notes.mp4"_s);
  QFile file(notMovie);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a movie");
  file.close();
  EXPECT_TRUE(MovieFrameSize(notMovie).isEmpty());
}

}  // namespace
}  // namespace pv
