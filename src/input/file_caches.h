#pragma once
// What the loader keeps of the files it read last, so that the next use of a file goes on from
// there instead of reading it again: the decoder of the last movie, the last still picture decoded,
// and the indexes of the last few movies. Each is keyed by the file's path, size and modification
// time (a still also by its bytes) and thread-safe; what is taken out is used by one thread.
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <memory>

namespace pv {

class MovieDecoder;
struct StreamIndex;

// The decoder kept by KeepDecoder when it is of the file as it is now, with `threads` threads; it
// is taken out of the cache. Null otherwise.
std::unique_ptr<MovieDecoder> TakeKeptDecoder(const QFileInfo& info, int threads);
// Keeps the decoder for the next use, in place of the one kept before (the last one only).
void KeepDecoder(const QFileInfo& info, int threads, std::unique_ptr<MovieDecoder> decoder);

// The picture kept by KeepStill for the path when it was decoded from the same bytes; null
// otherwise. It stays kept.
QImage TakeKeptStill(const QString& path, const QByteArray& data);
void KeepStill(const QString& path, const QByteArray& data, const QImage& picture);

// The index of the file's stream when one was cached for the file as it is now; null otherwise.
std::shared_ptr<const StreamIndex> CachedIndexOf(const QFileInfo& info, int stream);
void CacheIndex(const QFileInfo& info, int stream, std::shared_ptr<const StreamIndex> index);

}  // namespace pv
