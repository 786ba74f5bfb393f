// SPDX-License-Identifier: GPL-3.0-or-later
// The words for what kept a recording from being read whole, from what the reader
// counted.
#include "audio/input/damagereport.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <functional>

using varnock::audio::input::DescribeDamage;
using varnock::audio::input::ReadDamage;

namespace {

/// Half a second read of a recording at 8 kHz that states no length, whole.
ReadDamage Whole(const char *name = "pass.wav") {
  ReadDamage damage;
  damage.name = QString::fromUtf8(name);
  // Times in the words are frames over this rate: 4000 / 8000 is the 0.5 s expected in the cut and
  // read-error rows. The fields not set here keep their defaults, which must mean no damage, since
  // the row "whole" expects empty words.
  damage.rateHz = 8000;
  damage.framesRead = 4000;
  return damage;
}

struct DamageCase {
  const char *name;
  ReadDamage damage;
  const char *words;
};

// Takes the damage by value, changes that copy and returns it, so that a row can start from Whole,
// alter a few fields and still be one expression inside Values.
ReadDamage With(ReadDamage damage, const std::function<void(ReadDamage &)> &change) {
  change(damage);
  return damage;
}

class Damage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damage, IsSaidInWords) {
  const DamageCase &c = GetParam();
  EXPECT_EQ(DescribeDamage(c.damage).toStdString(), c.words);
}

// The rows go from a single cause to several at once. They compare whole strings, so a change to
// the wording, the rounding or the separators shows here.
INSTANTIATE_TEST_SUITE_P(
    Counts, Damage,
    ::testing::Values(
        DamageCase{"whole", Whole(), ""},
        DamageCase{"one place, sound lost",
                   With(Whole("pass.flac"),
                        [](ReadDamage &d) {
                          // Each entry is the place in seconds, then the length of sound lost
                          // there in seconds.
                          d.damaged = {{13.3, 0.4}};
                        }),
                   "pass.flac is damaged at 13.3 s: 0.4 s of sound lost"},
        // Two MP3 frames at 48 kHz: "0.0 s" would say nothing was lost.
        DamageCase{"one place, less than a tenth of a second lost",
                   With(Whole("pass.mp3"),
                        [](ReadDamage &d) {
                          // At one decimal 0.048 would round to 0.0, so a loss this short is given
                          // two decimals: 0.05.
                          d.damaged = {{10.8, 0.048}};
                        }),
                   "pass.mp3 is damaged at 10.8 s: 0.05 s of sound lost"},
        DamageCase{"one place, of unknown size",
                   With(Whole(),
                        [](ReadDamage &d) {
                          // A length of 0 stands for an unknown loss: the place is named and the
                          // clause about lost sound is left out, rather than saying 0.0 s.
                          d.damaged = {{2, 0}};
                        }),
                   "pass.wav is damaged at 2.0 s"},
        DamageCase{"several places, sound lost in some",
                   With(Whole(),
                        [](ReadDamage &d) {
                          // The place of unknown size counts among the 3 but adds nothing to the
                          // sum: 0.2 + 0 + 0.3 gives 0.5 s in all.
                          d.damaged = {{1, 0.2}, {5, 0}, {7, 0.3}};
                        }),
                   "pass.wav is damaged in 3 places, first at 1.0 s: 0.5 s of sound lost in all"},
        DamageCase{"several places, of unknown size",
                   With(Whole(),
                        [](ReadDamage &d) {
                          // With no known length at any place the sum is 0, and the clause about
                          // lost sound goes, as it does for one place.
                          d.damaged = {{1, 0}, {2, 0}};
                        }),
                   "pass.wav is damaged in 2 places, first at 1.0 s"},
        DamageCase{"cut, its length stated",
                   With(Whole(),
                        [](ReadDamage &d) {
                          d.cut = true;
                          // 8000 frames at 8000 Hz are the 1.0 s stated, against 0.5 s read.
                          d.framesStated = 8000;
                        }),
                   "pass.wav is cut short after 0.5 s of its 1.0 s"},
        DamageCase{"cut, no length stated", With(Whole(), [](ReadDamage &d) { d.cut = true; }),
                   "pass.wav is cut short after 0.5 s"},
        DamageCase{"cut, its stated length read whole",
                   With(Whole(),
                        [](ReadDamage &d) {
                          d.cut = true;
                          // As many frames stated as read: "0.5 s of its 0.5 s" would contradict
                          // the cut, so the stated length is left out, as when there is none.
                          d.framesStated = 4000;
                        }),
                   "pass.wav is cut short after 0.5 s"},
        DamageCase{"a read error",
                   With(Whole(), [](ReadDamage &d) { d.readError = QStringLiteral("I/O error"); }),
                   "cannot read pass.wav after 0.5 s: I/O error"},
        DamageCase{"one sample not a number",
                   With(Whole(),
                        [](ReadDamage &d) {
                          // A count of 1 takes the singular, "1 sample that is"; the next row has
                          // the plural.
                          d.notNumbers = 1;
                          d.firstNotNumberSeconds = 0.3;
                        }),
                   "pass.wav holds 1 sample that is not a number, first at 0.3 s, read as "
                   "silence"},
        DamageCase{"samples not numbers",
                   With(Whole(),
                        [](ReadDamage &d) {
                          d.notNumbers = 12;
                          // Rounded to one decimal, 0.27 is said as 0.3 s.
                          d.firstNotNumberSeconds = 0.27;
                        }),
                   "pass.wav holds 12 samples that are not a number, first at 0.3 s, read as "
                   "silence"},
        DamageCase{"everything at once, each said once",
                   With(Whole(),
                        [](ReadDamage &d) {
                          // The causes are joined by semicolons in a fixed order: read error,
                          // damage, cut, samples that are not numbers. Each part names the file
                          // again and reads as it would alone; a read error does not hide the
                          // others.
                          d.readError = QStringLiteral("I/O error");
                          d.damaged = {{0.1, 0.1}};
                          d.cut = true;
                          d.notNumbers = 2;
                          d.firstNotNumberSeconds = 0.4;
                        }),
                   "cannot read pass.wav after 0.5 s: I/O error; pass.wav is damaged at 0.1 s: "
                   "0.1 s of sound lost; pass.wav is cut short after 0.5 s; pass.wav holds 2 "
                   "samples that are not a number, first at 0.4 s, read as silence"}),
    varnock::testing::ByCaseName());

}  // namespace
