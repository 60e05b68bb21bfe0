/*
 * Keeps a registry of large picture buffers by address, so that a finished picture's memory can
 * pass to the next one without being freed. The constructor matches offered pictures to their
 * blocks and makes itself the thread's active offer. MakeReusablePicture then takes a fitting
 * spare or allocates, and ReleaseBlock, run by Qt when a picture's last reference goes, frees the
 * buffer or leaves it to its next owner.
 */
#include "imaging/picture_reuse.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace pv {

namespace {

struct Block {
  uchar* at = nullptr;
  // Stays the allocated size when a smaller picture takes the buffer, so a 4 MiB block reused for
  // 3 MiB can still serve 4 MiB later.
  std::size_t bytes = 0;
  bool handedOn = false;  // the picture released next gives its buffer to another one
};

// The buffers of the living reusable pictures. Never destroyed: pictures may outlive the
// program's static objects.
struct Blocks {
  std::mutex mutex;
  std::unordered_map<const uchar*, Block*> live;
};

Blocks& TheBlocks() {
  static auto* blocks = new Blocks;
  return *blocks;
}

void ReleaseBlock(void* info) {
  auto* block = static_cast<Block*>(info);
  Blocks& blocks = TheBlocks();
  {
    const std::lock_guard lock(blocks.mutex);
    // The flag covers one release only: the registry entry stays, and the next owner's release
    // frees the buffer.
    if (std::exchange(block->handedOn, false)) return;
    blocks.live.erase(block->at);
  }
  std::free(block->at);
  delete block;
}

thread_local PictureReuse* activeReuse = nullptr;

}  // namespace

struct PictureReuse::Spare {
  QImage picture;
  Block* block = nullptr;
};

QImage MakeReusablePicture(int width, int height, qsizetype bytesPerLine, QImage::Format format,
                           std::size_t bytes) {
  Block* block = nullptr;
  if (PictureReuse* reuse = activeReuse) {
    // The spare with the fewest bytes that holds `bytes` and that nothing else shares.
    auto& spares = reuse->spares_;
    auto best = spares.end();
    for (auto s = spares.begin(); s != spares.end(); ++s) {
      if (s->block->bytes < bytes || !s->picture.isDetached()) continue;
      // For 3 MiB with spares of 8 and 4 MiB, the 4 MiB one is taken.
      if (best == spares.end() || s->block->bytes < best->block->bytes) best = s;
    }
    if (best != spares.end()) {
      block = best->block;
      {
        const std::lock_guard lock(TheBlocks().mutex);
        block->handedOn = true;
      }
      // Must run after the lock is dropped: destroying the picture calls ReleaseBlock, which takes
      // the same mutex.
      spares.erase(best);  // its picture goes, its buffer stays
    }
  }
  if (block == nullptr) {
    auto* at = static_cast<uchar*>(std::malloc(bytes));
    if (at == nullptr) return {};
    block = new (std::nothrow) Block{at, bytes};
    if (block == nullptr) {
      std::free(at);
      return {};
    }
    const std::lock_guard lock(TheBlocks().mutex);
    TheBlocks().live.emplace(at, block);
  }
  QImage picture(block->at, width, height, bytesPerLine, format, ReleaseBlock, block);
  if (picture.isNull()) ReleaseBlock(block);
  return picture;
}

PictureReuse::PictureReuse(std::vector<QImage> spares) : outer_(activeReuse) {
  {
    Blocks& blocks = TheBlocks();
    const std::lock_guard lock(blocks.mutex);
    for (QImage& picture : spares) {
      const auto known = picture.isNull() ? blocks.live.end() : blocks.live.find(picture.constBits());
      if (known == blocks.live.end()) {
        held_.push_back(std::move(picture));
      } else {
        spares_.push_back(Spare{std::move(picture), known->second});
      }
    }
  }
  offered_ = static_cast<int>(spares_.size());
  activeReuse = this;
}

// Nested offers must end in reverse order on their own thread, or activeReuse would point to a
// dead one.
PictureReuse::~PictureReuse() { activeReuse = outer_; }

int PictureReuse::taken() const { return offered_ - static_cast<int>(spares_.size()); }

}  // namespace pv
