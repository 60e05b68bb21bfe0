/*
 * Brings a display geometry into its limits in place, first the two panel sides and then the two
 * view extents, and gathers one message for each changed value, so an empty list means that
 * nothing was changed.
 */
#include "panel/panel_geometry.h"

namespace pv {

namespace {

void LimitSide(const char* name, int32_t& value, QStringList& changes) {
  const int32_t limited = std::clamp(value, int32_t{1}, kMaxPanelSide);
  if (limited == value) return;
  changes.append(QStringLiteral("panel %1 %2 is outside 1 to %3; %4 is used")
                     .arg(QLatin1String(name))
                     .arg(value)
                     .arg(kMaxPanelSide)
                     .arg(limited));
  value = limited;
}

void LimitExtent(const char* nearName, const char* farName, int32_t nearEdge, int32_t& farEdge,
                 QStringList& changes) {
  // Both edges count, so 45..247 gives 203.
  const int64_t extent = int64_t{farEdge} - nearEdge + 1;
  if (extent >= 0 && extent <= kMaxViewSide) return;
  const int32_t oldFar = farEdge;
  if (extent < 0) {
    // For 10..3 the extent is -6 and the far edge becomes 9; the resulting extent of 0 passes the
    // check above if the limits are applied again.
    farEdge = nearEdge - 1;  // nearEdge > farEdge >= the lowest value, so this cannot overflow
  } else {
    // For 0..4999 the far edge becomes 2047, which leaves exactly 2048.
    farEdge = nearEdge + (kMaxViewSide - 1);  // below the old far edge, so within 32 bits
  }
  changes.append(
      QStringLiteral("view %1..%2 = %3..%4 is %5; %6..%7 is used")
          .arg(QLatin1String(nearName), QLatin1String(farName))
          .arg(nearEdge)
          .arg(oldFar)
          .arg(extent < 0 ? QStringLiteral("reversed") : QStringLiteral("larger than %1").arg(kMaxViewSide))
          .arg(nearEdge)
          .arg(farEdge));
}

}  // namespace

QStringList LimitPanelGeometry(PanelGeometry& g) {
  QStringList changes;
  LimitSide("Width", g.width, changes);
  LimitSide("Height", g.height, changes);
  LimitExtent("ViewLeft", "ViewRight", g.viewLeft, g.viewRight, changes);
  LimitExtent("ViewTop", "ViewBottom", g.viewTop, g.viewBottom, changes);
  return changes;
}

}  // namespace pv
