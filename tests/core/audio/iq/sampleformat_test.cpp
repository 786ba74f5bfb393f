// SPDX-License-Identifier: GPL-3.0-or-later
// SigMF's sample format names, and samples turned into numbers from bytes laid out by
// hand: byte order, the middle of unsigned samples, floats that are not numbers.
#include "audio/iq/sampleformat.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cmath>
#include <limits>
#include <vector>

using namespace varnock::audio::iq;
using varnock::testing::ByCaseName;

namespace {

// One name to parse. `component` and `bigEndian` are compared only when `known` is true, and
// `refusal` only when it is false.
struct NameCase {
  const char *name;
  const char *text;
  bool known;
  Component component = Component::Float32;
  bool bigEndian = false;
  const char *refusal = "";  ///< part of the reason, where not known
};

class SampleFormatName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SampleFormatName, ReadsSigmfNames) {
  const NameCase &c = GetParam();
  QString why;
  const auto format = SampleFormatNamed(QString::fromUtf8(c.text), &why);
  // Stops here on a mismatch, so the branches below match what the row expects.
  ASSERT_EQ(format.has_value(), c.known) << why.toStdString();
  if (format) {
    EXPECT_EQ(format->component, c.component);
    EXPECT_EQ(format->bigEndian, c.bigEndian);
    // name() must give the lower-case spelling whatever the case of the input: CF32_LE comes back
    // as cf32_le.
    EXPECT_EQ(format->name(), QString::fromUtf8(c.text).toLower());
  } else {
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.refusal))) << why.toStdString();
  }
}

// Wider components need their byte order spelled out, so "ci16" is refused; single bytes have
// none, so "cu8_le" is refused as well. The `{}` in refused rows only fills the place of a
// component that is not compared.
INSTANTIATE_TEST_SUITE_P(
    Names, SampleFormatName,
    ::testing::Values(NameCase{"float", "cf32_le", true, Component::Float32},
                      NameCase{"int16", "ci16_le", true, Component::Int16},
                      NameCase{"unsigned bytes", "cu8", true, Component::UInt8},
                      NameCase{"signed bytes", "ci8", true, Component::Int8},
                      NameCase{"big endian", "ci16_be", true, Component::Int16, true},
                      NameCase{"double", "cf64_le", true, Component::Float64},
                      NameCase{"upper case", "CF32_LE", true, Component::Float32},
                      NameCase{"real samples", "rf32_le", false, {}, false, "real samples"},
                      NameCase{"no byte order", "ci16", false, {}, false, "no sample format"},
                      NameCase{
                          "bytes with an order", "cu8_le", false, {}, false, "no sample format"},
                      NameCase{"nonsense", "complex", false, {}, false, "cf32_le, ci16_le"}),
    ByCaseName());

std::vector<std::complex<float>> Decode(const char *format, const QByteArray &bytes,
                                        qint64 *notNumbers = nullptr) {
  const SampleFormat parsed = *SampleFormatNamed(QString::fromLatin1(format));
  std::vector<std::complex<float>> out(std::size_t(bytes.size() / parsed.sampleBytes()));
  const qint64 bad = DecodeSamples(parsed, {bytes.constData(), std::size_t(bytes.size())}, out);
  if (notNumbers) *notNumbers = bad;
  return out;
}

// Integers are divided by half their range: 0x4000 is 16384, and 16384 / 32768 = 0.5, while 0xC000
// is -16384 and gives -0.5. For ci8, 0x80 is -128 and reaches exactly -1. The lengths are passed
// to QByteArray because the data holds zero bytes, which would otherwise end the string.
TEST(DecodeSamples, TakesEachByteOrderAndScale) {
  EXPECT_EQ(Decode("ci16_le", QByteArray("\x00\x40\x00\xC0", 4)).front(),
            std::complex<float>(0.5f, -0.5f));
  EXPECT_EQ(Decode("ci16_be", QByteArray("\x40\x00\xC0\x00", 4)).front(),
            std::complex<float>(0.5f, -0.5f));
  EXPECT_EQ(Decode("ci8", QByteArray("\x40\x80", 2)).front(), std::complex<float>(0.5f, -1.0f));
  // An RTL-SDR's bytes are centred on 127.5: 127 and 128 lie either side of zero.
  EXPECT_EQ(Decode("cu8", QByteArray("\x7F\x80", 2)).front(),
            std::complex<float>(-0.5f / 128, 0.5f / 128));
  EXPECT_EQ(Decode("ci32_be", QByteArray("\x40\x00\x00\x00\xC0\x00\x00\x00", 8)).front(),
            std::complex<float>(0.5f, -0.5f));
  EXPECT_EQ(Decode("cf32_be", QByteArray("\x3F\x00\x00\x00\xBF\x00\x00\x00", 8)).front(),
            std::complex<float>(0.5f, -0.5f));
}

TEST(DecodeSamples, ReadsFloatsThatAreNotNumbersAsSilenceAndCountsThem) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.25f, nan, 0.5f, -0.5f, std::numeric_limits<float>::infinity(), 0};
  qint64 notNumbers = 0;
  // The floats are taken as they lie in memory, which is cf32_le on a little-endian machine.
  const auto samples = Decode(
      "cf32_le", QByteArray(reinterpret_cast<const char *>(values), sizeof values), &notNumbers);
  EXPECT_EQ(notNumbers, 2);
  // One bad half silences the whole sample: the valid 0.25 beside the nan is dropped too.
  EXPECT_EQ(samples[0], std::complex<float>());
  EXPECT_EQ(samples[1], std::complex<float>(0.5f, -0.5f));
  EXPECT_EQ(samples[2], std::complex<float>());
}

}  // namespace
