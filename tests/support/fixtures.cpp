/*
 * Makes the picture and movie files that tests read, with libpng, libjpeg, Qt, hand-laid RIFF
 * bytes, libavcodec or the ffmpeg program, and paints the frames that go into them. The PNG and
 * JPEG writers fill a job with samples, encode it in memory and only then write the file. The
 * plain AVI writer builds its chunks from the inside out, because a chunk states its size before
 * its body; the damaged movies are made by altering its finished output. Numbered frames take
 * their colour from their index, so a decoded frame can be traced back to its number.
 */
#include "support/fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QProcess>

#include <algorithm>
#include <map>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace pv::test {
namespace {

// A short write counts as a failure, and an existing file is replaced.
bool WriteFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// ---- PNG ------------------------------------------------------------------------------------

struct PngJob {
  int width = 0, height = 0, colourType = 0, bitDepth = 8;
  // Each row holds samples already packed for colourType and bitDepth. png_write_row gets only a
  // pointer, so a row too short for the width would be read past its end.
  std::vector<std::vector<std::uint8_t>> rows;
  std::vector<png_color> palette;
  // One alpha per palette entry, counted from entry 0; entries beyond the end are opaque.
  std::vector<png_byte> trns;
  // PngWrite appends here and nothing clears it, so a job serves one save.
  QByteArray out;
};

// libpng hands over the stream in pieces; the job comes back through the pointer that was given to
// png_set_write_fn.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  job->out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}
// Does nothing but still has to be passed: for a null flush function libpng uses its own, which
// takes the io pointer for a FILE.
void PngFlush(png_structp) {}

// An error in libpng jumps back to the setjmp, which then returns false. Such a jump runs no
// destructors, so nothing that owns memory is a local here: the job and the png structs belong to
// the callers, and SavePng destroys the structs on both paths.
bool EncodePng(png_structp png, png_infop info, PngJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, job, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job->width), static_cast<png_uint_32>(job->height),
               job->bitDepth, job->colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency must be set before png_write_info, which writes the chunks that stand
  // ahead of the pixels.
  if (!job->palette.empty()) {
    png_set_PLTE(png, info, job->palette.data(), static_cast<int>(job->palette.size()));
  }
  if (!job->trns.empty()) {
    png_set_tRNS(png, info, job->trns.data(), static_cast<int>(job->trns.size()), nullptr);
  }
  png_write_info(png, info);
  for (auto& row : job->rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  return true;
}

// Encoding ends before the file is opened, so a failed encode leaves whatever is at `path`
// untouched.
bool SavePng(const QString& path, PngJob& job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  const bool ok = info && EncodePng(png, info, &job);
  png_destroy_write_struct(&png, &info);
  return ok && WriteFile(path, job.out);
}

// Packs samples of `bits` bits, most significant first.
void PackRow(const std::vector<int>& samples, int bits, std::vector<std::uint8_t>& row) {
  // Rounded up to whole bytes and zeroed, since the samples are OR-ed in: 3 samples of 2 bits take
  // 1 byte.
  row.assign((samples.size() * static_cast<std::size_t>(bits) + 7) / 8, 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t bit = i * static_cast<std::size_t>(bits);
    // With 2 bits, the samples 1, 2, 3 are shifted by 6, 4 and 2 and give 0x6C. `bits` must be 1,
    // 2, 4 or 8 so that no sample straddles two bytes, and a sample must be below 1 << bits or it
    // would spill into its neighbour.
    row[bit / 8] |= static_cast<std::uint8_t>(samples[i] << (8 - bits - static_cast<int>(bit % 8)));
  }
}

// ---- JPEG -----------------------------------------------------------------------------------

struct JpegErr {
  // Must stay the first member: libjpeg knows only this part, and JpegFail casts its address to
  // the whole JpegErr.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
// Stands in for libjpeg's default error_exit, which ends the process. The handler must not return
// to libjpeg, hence the jump to EncodeJpeg's setjmp.
[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErr*>(cinfo->err)->jump, 1);
}

struct JpegJob {
  int width = 0, height = 0, components = 3, quality = 90;
  J_COLOR_SPACE space = JCS_RGB;
  std::vector<std::uint8_t> pixels;  // rows of width * components
  // Null at the start, so jpeg_mem_dest allocates the buffer. SaveJpeg frees it without resetting
  // the pointer, so this job too serves one save.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
};

bool EncodeJpeg(jpeg_compress_struct* cinfo, JpegErr* err, JpegJob* job) {
  if (setjmp(err->jump)) return false;
  jpeg_mem_dest(cinfo, &job->out, &job->outSize);
  cinfo->image_width = static_cast<JDIMENSION>(job->width);
  cinfo->image_height = static_cast<JDIMENSION>(job->height);
  cinfo->input_components = job->components;
  cinfo->in_color_space = job->space;
  // Reads in_color_space, so that must be set first. It also resets quality and sampling factors,
  // so the changes to those must come after it.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, job->quality, TRUE);
  for (int i = 0; i < cinfo->num_components; ++i) {  // 4:4:4, so that small test pictures keep their colours
    cinfo->comp_info[i].h_samp_factor = 1;
    cinfo->comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    // jpeg_write_scanlines advances next_scanline, which both picks the next row and ends the
    // loop.
    JSAMPROW row = job->pixels.data() + static_cast<std::size_t>(cinfo->next_scanline) *
                                            static_cast<std::size_t>(job->width * job->components);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

bool SaveJpeg(const QString& path, JpegJob& job) {
  jpeg_compress_struct cinfo{};
  JpegErr err{};
  cinfo.err = jpeg_std_error(&err.pub);
  // Set after jpeg_std_error, which fills in every handler and would overwrite it.
  err.pub.error_exit = JpegFail;
  jpeg_create_compress(&cinfo);
  const bool ok = EncodeJpeg(&cinfo, &err, &job);
  jpeg_destroy_compress(&cinfo);
  QByteArray data;
  if (job.out) data = QByteArray(reinterpret_cast<const char*>(job.out), static_cast<qsizetype>(job.outSize));
  std::free(job.out);
  return ok && WriteFile(path, data);
}

// Lays the samples out as `space` wants them, 1, 3 or 4 per pixel and without padding; EncodeJpeg
// finds its rows by that same width * components.
JpegJob JpegOf(const QImage& picture, int quality, J_COLOR_SPACE space) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  JpegJob job;
  job.width = rgb.width();
  job.height = rgb.height();
  job.quality = quality;
  job.space = space;
  job.components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb c = rgb.pixel(x, y);
      if (space == JCS_GRAYSCALE) {
        job.pixels.push_back(static_cast<std::uint8_t>(qGray(c)));
      } else if (space == JCS_CMYK) {
        // Adobe-inverted CMYK: stored value = 255 - ink, black = max of the primaries.
        const int k = std::max({qRed(c), qGreen(c), qBlue(c)});
        // Each primary is stored relative to k, rounded, so that multiplying by k / 255 restores
        // it: 100 with k 200 is stored as 128, and 128 * 200 / 255 is 100 again. Black has k 0 and
        // would divide by zero, so it is stored as 0.
        auto part = [k](int v) { return static_cast<std::uint8_t>(k == 0 ? 0 : (v * 255 + k / 2) / k); };
        job.pixels.insert(job.pixels.end(),
                          {part(qRed(c)), part(qGreen(c)), part(qBlue(c)), static_cast<std::uint8_t>(k)});
      } else {
        job.pixels.insert(job.pixels.end(),
                          {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                           static_cast<std::uint8_t>(qBlue(c))});
      }
    }
  }
  return job;
}

// ---- AVI ------------------------------------------------------------------------------------

void PutU32(QByteArray& b, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  b.append(bytes, 4);
}
void PutU16(QByteArray& b, std::uint16_t v) {
  const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  b.append(bytes, 2);
}
void PutFourcc(QByteArray& b, const char* id) { b.append(id, 4); }

// The size field leaves out the 8-byte header and the pad byte. The pad keeps the next chunk on an
// even offset, as RIFF requires: a 5-byte body takes 14 bytes but states 5.
void PutChunk(QByteArray& b, const char* id, const QByteArray& body) {
  PutFourcc(b, id);
  PutU32(b, static_cast<std::uint32_t>(body.size()));
  b.append(body);
  if (body.size() & 1) b.append('\0');
}
// A list is a chunk whose body opens with its type, so the stated size includes those 4 bytes.
QByteArray List(const char* type, const QByteArray& content) {
  QByteArray body;
  PutFourcc(body, type);
  body.append(content);
  QByteArray out;
  PutChunk(out, "LIST", body);
  return out;
}

QByteArray DibRows(const QImage& frame) {
  const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
  // Rows are padded to whole 4-byte words: 5 pixels are 15 bytes and take 16.
  const int stride = (rgb.width() * 3 + 3) & ~3;
  QByteArray data(static_cast<qsizetype>(stride) * rgb.height(), '\0');
  for (int y = 0; y < rgb.height(); ++y) {
    char* row = data.data() + static_cast<qsizetype>(stride) * (rgb.height() - 1 - y);  // bottom-up
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb c = rgb.pixel(x, y);
      row[3 * x] = static_cast<char>(qBlue(c));
      row[3 * x + 1] = static_cast<char>(qGreen(c));
      row[3 * x + 2] = static_cast<char>(qRed(c));
    }
  }
  return data;
}

// Stream number in two digits, then the kind: stream 0 with "db" gives "00db". The modulo keeps
// the number from running into the two kind letters.
QByteArray ChunkId(int stream, const char* kind) {
  char id[5];
  std::snprintf(id, sizeof id, "%02d%s", stream % 100, kind);
  return QByteArray(id, 4);
}

}  // namespace

bool WritePng(const QString& path, const QImage& picture, bool withAlpha) {
  const QImage src = picture.convertToFormat(withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  PngJob job;
  job.width = src.width();
  job.height = src.height();
  // Has to agree with the loop below, which adds the fourth sample only when withAlpha is set.
  job.colourType = withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < src.height(); ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < src.width(); ++x) {
      const QRgb c = src.pixel(x, y);
      row.insert(row.end(), {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                             static_cast<std::uint8_t>(qBlue(c))});
      if (withAlpha) row.push_back(static_cast<std::uint8_t>(qAlpha(c)));
    }
    job.rows.push_back(std::move(row));
  }
  return SavePng(path, job);
}

// The palette lists the colours in the order they first appear, row by row, so transparentIndex
// counts in that order. A picture with more than 1 << bits colours is refused before a file is
// written.
bool WritePalettePng(const QString& path, const QImage& picture, int bits, int transparentIndex) {
  const QImage src = picture.convertToFormat(QImage::Format_RGB32);
  PngJob job;
  job.width = src.width();
  job.height = src.height();
  job.colourType = PNG_COLOR_TYPE_PALETTE;
  job.bitDepth = bits;
  std::vector<QRgb> colours;
  for (int y = 0; y < src.height(); ++y) {
    std::vector<int> samples;
    for (int x = 0; x < src.width(); ++x) {
      const QRgb c = src.pixel(x, y) | 0xFF000000u;
      auto it = std::find(colours.begin(), colours.end(), c);
      if (it == colours.end()) {
        if (static_cast<int>(colours.size()) >= (1 << bits)) return false;
        colours.push_back(c);
        it = colours.end() - 1;
      }
      samples.push_back(static_cast<int>(it - colours.begin()));
    }
    std::vector<std::uint8_t> row;
    PackRow(samples, bits, row);
    job.rows.push_back(std::move(row));
  }
  for (QRgb c : colours) {
    job.palette.push_back(png_color{static_cast<png_byte>(qRed(c)), static_cast<png_byte>(qGreen(c)),
                                    static_cast<png_byte>(qBlue(c))});
  }
  // Index 2 gives the alphas 255, 255, 0: the entries before it must be spelled out as opaque,
  // those after it may be left off. An index outside the palette, such as -1, writes no
  // transparency.
  if (transparentIndex >= 0 && transparentIndex < static_cast<int>(colours.size())) {
    job.trns.assign(static_cast<std::size_t>(transparentIndex) + 1, 255);
    job.trns.back() = 0;
  }
  return SavePng(path, job);
}

bool WriteGreyPng(const QString& path, const QImage& picture, int bits) {
  const QImage src = picture.convertToFormat(QImage::Format_RGB32);
  PngJob job;
  job.width = src.width();
  job.height = src.height();
  job.colourType = PNG_COLOR_TYPE_GRAY;
  job.bitDepth = bits;
  for (int y = 0; y < src.height(); ++y) {
    std::vector<std::uint8_t> row;
    if (bits == 16) {
      for (int x = 0; x < src.width(); ++x) {
        const auto g = static_cast<std::uint8_t>(qGray(src.pixel(x, y)));
        // The same byte twice is g * 257, so 255 becomes the full 65535.
        row.insert(row.end(), {g, g});
      }
    } else {
      std::vector<int> samples;
      // Keeps the top bits of the grey: 200 becomes 3 with 2 bits and 12 with 4.
      for (int x = 0; x < src.width(); ++x) samples.push_back(qGray(src.pixel(x, y)) >> (8 - bits));
      PackRow(samples, bits, row);
    }
    job.rows.push_back(std::move(row));
  }
  return SavePng(path, job);
}

bool Write16BitPng(const QString& path, const QImage& picture) {
  const QImage src = picture.convertToFormat(QImage::Format_RGB32);
  PngJob job;
  job.width = src.width();
  job.height = src.height();
  job.colourType = PNG_COLOR_TYPE_RGB;
  job.bitDepth = 16;
  for (int y = 0; y < src.height(); ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < src.width(); ++x) {
      const QRgb c = src.pixel(x, y);
      for (int v : {qRed(c), qGreen(c), qBlue(c)}) {
        row.insert(row.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)});  // v * 257
      }
    }
    job.rows.push_back(std::move(row));
  }
  return SavePng(path, job);
}

bool WriteJpeg(const QString& path, const QImage& picture, int quality) {
  JpegJob job = JpegOf(picture, quality, JCS_RGB);
  return SaveJpeg(path, job);
}
bool WriteGreyJpeg(const QString& path, const QImage& picture, int quality) {
  JpegJob job = JpegOf(picture, quality, JCS_GRAYSCALE);
  return SaveJpeg(path, job);
}
bool WriteCmykJpeg(const QString& path, const QImage& picture, int quality) {
  JpegJob job = JpegOf(picture, quality, JCS_CMYK);
  return SaveJpeg(path, job);
}

bool WriteBmp(const QString& path, const QImage& picture) {
  return picture.convertToFormat(QImage::Format_RGB32).save(path, "BMP");
}

// ---- Numbered frames ------------------------------------------------------------------------

namespace {
constexpr int kLevels = 7;
constexpr int kPaletteSize = kLevels * kLevels * kLevels;
// Spaces the levels evenly from 0 to 255 with rounding: 0, 43, 85, 128, 170, 213, 255.
int Level(int i) { return (i * 255 + (kLevels - 1) / 2) / (kLevels - 1); }
}  // namespace

QRgb FrameColour(int index) {
  // The second addition and modulo bring negative indices into range: -1 becomes 342. Colours
  // repeat after 343 frames.
  const int i = ((index % kPaletteSize) + kPaletteSize) % kPaletteSize;
  // Spread consecutive indices over the cube so that neighbours differ in every primary.
  const int j = (i * 97) % kPaletteSize;  // 97 is coprime with 343
  // The base-7 digits of j choose the three levels. Index 0 is black; index 1 has j 97, digits 6,
  // 6, 1, and so the colour (255, 255, 43).
  return qRgb(Level(j % kLevels), Level(j / kLevels % kLevels), Level(j / (kLevels * kLevels)));
}

// Returns the first match, always within 0 to 342, so a frame numbered 343 reads back as 0. Levels
// lie 42 or 43 apart, so up to a tolerance of 20 no colour can match two indices; the allowance
// absorbs what lossy coding does to a colour.
int FrameIndexOfColour(QRgb colour, int tolerance) {
  for (int i = 0; i < kPaletteSize; ++i) {
    const QRgb c = FrameColour(i);
    if (std::abs(qRed(c) - qRed(colour)) <= tolerance && std::abs(qGreen(c) - qGreen(colour)) <= tolerance &&
        std::abs(qBlue(c) - qBlue(colour)) <= tolerance) {
      return i;
    }
  }
  return -1;
}

QImage NumberedFrame(int index, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(FrameColour(index));
  return image;
}

// The texture depends on nothing but index and size, so a test can paint the same frame again for
// comparison. The centre of the rings, the stripes and the blue ramp all shift with the index,
// which gives successive frames motion.
QImage TexturedFrame(int index, int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  const double cx = width / 2.0 + 200 * std::sin(index * 0.05);
  const double cy = height / 2.0 + 150 * std::cos(index * 0.04);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      // Runs from 0 to 254, so it needs no mask; the other two primaries can pass 255 and wrap.
      const int ring = static_cast<int>(127 + 127 * std::sin(d * 0.15));
      const int stripe = ((x + index) / 3 + y / 5) % 2 ? 40 : 0;
      line[x] = qRgb((x * 255 / width + stripe) & 0xFF, ring, (y * 255 / height + index * 3 + stripe) & 0xFF);
    }
  }
  return img;
}

// ---- AVI writer -----------------------------------------------------------------------------

bool WriteAvi(const QString& path, const AviLayout& layout) {
  // The first video stream supplies the main header's frame rate, size and frame count. A stream's
  // frames are expected to share the size of its first one, since its format header is written
  // from that frame alone.
  const AviStream* firstVideo = nullptr;
  int rounds = 0;
  for (const auto& s : layout.streams) {
    if (s.kind == AviStream::Kind::kVideo) {
      if (!firstVideo) firstVideo = &s;
      if (!s.frames.empty() && s.frames.front().isNull()) return false;
      // One round carries a chunk of each stream that still has one, so the longest stream sets
      // the number of rounds.
      rounds = std::max(rounds, static_cast<int>(s.frames.size()));
    } else {
      rounds = std::max(rounds, s.audioChunks);
    }
  }

  QByteArray hdrl;
  {
    QByteArray avih;
    // Microseconds per frame, in 64 bits because the product can pass 32: scale 1001 and rate
    // 30000 give 33366. A rate of 0 gives 0 instead of a division by zero.
    const std::uint32_t usPerFrame =
        firstVideo && firstVideo->rate
            ? static_cast<std::uint32_t>(1000000ULL * firstVideo->scale / firstVideo->rate)
            : 0;
    const QSize size =
        firstVideo && !firstVideo->frames.empty() ? firstVideo->frames.front().size() : QSize();
    PutU32(avih, usPerFrame);
    PutU32(avih, 0);                           // max bytes per second
    PutU32(avih, 0);                           // padding granularity
    PutU32(avih, layout.writeIndex ? 0x10 : 0);  // AVIF_HASINDEX
    PutU32(avih, firstVideo ? static_cast<std::uint32_t>(firstVideo->frames.size()) : 0);
    PutU32(avih, 0);  // initial frames
    PutU32(avih, static_cast<std::uint32_t>(layout.streams.size()));
    PutU32(avih, 0);  // suggested buffer size
    PutU32(avih, static_cast<std::uint32_t>(size.width()));
    PutU32(avih, static_cast<std::uint32_t>(size.height()));
    for (int i = 0; i < 4; ++i) PutU32(avih, 0);
    PutChunk(hdrl, "avih", avih);
  }
  for (const auto& s : layout.streams) {
    const bool video = s.kind == AviStream::Kind::kVideo;
    const QSize size = video && !s.frames.empty() ? s.frames.front().size() : QSize(0, 0);
    // The same row padding as in DibRows; the two must agree for readers to find the rows.
    const std::uint32_t frameBytes =
        static_cast<std::uint32_t>(((size.width() * 3 + 3) & ~3) * size.height());
    const std::uint32_t realLength = video ? static_cast<std::uint32_t>(s.frames.size())
                                           : static_cast<std::uint32_t>(s.audioChunks * s.samplesPerChunk);
    QByteArray strh;
    PutFourcc(strh, video ? "vids" : "auds");
    PutU32(strh, 0);  // handler
    PutU32(strh, 0);  // flags
    PutU16(strh, s.priority);
    PutU16(strh, 0);  // language
    PutU32(strh, 0);  // initial frames
    // Rate divided by scale is the number of units per second: frames for video, samples for
    // audio.
    PutU32(strh, video ? s.scale : 1);
    PutU32(strh, s.rate);
    PutU32(strh, s.start);
    // A length set in the layout wins over the real one, so a header can claim more or fewer
    // frames than the file holds.
    PutU32(strh, s.length.value_or(realLength));
    PutU32(strh, video ? frameBytes : static_cast<std::uint32_t>(s.samplesPerChunk * 2));
    PutU32(strh, 0xFFFFFFFFu);    // quality
    // Audio is 16-bit mono, 2 bytes a sample; 0 marks video, where each chunk is one frame.
    PutU32(strh, video ? 0 : 2);  // sample size
    PutU16(strh, 0);
    PutU16(strh, 0);
    PutU16(strh, static_cast<std::uint16_t>(size.width()));
    PutU16(strh, static_cast<std::uint16_t>(size.height()));
    QByteArray strf;
    if (video) {
      // BITMAPINFOHEADER, which opens with its own size of 40 bytes.
      PutU32(strf, 40);
      PutU32(strf, static_cast<std::uint32_t>(size.width()));
      PutU32(strf, static_cast<std::uint32_t>(size.height()));  // positive: bottom-up rows
      PutU16(strf, 1);
      PutU16(strf, 24);
      PutU32(strf, 0);  // BI_RGB
      PutU32(strf, frameBytes);
      for (int i = 0; i < 4; ++i) PutU32(strf, 0);
    } else {
      PutU16(strf, 1);  // WAVE_FORMAT_PCM
      PutU16(strf, 1);
      // Samples per second, bytes per second, bytes per sample, bits per sample, and no extra
      // format bytes.
      PutU32(strf, s.rate);
      PutU32(strf, s.rate * 2);
      PutU16(strf, 2);
      PutU16(strf, 16);
      PutU16(strf, 0);
    }
    QByteArray strl;
    PutChunk(strl, "strh", strh);
    PutChunk(strl, "strf", strf);
    hdrl.append(List("strl", strl));
  }

  QByteArray movi;  // the list content after the 'movi' type
  QByteArray idx1;
  for (int i = 0; i < rounds; ++i) {
    for (int n = 0; n < static_cast<int>(layout.streams.size()); ++n) {
      const auto& s = layout.streams[static_cast<std::size_t>(n)];
      QByteArray id;
      QByteArray body;
      if (s.kind == AviStream::Kind::kVideo) {
        if (i >= static_cast<int>(s.frames.size())) continue;
        id = ChunkId(n, "db");
        body = DibRows(s.frames[static_cast<std::size_t>(i)]);
      } else {
        if (i >= s.audioChunks) continue;
        id = ChunkId(n, "wb");
        // Silence: zero is the midpoint of signed 16-bit samples.
        body = QByteArray(s.samplesPerChunk * 2, '\0');
      }
      PutFourcc(idx1, id.constData());
      PutU32(idx1, 0x10);                                         // AVIIF_KEYFRAME
      // Must be taken before PutChunk makes `movi` grow, so that it points at this chunk's header.
      // The first chunk gets 4, just past the type.
      PutU32(idx1, static_cast<std::uint32_t>(4 + movi.size()));  // from the 'movi' type
      PutU32(idx1, static_cast<std::uint32_t>(body.size()));
      PutChunk(movi, id.constData(), body);
    }
  }

  QByteArray content;
  PutFourcc(content, "AVI ");
  content.append(List("hdrl", hdrl));
  content.append(List("movi", movi));
  if (layout.writeIndex) PutChunk(content, "idx1", idx1);
  QByteArray file;
  PutChunk(file, "RIFF", content);
  return WriteFile(path, file);
}

namespace {

// An AVI of `frames` NumberedFrame pictures of w x h without an index.
bool WriteNumberedAvi(const QString& path, int frames, int w, int h) {
  // With the index left out, the frame chunks are the last thing in the file, which the cutting
  // below relies on. Frames are numbered from 1.
  AviLayout layout;
  AviStream video;
  for (int k = 1; k <= frames; ++k) video.frames.push_back(NumberedFrame(k, w, h));
  layout.streams.push_back(video);
  layout.writeIndex = false;
  return WriteAvi(path, layout);
}

}  // namespace

bool WriteCutOffAvi(const QString& path, int frames, int keptFrames, int w, int h) {
  if (!WriteNumberedAvi(path, frames, w, h)) return false;
  const qint64 data = qint64{w} * h * 3;
  const qint64 chunk = 8 + data + (data & 1);  // header, the frame's rows, the pad byte
  if (keptFrames >= frames) return true;
  QFile file(path);
  // Cuts from the end but gives half a chunk back, so the file stops in the middle of a frame
  // while its headers still announce them all. For 4x2 pictures a chunk is 32 bytes: keeping 3 of
  // 5 removes 64 - 16 = 48, which leaves half of the fourth.
  return file.resize(file.size() - (frames - keptFrames) * chunk + chunk / 2);
}

bool WriteAviWithBrokenFrame(const QString& path, int frames, int broken, int w, int h) {
  if (!WriteNumberedAvi(path, frames, w, h)) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return false;
  const QByteArray bytes = file.readAll();
  const qint64 data = qint64{(w * 3 + 3) & ~3} * h;  // rows of whole 4-byte words
  const qint64 room = data + (data & 1);
  const auto le32 = [](qint64 v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    return QByteArray(b, 4);
  };
  // `broken` counts from 1, and each earlier frame takes an 8-byte header plus its rows. For 4x3
  // pictures the rows are 36 bytes, so frame 2 starts 44 bytes after frame 1.
  const qint64 chunk = bytes.indexOf("movi") + 4 + (broken - 1) * (8 + room);
  // The id check refuses a frame number that does not lead to a frame chunk, before anything is
  // overwritten.
  if (room < 28 || bytes.mid(chunk, 4) != "00db") return false;
  const QByteArray replaced =
      QByteArray("00db") + le32(12) + QByteArray(12, '\x7f') + "JUNK" + le32(room - 28);
  return file.seek(chunk) && file.write(replaced) == replaced.size();
}

// Encodes through libavcodec and muxes with libavformat. The first frame fixes the size, and a
// later frame of another size fails the whole call. A failure after the file is opened can leave a
// partial file behind.
bool WriteEncodedAvi(const QString& path, const char* codecName, int frameCount,
                     const std::function<QImage(int)>& frameAt, int fps, int gop) {
  if (frameCount < 1 || fps < 1) return false;
  const QImage firstFrame = frameAt(0);
  const int w = firstFrame.width();
  const int h = firstFrame.height();
  // 4:2:0 chroma covers 2x2 pixels, so both sides must be even.
  if (w <= 0 || h <= 0 || (w | h) & 1) return false;
  const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
  if (!codec) return false;
  const bool mjpeg = std::strcmp(codecName, "mjpeg") == 0;
  // The explicit protocol keeps a path with a colon, such as a drive letter, from being read as a
  // protocol name.
  const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);

  AVFormatContext* oc = nullptr;
  AVCodecContext* c = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  bool ok = false;
  bool headerWritten = false;
  // Runs once; a break at any step leads to the shared cleanup, where the pointers not yet set are
  // still null.
  do {
    if (avformat_alloc_output_context2(&oc, nullptr, "avi", url.constData()) < 0) break;
    AVStream* st = avformat_new_stream(oc, nullptr);
    c = avcodec_alloc_context3(codec);
    if (!st || !c) break;
    c->width = w;
    c->height = h;
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    c->gop_size = std::max(1, gop);
    // Without B-frames, packets leave the encoder in display order.
    c->max_b_frames = 0;
    c->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    // Fixed quantiser 3 instead of a target bit rate; global_quality is counted in lambda units,
    // hence the factor.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 3;
    if (avcodec_open2(c, codec, nullptr) < 0) break;
    // Copied after the encoder is opened, because opening it can fill in extradata the muxer
    // needs.
    if (avcodec_parameters_from_context(st->codecpar, c) < 0) break;
    st->time_base = c->time_base;
    if (avio_open(&oc->pb, url.constData(), AVIO_FLAG_WRITE) < 0) break;
    if (avformat_write_header(oc, nullptr) < 0) break;
    headerWritten = true;

    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet) break;
    frame->format = c->pix_fmt;
    frame->width = w;
    frame->height = h;
    if (av_frame_get_buffer(frame, 0) < 0) break;
    // Format_RGB32 lies in memory as B, G, R, A on little-endian machines.
    sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, c->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws) break;

    // Takes out every packet that is ready and hands it to the muxer. One frame sent may yield
    // none or several.
    auto drain = [&]() -> bool {
      for (;;) {
        const int r = avcodec_receive_packet(c, packet);
        // Either the encoder wants another frame or it has been flushed to its end; both are
        // normal ends of a drain.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // avformat_write_header may have replaced the stream's time base, so the encoder's ticks
        // are converted.
        av_packet_rescale_ts(packet, c->time_base, st->time_base);
        packet->stream_index = st->index;
        // Takes over the packet's reference and leaves it blank, so the same packet can be filled
        // again.
        if (av_interleaved_write_frame(oc, packet) < 0) return false;
      }
    };
    bool failed = false;
    for (int i = 0; i < frameCount && !failed; ++i) {
      const QImage img = (i == 0 ? firstFrame : frameAt(i)).convertToFormat(QImage::Format_RGB32);
      // The encoder may still hold the last frame's buffer; without this call the new picture
      // could overwrite it.
      if (img.size() != QSize(w, h) || av_frame_make_writable(frame) < 0) {
        failed = true;
        break;
      }
      const std::uint8_t* src[4] = {img.constBits(), nullptr, nullptr, nullptr};
      const int srcStride[4] = {static_cast<int>(img.bytesPerLine()), 0, 0, 0};
      sws_scale(sws, src, srcStride, 0, h, frame->data, frame->linesize);
      frame->pts = i;
      failed = avcodec_send_frame(c, frame) < 0 || !drain();
    }
    // A null frame flushes the encoder, and the second drain collects what it held back.
    if (failed || avcodec_send_frame(c, nullptr) < 0 || !drain()) break;
    ok = av_write_trailer(oc) >= 0;
  } while (false);

  if (oc && headerWritten && !ok) av_write_trailer(oc);
  sws_freeContext(sws);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&c);
  if (oc) {
    if (oc->pb) avio_closep(&oc->pb);
    avformat_free_context(oc);
  }
  return ok;
}

namespace {
using namespace Qt::Literals::StringLiterals;
}  // namespace

// Waits up to 60 seconds; a program that does not start, crashes, overruns or returns non-zero
// sets *ok to false. `ok` is written without a check, so it must not be null. -y keeps ffmpeg from
// asking before it overwrites.
QByteArray Ffmpeg(const QStringList& args, bool* ok) {
  QProcess p;
  p.start(u"ffmpeg"_s, QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + args);
  *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!*ok) std::fputs(p.readAllStandardError().constData(), stderr);
  return p.readAllStandardOutput();
}

bool MakeFfmpegMovie(const QString& path, int frames, const QStringList& codecArgs, int rate) {
  bool ok = false;
  // The lavfi source computes each pixel from frame N and position X, Y, so no input file is
  // needed: the top left pixel of frame 1 is (41, 97, 23). The odd factors make that pixel repeat
  // only after 256 frames. The backslashes keep the commas in mod() from splitting the filter
  // chain.
  const QString source = u"color=c=black:size=%1x%2:rate=%3,format=gbrp,geq=r='mod(N*41+X\\,256)':"
                         u"g='mod(N*97+2*Y\\,256)':b='mod(N*23+X+Y\\,256)'"_s.arg(kFfmpegMovieWidth).arg(kFfmpegMovieHeight).arg(rate);
  // The source has no end of its own; -frames:v stops it. codecArgs stand just before the path, so
  // they apply to the output.
  Ffmpeg(QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, source, u"-frames:v"_s, QString::number(frames)} +
             codecArgs + QStringList{path},
         &ok);
  return ok;
}

AviStream AudioStream(int chunks) {
  AviStream s;
  s.kind = AviStream::Kind::kAudio;
  s.rate = 8000;
  s.audioChunks = chunks;
  return s;
}

// Each movie is written once per process into a temporary folder that goes away at exit. Only the
// name is the key: a second call with the same name but another size or frame count gets the first
// movie. The reference stays valid, since a std::map does not move its entries.
const QString& TexturedMovie(const QString& name, int frames, int width, int height) {
  static QTemporaryDir dir;
  static std::map<QString, QString> written;
  auto [it, added] = written.try_emplace(name);
  // The entry is added before the movie is written, so a failed write leaves an empty path that
  // later calls return without another try.
  if (added && dir.isValid()) {
    const QString path = dir.filePath(name);
    const auto frameAt = [width, height](int index) { return TexturedFrame(index, width, height); };
    if (WriteEncodedAvi(path, "mjpeg", frames, frameAt, 25, 1)) it->second = path;
  }
  return it->second;
}

}  // namespace pv::test
