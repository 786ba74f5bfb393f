// SPDX-License-Identifier: GPL-3.0-or-later
#include "tally.h"

namespace varnock::bench {

// Adds field by field, so shares taken from the sum weigh each pass by its frames: 1 exact of 2
// plus 3 of 8 gives 4 of 10. A field missing here would keep the left side's value.
Tally &Tally::operator+=(const Tally &o) {
  frames += o.frames;
  exact += o.exact;
  withGaps += o.withGaps;
  reported += o.reported;
  charErrors += o.charErrors;
  records += o.records;
  falseRecords += o.falseRecords;
  repeats += o.repeats;
  heardFrames += o.heardFrames;
  groupsRight += o.groupsRight;
  groupsWrong += o.groupsWrong;
  groupsUnreadable += o.groupsUnreadable;
  limitFrames += o.limitFrames;
  limitExact += o.limitExact;
  // The enumerator MultimonInputs is also the array's size, so this covers each input.
  for (int i = 0; i < MultimonInputs; ++i) {
    multimon[i].found += o.multimon[i].found;
    multimon[i].exact += o.multimon[i].exact;
    multimon[i].falseFrames += o.multimon[i].falseFrames;
  }
  audioSeconds += o.audioSeconds;
  decodeCpuSeconds += o.decodeCpuSeconds;
  return *this;
}

}  // namespace varnock::bench
