#pragma once
// The command state controller: which command buttons of the main window are enabled. The buttons
// form 12 groups; each group has a mask whose set bits are the reasons that currently disable it, and
// each event owns one bit. A group is enabled exactly when its mask is 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace pv {

enum CommandEvent : int {
  evInputFrames = 1,
  evInputPlayback = 2,
  evFramesToMake = 4,
  evOutputFrames = 8,
  evOutputPlayback = 16,
  evPage = 64,
  evEffectChoice = 255,  // owns no bit; decides only the visibility of the effect strength bar
};

// What the controller reads from the window when an event arrives.
struct CommandInputs {
  int totalInputFrames = 0;      // of the input frame store
  bool inputPlayDown = false;    // abbInFramePlay is down
  bool outputPlayDown = false;   // abbOutPrePlay is down
  int framesToMake = 30;         // position of udGetFrm
  bool monoListPresent = false;  // BitmapList of LeadMNF is not 0
  int monoListCount = 0;         // BitmapListCount of LeadMNF
  int undoCount = 0;             // entries of the undo history
  int activePage = 0;            // of PageControl1
  int effectIndex = -1;          // item index of cbEffect; -1 = no selection
};

// The controls the controller acts on, by group. The main window implements it; tests fake it.
class CommandTargets {
 public:
  virtual ~CommandTargets() = default;
  // Every group except 5 and 6.
  virtual void setGroupEnabled(int group, bool enabled) = 0;
  virtual void setCutStartEnabled(bool enabled) = 0;  // abbCutS
  virtual void setCutEndEnabled(bool enabled) = 0;    // abbCutE
  virtual bool cutEndDown() const = 0;                // abbCutE is down: the end cut is being edited
  // Releases abbCutE and runs its click handler, which ends the editing of the end cut.
  virtual void releaseCutEnd() = 0;
};

class CommandStateController {
 public:
  static constexpr int kGroups = 12;

  // Step 1: records the event's reasons in the masks. evEffectChoice changes no mask, decides the
  // visibility of tbEffect and marks that step 2 must not run; any other event (known or not) asks
  // for step 2.
  void update(int event, const CommandInputs& inputs);

  // Step 2 for the last event, unless it was evEffectChoice: each group from 0 to 11 enabled when
  // its mask is 0 and disabled otherwise, with two exceptions: group 5 enables abbCutS and abbCutE
  // together but disables only abbCutS; group 6 enables nothing and, before it disables abbCutE while
  // that button is down, releases it through releaseCutEnd().
  void apply(CommandTargets& targets) const;

  bool appliesGroups() const { return appliesGroups_; }
  std::uint8_t mask(int group) const { return masks_[static_cast<std::size_t>(group)]; }
  bool groupEnabled(int group) const { return mask(group) == 0; }
  bool effectBarVisible() const { return effectBarVisible_; }
  void clearMasks() { masks_.fill(0); }

 private:
  void set(std::uint8_t bit, bool on, std::initializer_list<int> groups);

  std::array<std::uint8_t, kGroups> masks_{};
  bool appliesGroups_ = false;
  bool effectBarVisible_ = false;
};

}  // namespace pv
