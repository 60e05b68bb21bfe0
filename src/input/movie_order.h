#pragma once
// The order in which a stream's pictures are shown where its timestamps do not tell it (elementary
// streams, timestamps that are the decoding ones): told from the pictures' own headers.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
struct AVFormatContext;
}

namespace pv {

// The decode-order numbers of the stream's `packets` packets in the order their pictures are shown,
// read again from the start of `fileName` opened as `model`; keys: the decode-order numbers of the
// key packets. A codec whose pictures are never reordered is shown in decode order without reading
// the file. Empty when the order cannot be told (a codec whose headers are not read here, or the
// packets read again are not the index's).
std::vector<std::int32_t> ShownOrder(const QString& fileName, const AVFormatContext* model, int stream,
                                     std::size_t packets, const std::vector<std::size_t>& keys);

}  // namespace pv
