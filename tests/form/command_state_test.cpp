/*
 * Feeds events and input values to a CommandStateController and compares the controls it leaves
 * enabled with expected groups. Send runs update and then apply, and apply writes to FakeTargets,
 * whose name map and call log the tests read back. Changed inputs have to be reported with a
 * matching event, so a test sets the fields of in first and then sends it. StartUp comes before
 * that, since it resets the masks and reports the initial inputs.
 */
#include "form/command_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pv {
namespace {

// The position of a row is the group number used by setGroupEnabled, mask and Groups, from 0 to
// 11. A row inserted or moved shifts the numbers in the expectations below.
const std::vector<std::vector<std::string>> kGroups = {
    {"abbInPic"},
    {"abbDelPic", "abbInClr"},
    {"abbFLoad"},
    {"abbFSave", "abbExport"},
    {"abbInFrameStop", "abbInFramePlay", "abbInFramePause", "abbInFrameTop", "abbInFrameBack",
     "abbInFrameNext", "abbInFrameEnd"},
    {"abbCutS"},
    {"abbCutE"},
    {"abbExecute"},
    {"abbDesideEfA", "abbInsFont", "abbInsFontA"},
    {"abbOutPreStop", "abbOutPrePlay", "abbOutPrePause", "abbOutPreBack", "abbOutPreNext"},
    {"abbOutPreDel", "abbOutPreClr"},
    {"abbUndo", "abbUndo2"},
};

// The governed controls, all enabled as the form description leaves them.
class FakeTargets : public CommandTargets {
 public:
  // Enters every name, so a control that is never written still shows up as enabled. Lookups by
  // operator[] add an unknown name as false, so tests must spell names as in kGroups.
  FakeTargets() {
    for (const auto& group : kGroups) {
      for (const auto& name : group) enabled[name] = true;
    }
  }
  void setGroupEnabled(int group, bool on) override {
    for (const auto& name : kGroups[static_cast<size_t>(group)]) enabled[name] = on;
    log.push_back("group");
  }
  void setCutStartEnabled(bool on) override { enabled["abbCutS"] = on; }
  void setCutEndEnabled(bool on) override {
    enabled["abbCutE"] = on;
    log.push_back(on ? "enable abbCutE" : "disable abbCutE");
  }
  bool cutEndDown() const override { return endDown; }
  // Clears endDown as well as logging, so cutEndDown answers false afterwards and a test can check
  // both the state and the order.
  void releaseCutEnd() override {
    endDown = false;
    log.push_back("release abbCutE");
  }

  std::set<std::string> Enabled() const {
    std::set<std::string> out;
    for (const auto& [name, on] : enabled) {
      if (on) out.insert(name);
    }
    return out;
  }

  std::map<std::string, bool> enabled;
  bool endDown = false;
  std::vector<std::string> log;
};

std::set<std::string> Groups(std::initializer_list<int> groups,
                             std::initializer_list<const char*> extra = {}) {
  std::set<std::string> out;
  for (int g : groups) {
    for (const auto& name : kGroups[static_cast<size_t>(g)]) out.insert(name);
  }
  for (const char* name : extra) out.insert(name);
  return out;
}

class CommandStateTest : public ::testing::Test {
 protected:
  void Send(int event) {
    controller.update(event, in);
    controller.apply(targets);
  }
  void StartUp() {
    controller.clearMasks();
    // Reports the inputs as they stand, so fields such as effectIndex must be set before StartUp
    // to count here. evPage is not among these events.
    for (int e :
         {evInputFrames, evInputPlayback, evFramesToMake, evOutputFrames, evOutputPlayback, evEffectChoice}) {
      Send(e);
    }
  }
  // One still picture imported, with an output list of `frames` frames and one undo step.
  void WithInputAndOutput(int frames) {
    StartUp();
    in.totalInputFrames = 1;
    Send(evInputFrames);
    in.monoListPresent = true;
    in.monoListCount = frames;
    // Reported by the evOutputFrames below; the undo count has no event of its own in these tests.
    in.undoCount = 1;
    Send(evOutputFrames);
  }

  CommandStateController controller;
  CommandInputs in;
  FakeTargets targets;
};

TEST_F(CommandStateTest, AtStartOnlyImportAndLoadAreEnabled) {
  in.effectIndex = 0;
  StartUp();
  EXPECT_EQ(targets.Enabled(), Groups({0, 2}));
  EXPECT_FALSE(controller.effectBarVisible());
}

TEST_F(CommandStateTest, OneStillPictureEnablesTheInputCommandsButNotTheTransport) {
  StartUp();
  in.totalInputFrames = 1;
  Send(evInputFrames);
  EXPECT_EQ(targets.Enabled(), Groups({0, 1, 2, 5, 6, 7}));

  in.totalInputFrames = 2;
  Send(evInputFrames);
  EXPECT_EQ(targets.Enabled(), Groups({0, 1, 2, 4, 5, 6, 7}));

  in.totalInputFrames = 0;
  Send(evInputFrames);
  EXPECT_EQ(targets.Enabled(), Groups({0, 2}));
}

TEST_F(CommandStateTest, OneFrameToMakeReleasesAPressedEndCutButtonBeforeDisablingIt) {
  StartUp();
  in.totalInputFrames = 1;
  Send(evInputFrames);
  targets.endDown = true;
  targets.log.clear();

  in.framesToMake = 1;
  Send(evFramesToMake);
  EXPECT_EQ(targets.Enabled(), Groups({0, 1, 2, 5, 7}));
  // Starts at the release entry. If there is none, the vector is empty and the ASSERT stops the
  // test before cut[1] is read. The disabling must be the very next logged call, with no group
  // call between.
  const std::vector<std::string> cut(std::find(targets.log.begin(), targets.log.end(), "release abbCutE"),
                                     targets.log.end());
  ASSERT_GE(cut.size(), 2u);
  EXPECT_EQ(cut[1], "disable abbCutE");
  EXPECT_FALSE(targets.endDown);

  in.framesToMake = 2;
  Send(evFramesToMake);
  EXPECT_EQ(targets.Enabled(), Groups({0, 1, 2, 5, 6, 7}));
}

TEST_F(CommandStateTest, OutputPlaybackLeavesOnlyTheOutputTransport) {
  WithInputAndOutput(10);
  EXPECT_EQ(targets.Enabled(), Groups({0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));
  in.outputPlayDown = true;
  Send(evOutputPlayback);
  // Groups 0 and 1 stay enabled beside the transport, group 9.
  EXPECT_EQ(targets.Enabled(), Groups({0, 1, 9}));
  in.outputPlayDown = false;
  Send(evOutputPlayback);
  EXPECT_EQ(targets.Enabled(), Groups({0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(CommandStateTest, InputPlaybackDisablesImportCutsCreationAndUndo) {
  WithInputAndOutput(10);
  in.inputPlayDown = true;
  Send(evInputPlayback);
  // Group 4 was off already, since one frame does not enable it; the playback takes away 0, 1, 5,
  // 6, 7 and 11.
  EXPECT_EQ(targets.Enabled(), Groups({2, 3, 8, 9, 10}));
}

TEST_F(CommandStateTest, NinetyOutputFramesDisableLoading) {
  WithInputAndOutput(90);
  EXPECT_FALSE(targets.enabled["abbFLoad"]);
  in.monoListCount = 89;
  Send(evOutputFrames);
  EXPECT_TRUE(targets.enabled["abbFLoad"]);
}

TEST_F(CommandStateTest, AnEmptyUndoHistoryDisablesBothUndoButtons) {
  WithInputAndOutput(10);
  in.undoCount = 0;
  Send(evOutputFrames);
  EXPECT_FALSE(targets.enabled["abbUndo"]);
  EXPECT_FALSE(targets.enabled["abbUndo2"]);
}

TEST_F(CommandStateTest, OtherPagesDisableTheInputFileCommands) {
  StartUp();
  in.totalInputFrames = 1;
  Send(evInputFrames);
  in.activePage = 1;
  Send(evPage);
  EXPECT_EQ(targets.Enabled(), Groups({2, 5, 6, 7}));
  in.activePage = 0;
  Send(evPage);
  EXPECT_EQ(targets.Enabled(), Groups({0, 1, 2, 5, 6, 7}));

  // Back on the first page while input playback runs: the playback keeps them disabled.
  in.activePage = 2;
  Send(evPage);
  in.inputPlayDown = true;
  Send(evInputPlayback);
  in.activePage = 0;
  Send(evPage);
  // Returning to page 0 drops the page's reason, but the playback's reason still holds group 0.
  EXPECT_FALSE(targets.enabled["abbInPic"]);
}

TEST_F(CommandStateTest, AReasonStaysUntilItsOwnEventClearsIt) {
  StartUp();
  in.outputPlayDown = true;
  Send(evOutputPlayback);
  in.outputPlayDown = false;
  Send(evOutputPlayback);
  EXPECT_FALSE(targets.enabled["abbCutS"]);
  // Masks hold event values. With no input frames imported, that reason remains after the
  // playback's is gone.
  EXPECT_EQ(controller.mask(5), evInputFrames);
}

TEST_F(CommandStateTest, EffectChoiceDecidesTheStrengthBarAndNothingElse) {
  StartUp();
  const auto before = targets.enabled;
  targets.log.clear();
  for (const auto& [index, visible] :
       {std::pair{2, true}, std::pair{0, false}, std::pair{1, true}, std::pair{3, true}, std::pair{4, false},
        std::pair{6, false}, std::pair{-1, false}}) {
    in.effectIndex = index;
    Send(evEffectChoice);
    EXPECT_EQ(controller.effectBarVisible(), visible) << index;
  }
  // Send calls apply after these choices too, yet no logged call results. The map comparison
  // covers setCutStartEnabled, which leaves no log entry.
  EXPECT_TRUE(targets.log.empty());
  EXPECT_EQ(targets.enabled, before);
}

TEST_F(CommandStateTest, AnUnknownEventChangesNoMaskButAppliesThem) {
  StartUp();
  in.totalInputFrames = 3;  // not reported: the masks stay
  // Put out of step by hand: apply has to write the old mask again to turn it off. Had update
  // taken in the three frames, the button would stay enabled.
  targets.enabled["abbCutS"] = true;
  Send(32);
  EXPECT_FALSE(targets.enabled["abbCutS"]);
}

}  // namespace
}  // namespace pv
