/*
 * Chooses a grey level for every dot so that the blurred dots come as near the blurred source as a
 * local search can bring them. optimisedHalftone sorts the palette into levels, gives each dot a
 * range of one or two of them, sets a start and hands a LevelSearch to SearchLevels, which repeats
 * Search::Pass until nothing changes or maxPasses is reached. Search edits the caller's dots in
 * place and keeps c_ in step with them: Try reads the gain of a change from c_, and Change must
 * follow each dot written or later gains are wrong. At the end the levels are turned back into
 * palette entries.
 */
#include "imaging/kernels/dither_search.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "imaging/picture_memory.h"

namespace pv::kernels {

namespace {

int RadiusOf(float sigma) { return std::max(1, static_cast<int>(std::ceil(4.0f * sigma))); }

// The blur's taps g(-r) .. g(r), summing to 1.
std::vector<float> TapsOf(float sigma, int r) {
  std::vector<float> taps(static_cast<size_t>(2 * r + 1));
  double sum = 0;
  for (int k = -r; k <= r; ++k) {
    const double v = std::exp(-0.5 * k * k / (static_cast<double>(sigma) * sigma));
    taps[static_cast<size_t>(k + r)] = static_cast<float>(v);
    sum += v;
  }
  for (float& t : taps) t = static_cast<float>(t / sum);
  return taps;
}

// table[a * (4r + 1) + d + 2r] = sum over x in 0..n-1 of g(x - a) g(x - a - d): the blur's
// autocorrelation along one side of the frame between the dots at a and a + d (0 where a + d lies
// outside).
std::vector<float> EdgeCorrelation(int n, const std::vector<float>& taps, int r) {
  // Two blurs of radius r overlap only up to 2r dots apart, so each a has 4r + 1 offsets: sigma 1
  // gives r = 4 and 17 of them.
  const int span = 4 * r + 1;
  std::vector<float> table(static_cast<size_t>(n) * static_cast<size_t>(span), 0.0f);
  for (int a = 0; a < n; ++a)
    for (int d = -2 * r; d <= 2 * r; ++d) {
      const int b = a + d;
      if (b < 0 || b >= n) continue;
      // Only dots inside the frame and under both blurs count. With r = 4, a = 0 and d = 0 that
      // leaves x = 0..4 instead of -4..4.
      const int from = std::max({0, a - r, b - r});
      const int to = std::min({n - 1, a + r, b + r});
      double sum = 0;
      for (int x = from; x <= to; ++x)
        sum +=
            static_cast<double>(taps[static_cast<size_t>(x - a + r)]) * taps[static_cast<size_t>(x - b + r)];
      table[static_cast<size_t>(a) * static_cast<size_t>(span) + static_cast<size_t>(d + 2 * r)] =
          static_cast<float>(sum);
    }
  return table;
}

constexpr int kBlock = 8;          // the search skips 8 x 8 blocks where nothing changed nearby
constexpr float kEpsilon = 1e-3f;  // a change must win at least this much (rounding noise)

// Works on a borrowed LevelSearch, which must outlive it. Between calls c_ matches the current
// dots, up to rounding.
class Search {
 public:
  explicit Search(LevelSearch& s)
      : s_(s),
        w_(s.width),
        h_(s.height),
        r_(RadiusOf(s.sigma)),
        span_(4 * r_ + 1),
        cx_(EdgeCorrelation(w_, TapsOf(s.sigma, r_), r_)),
        cy_(EdgeCorrelation(h_, TapsOf(s.sigma, r_), r_)),
        c_(static_cast<size_t>(w_) * static_cast<size_t>(h_)),
        blocksW_((w_ + kBlock - 1) / kBlock),
        blocksH_((h_ + kBlock - 1) / kBlock),
        dirty_(static_cast<size_t>(blocksW_) * static_cast<size_t>(blocksH_), 1),
        dirtyNext_(dirty_.size(), 0) {
    // Needs the finished tables and c_ at full size, and must come before the first Pass, since
    // Try reads c_.
    Correlate();
  }

  // One pass over the dirty blocks; the number of changes made.
  int Pass() {
    // Change marks blocks for the next pass only, so a clean block woken now waits until then. All
    // blocks start dirty, so the first pass tries every dot.
    std::fill(dirtyNext_.begin(), dirtyNext_.end(), uint8_t{0});
    int changes = 0;
    for (int by = 0; by < blocksH_; ++by)
      for (int bx = 0; bx < blocksW_; ++bx) {
        if (dirty_[static_cast<size_t>(by * blocksW_ + bx)] == 0) continue;
        for (int y = by * kBlock; y < std::min(h_, (by + 1) * kBlock); ++y)
          for (int x = bx * kBlock; x < std::min(w_, (bx + 1) * kBlock); ++x) changes += Try(x, y);
      }
    dirty_.swap(dirtyNext_);
    return changes;
  }

 private:
  size_t At(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x);
  }
  // d must lie in -2r..2r; an offset beyond that would read the entries of another dot.
  float Cx(int x, int d) const { return cx_[static_cast<size_t>(x * span_ + d + 2 * r_)]; }
  float Cy(int y, int d) const { return cy_[static_cast<size_t>(y * span_ + d + 2 * r_)]; }
  // The error that a unit change of this dot makes by itself. It is smaller near a side, where
  // part of the blur falls outside the frame.
  float Self(int x, int y) const { return Cx(x, 0) * Cy(y, 0); }
  float Level(size_t p) const { return s_.levels[s_.dots[p]]; }
  bool Marked(size_t p) const { return !s_.marked.empty() && s_.marked[p] != 0; }
  bool Takes(size_t p, uint8_t level) const { return level >= s_.low[p] && level <= s_.high[p]; }

  // c = the blurred error correlated with the blur, over the frame: c(q) = sum over q' of
  // C(q, q') e(q'), with e the dots' grey less the target.
  void Correlate() {
    // The correlation is a product of a row part and a column part, so summing along rows and then
    // down columns gives the full sum with about 2(4r + 1) products per dot instead of (4r + 1)
    // squared.
    std::vector<float> e(c_.size()), rows(c_.size(), 0.0f);
    for (size_t p = 0; p < e.size(); ++p) e[p] = Level(p) - s_.target[p];
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        float sum = 0;
        for (int d = std::max(-2 * r_, -x); d <= std::min(2 * r_, w_ - 1 - x); ++d)
          sum += Cx(x, d) * e[At(x + d, y)];
        rows[At(x, y)] = sum;
      }
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        float sum = 0;
        for (int d = std::max(-2 * r_, -y); d <= std::min(2 * r_, h_ - 1 - y); ++d)
          sum += Cy(y, d) * rows[At(x, y + d)];
        c_[At(x, y)] = sum;
      }
  }

  // The dot at (x, y) changed by `delta` grey.
  void Change(int x, int y, float delta) {
    // The correlation reaches 2r dots each way, so only this window of c_ moves. Adding delta * Cx
    // * Cy to each entry there saves a new Correlate.
    const int x0 = std::max(0, x - 2 * r_), x1 = std::min(w_ - 1, x + 2 * r_);
    const int y0 = std::max(0, y - 2 * r_), y1 = std::min(h_ - 1, y + 2 * r_);
    const float* across = &cx_[static_cast<size_t>(x * span_ + x0 - x + 2 * r_)];
    for (int yy = y0; yy <= y1; ++yy) {
      const float k = delta * Cy(y, yy - y);
      float* row = &c_[At(x0, yy)];
      for (int i = 0; i <= x1 - x0; ++i) row[i] += k * across[i];
    }
    // One dot more than the window, because Try also reads c_ at the eight neighbours. With r = 4,
    // a change at x = 20 reaches 11..29 and wakes block columns 1 to 3.
    const int reach = 2 * r_ + 1;
    const int bx0 = std::max(0, x - reach) / kBlock, bx1 = std::min(w_ - 1, x + reach) / kBlock;
    const int by0 = std::max(0, y - reach) / kBlock, by1 = std::min(h_ - 1, y + reach) / kBlock;
    for (int by = by0; by <= by1; ++by)
      for (int bx = bx0; bx <= bx1; ++bx) dirtyNext_[static_cast<size_t>(by * blocksW_ + bx)] = 1;
  }

  // Makes the best change at (x, y) that wins enough; 1 when one was made.
  int Try(int x, int y) {
    const size_t p = At(x, y);
    const uint8_t cur = s_.dots[p];
    const float v = s_.levels[cur];
    const float cp = c_[p];
    const float ap = Self(x, y);
    const float ownNeed = Marked(p) ? s_.markedThreshold : kEpsilon;
    float best = 0;
    int bestLevel = -1;
    int bestDx = 0, bestDy = 0;
    for (uint8_t l = s_.low[p]; l <= s_.high[p]; ++l) {
      if (l == cur) continue;
      const float delta = s_.levels[l] - v;
      // The squared error grows by 2 * delta * cp + delta * delta * ap, factored here, so a
      // negative gain is an improvement. With delta = -255 and ap = 0.5, cp = 100 gives -18487.5
      // and wins, while cp = 50 gives 7012.5 and is refused.
      const float gain = delta * (2 * cp + delta * ap);
      if (gain < -ownNeed && gain < best) {
        best = gain;
        bestLevel = l;
        bestDx = bestDy = 0;
      }
    }
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || x + dx < 0 || x + dx >= w_ || y + dy < 0 || y + dy >= h_) continue;
        const size_t n = At(x + dx, y + dy);
        const uint8_t other = s_.dots[n];
        // Equal levels would swap nothing, and each dot must accept the other's level or a range
        // would be broken.
        if (other == cur || !Takes(p, other) || !Takes(n, cur)) continue;
        const float delta = s_.levels[other] - v;
        const float cross = Cx(x, dx) * Cy(y, dy);
        // Both changes at once, delta here and -delta at the neighbour. Their blurs overlap with
        // opposite signs, so the cross term is taken off twice.
        const float gain = 2 * delta * (cp - c_[n]) + delta * delta * (ap + Self(x + dx, y + dy) - 2 * cross);
        // A swap moves two dots, so the stricter of their two thresholds applies.
        const float need = std::max(ownNeed, Marked(n) ? s_.markedThreshold : kEpsilon);
        if (gain < -need && gain < best) {
          best = gain;
          bestLevel = other;
          bestDx = dx;
          bestDy = dy;
        }
      }
    if (bestLevel < 0) return 0;
    const float delta = s_.levels[static_cast<size_t>(bestLevel)] - v;
    s_.dots[p] = static_cast<uint8_t>(bestLevel);
    Change(x, y, delta);
    // cur still holds the level this dot had before the write above. The neighbour takes it, and a
    // second Change with -delta brings c_ up to date for the swap.
    if (bestDx != 0 || bestDy != 0) {
      s_.dots[At(x + bestDx, y + bestDy)] = cur;
      Change(x + bestDx, y + bestDy, -delta);
    }
    return 1;
  }

  LevelSearch& s_;
  // Members are initialised in the order declared here, which matters: span_ needs r_, the tables
  // need w_, h_ and r_, and dirtyNext_ needs the size of dirty_.
  const int w_, h_, r_, span_;
  const std::vector<float> cx_, cy_;
  std::vector<float> c_;
  const int blocksW_, blocksH_;
  std::vector<uint8_t> dirty_, dirtyNext_;
};

// Serpentine Floyd-Steinberg diffusion where each dot takes the level of its range nearest its
// corrected grey.
void DiffuseWithinRanges(LevelSearch& s) {
  const int w = s.width;
  // The spare cell at each end takes the error pushed past the sides, so the writes below need no
  // edge test; that error is dropped.
  std::vector<float> cur(static_cast<size_t>(w) + 2, 0.0f), next(cur.size(), 0.0f);
  for (int y = 0; y < s.height; ++y) {
    const bool back = (y & 1) != 0;
    for (int i = 0; i < w; ++i) {
      const int x = back ? w - 1 - i : i;
      const int dir = back ? -1 : 1;
      const size_t p = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      const float u = s.target[p] + cur[static_cast<size_t>(x + 1)];
      uint8_t level = s.low[p];
      for (uint8_t l = s.low[p]; l <= s.high[p]; ++l)
        if (std::abs(s.levels[l] - u) < std::abs(s.levels[level] - u)) level = l;
      s.dots[p] = level;
      // The whole error is shared out: grey 100 shown as 0 sends 43.75 ahead and 18.75, 31.25 and
      // 6.25 to the next row, 100 in all.
      const float e = u - s.levels[level];
      cur[static_cast<size_t>(x + 1 + dir)] += e * 7 / 16;
      next[static_cast<size_t>(x + 1 - dir)] += e * 3 / 16;
      next[static_cast<size_t>(x + 1)] += e * 5 / 16;
      next[static_cast<size_t>(x + 1 + dir)] += e * 1 / 16;
    }
    cur.swap(next);
    std::fill(next.begin(), next.end(), 0.0f);
  }
}

// How much a kept dot's change must win, as a share of the energy of one dot moved by the
// smallest level step in the middle of the frame.
constexpr float kKeptShare = 0.5f;

}  // namespace

int SearchLevels(LevelSearch& search) {
  // An empty frame returns before any table is built. Otherwise target, low, high and dots need
  // width x height entries, and the dots must start inside their ranges.
  if (search.width <= 0 || search.height <= 0) return 0;
  Search run(search);
  int passes = 0;
  // The count includes a last pass that found nothing to change. A limit of 0 leaves the dots as
  // they started.
  while (passes < search.maxPasses) {
    ++passes;
    if (run.Pass() == 0) break;
  }
  return passes;
}

QImage optimisedHalftone(const QImage& grey, const QList<QRgb>& palette, float sigma,
                         const SearchStart& start) {
  if (grey.isNull() || grey.format() != QImage::Format_Grayscale8 || palette.isEmpty() ||
      palette.size() > 256)
    return {};
  // The distinct greys of the palette, ascending, each shown by its first entry.
  std::vector<std::pair<int, int>> greys;  // grey, entry
  for (qsizetype i = 0; i < palette.size(); ++i) {
    // Only red is read, so the entries must be greys for the levels to be right.
    const int g = qRed(palette[i]);
    if (std::none_of(greys.begin(), greys.end(), [g](const auto& e) { return e.first == g; }))
      greys.emplace_back(g, static_cast<int>(i));
  }
  std::sort(greys.begin(), greys.end());
  // Leads from a previous picture's entries back to levels. Palette greys 255, 0, 128, 0 give the
  // levels 0, 128, 255 and the map 2, 0, 1, 0.
  std::array<uint8_t, 256> levelOfEntry{};
  for (qsizetype i = 0; i < palette.size(); ++i)
    for (size_t l = 0; l < greys.size(); ++l)
      if (greys[l].first == qRed(palette[i])) levelOfEntry[static_cast<size_t>(i)] = static_cast<uint8_t>(l);

  QImage out = NewPicture(grey.width(), grey.height(), QImage::Format_Indexed8);
  if (out.isNull()) return out;
  QList<QRgb> table;
  for (QRgb c : palette) table.push_back(c | 0xFF000000u);
  out.setColorTable(table);

  LevelSearch s;
  s.width = grey.width();
  s.height = grey.height();
  s.sigma = sigma;
  const size_t dots = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
  s.target.resize(dots);
  s.low.resize(dots);
  s.high.resize(dots);
  s.dots.resize(dots);
  for (const auto& g : greys) s.levels.push_back(static_cast<float>(g.first));
  // The pair of levels around each grey; a grey on a level, or beyond the outer ones, has one.
  std::array<uint8_t, 256> low{}, high{};
  // With levels 0, 128 and 255, grey 100 gets levels 0 and 1, grey 128 only level 1, and grey 200
  // levels 1 and 2.
  for (int v = 0; v < 256; ++v) {
    size_t l = 0;
    while (l + 1 < greys.size() && greys[l + 1].first <= v) ++l;
    low[static_cast<size_t>(v)] = static_cast<uint8_t>(l);
    high[static_cast<size_t>(v)] =
        static_cast<uint8_t>(greys[l].first < v && l + 1 < greys.size() ? l + 1 : l);
  }
  for (int y = 0; y < s.height; ++y) {
    const uchar* in = grey.constScanLine(y);
    for (int x = 0; x < s.width; ++x) {
      const size_t p = static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x);
      s.target[p] = in[x];
      s.low[p] = low[in[x]];
      s.high[p] = high[in[x]];
    }
  }
  DiffuseWithinRanges(s);

  // Size and format are checked before rows are read as entry numbers. The palette is not compared
  // here, so the caller must pass dots made on the same one.
  const bool keeping = start.previous != nullptr && start.kept != nullptr && start.kept->size() == dots &&
                       start.previous->size() == grey.size() &&
                       start.previous->format() == QImage::Format_Indexed8;
  if (keeping) {
    s.marked = *start.kept;
    float step = 255;
    for (size_t l = 1; l < s.levels.size(); ++l) step = std::min(step, s.levels[l] - s.levels[l - 1]);
    const int r = RadiusOf(sigma);
    const std::vector<float> taps = TapsOf(sigma, r);
    // Equals Self of a dot at least r from every side. For black and white at sigma 1 it is about
    // 0.08, which makes the threshold about 2590.
    float self = 0;
    for (float a : taps)
      for (float b : taps) self += a * a * b * b;
    s.markedThreshold = kKeptShare * step * step * self;
    for (int y = 0; y < s.height; ++y) {
      const uchar* before = start.previous->constScanLine(y);
      for (int x = 0; x < s.width; ++x) {
        const size_t p = static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x);
        // The search needs starts inside the range: a previous level 2 where the pair is now 0 and
        // 1 becomes 1. This replaces the diffused start for every dot, kept or not.
        s.dots[p] = std::clamp(levelOfEntry[before[x]], s.low[p], s.high[p]);
      }
    }
  }
  SearchLevels(s);

  for (int y = 0; y < s.height; ++y) {
    uchar* row = out.scanLine(y);
    for (int x = 0; x < s.width; ++x)
      row[x] = static_cast<uchar>(
          greys[s.dots[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)]]
              .second);
  }
  return out;
}

}  // namespace pv::kernels
