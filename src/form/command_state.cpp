/*
 * Turns window events into enabled or disabled command buttons in two steps. update() rewrites
 * only the bits its event owns, so masks_ keeps the other events' reasons; apply() then pushes the
 * result to the targets. Until an update has set appliesGroups_, apply() does nothing.
 */
#include "form/command_state.h"

namespace pv {

void CommandStateController::set(std::uint8_t bit, bool on, std::initializer_list<int> groups) {
  for (int g : groups) {
    std::uint8_t& m = masks_[static_cast<std::size_t>(g)];
    // A mask of 3 that loses bit value 2 becomes 1, so the group stays disabled.
    m = on ? static_cast<std::uint8_t>(m | bit) : static_cast<std::uint8_t>(m & ~bit);
  }
}

void CommandStateController::update(int event, const CommandInputs& in) {
  appliesGroups_ = true;
  switch (event) {
    case evInputFrames: {
      const std::uint8_t bit = evInputFrames;
      // One frame blocks only group 4, so that branch must also clear what an empty store set.
      const int n = in.totalInputFrames;
      if (n <= 0) {
        set(bit, true, {1, 4, 5, 6, 7});
      } else if (n == 1) {
        set(bit, false, {1, 5, 6, 7});
        set(bit, true, {4});
      } else {
        set(bit, false, {1, 4, 5, 6, 7});
      }
      break;
    }
    case evInputPlayback:
      set(evInputPlayback, in.inputPlayDown, {0, 1, 5, 6, 7, 11});
      break;
    case evFramesToMake:
      set(evFramesToMake, in.framesToMake == 1, {6});
      break;
    case evOutputFrames:
      set(evOutputFrames, !in.monoListPresent, {3, 8, 9, 10});
      set(evOutputFrames, in.undoCount == 0, {11});
      set(evOutputFrames, in.monoListCount > 89, {2});
      break;
    case evOutputPlayback:
      set(evOutputPlayback, in.outputPlayDown, {2, 3, 5, 6, 7, 8, 10, 11});
      break;
    case evPage:
      set(evPage, in.activePage != 0, {0, 1});
      break;
    case evEffectChoice:
      effectBarVisible_ = in.effectIndex >= 1 && in.effectIndex <= 3;
      appliesGroups_ = false;
      break;
    default:
      break;
  }
}

void CommandStateController::apply(CommandTargets& targets) const {
  if (!appliesGroups_) return;
  for (int g = 0; g < kGroups; ++g) {
    const bool enabled = groupEnabled(g);
    // Every event that masks group 5 also masks group 6, which then disables the end button. With
    // only evFramesToMake set, group 5 enables that button and group 6 takes it back, so 5 must
    // come first.
    if (g == 5) {
      if (enabled) {
        targets.setCutStartEnabled(true);
        targets.setCutEndEnabled(true);
      } else {
        targets.setCutStartEnabled(false);
      }
    } else if (g == 6) {
      if (!enabled) {
        if (targets.cutEndDown()) targets.releaseCutEnd();
        targets.setCutEndEnabled(false);
      }
    } else {
      targets.setGroupEnabled(g, enabled);
    }
  }
}

}  // namespace pv
