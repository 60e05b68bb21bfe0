#pragma once
// The eye-filtered error of a halftone against its continuous grey, measured apart from the
// halftone's own code: both blurred by one normalised Gaussian of `sigma` dots (taps out to 4
// sigma), no difference outside the frame, the blurred difference's energy over the frame's dots.
#include <QImage>

namespace pv::test {

// Mean squared blurred difference per dot between `dots` (an Indexed8 picture of greys) and
// `target` (Grayscale8 of the same size).
double EyeFilteredMse(const QImage& dots, const QImage& target, double sigma);

// 10 log10(255^2 / EyeFilteredMse).
double EyeFilteredPsnr(const QImage& dots, const QImage& target, double sigma);

// The dots whose grey is neither of the two of `greys` (ascending) around their target grey.
int DotsOffTheirPair(const QImage& dots, const QImage& target, const QList<QRgb>& greys);

}  // namespace pv::test
