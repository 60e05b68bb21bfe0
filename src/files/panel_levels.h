#pragma once
// The frames that a save hands to the panel file writer.
namespace pv {

class TLEAD;

// Fills `out` with copies of the first `count` frames of `mono` whose palette entries are the grey
// ramp of their depth (entry i = i * 255 / (2^bits - 1)), so that the writer takes each dot's
// palette index as its level: the file never depends on the colour the frames are shown in.
// Frames without a palette are copied as they are. `mono`'s current item is left alone.
void PanelLevelFrames(const TLEAD& mono, int count, TLEAD& out);

}  // namespace pv
