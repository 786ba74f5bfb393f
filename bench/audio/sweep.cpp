// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep.h"

#include "blockfeeder.h"
#include "conditioncase.h"
#include "idealreceiver.h"
#include "iqpasses.h"
#include "multimon.h"
#include "scoring.h"
#include "threadpool.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace varnock::bench {

namespace {

using audio::CwDecoder;
using audio::frame::HeardFrame;
using synth::SweepVariant;

// Runs the bench's sweep as independent jobs on several threads and merges what they yield.
// RunSweep takes the list from sweepJobs and hands each job, by its kind, to runPass,
// runFamilyPass or runNoise. A pass is rendered, clipped if the plan asks for it, decoded with the
// CPU clock running and then scored by ScorePass; noise goes through one decoder and its records
// are simply counted. Each job writes only its own slot of the results, so the slots need no lock,
// and they are merged in the order of the job list, not in the order the threads finish.
struct Job {
  enum Kind { Pass, Noise, FamilyPass } kind = Pass;
  int variant = Steady;  // or the family, for a FamilyPass
  int snrIndex = 0;
  int pass = 0;
};

// All that a job yields, kept apart until RunSweep merges it. For the noise job the log holds one
// line for each record instead of CSV lines.
struct JobResult {
  Tally tally;
  QStringList log;                   // one CSV line a sent frame
  QStringList falseRecords;          // described
  std::vector<KeptCase> falseCases;  // a family's pass with a false record
};

// The order of this list is also the order in which RunSweep merges logs and false records.
std::vector<Job> sweepJobs(const Plan &plan) {
  std::vector<Job> jobs;
  // The longest first, so that no thread is left with it at the end.
  if (plan.noise) jobs.push_back({Job::Noise, Steady, 0, 0});
  // Without the curve the families are left out too, and at most the noise job remains.
  if (!plan.curve) return jobs;
  const auto &run = plan.variants;
  // The I/Q variants hear the steady passes as an SDR records them, pass for pass.
  for (int v : {Steady, IqDoppler, IqSearched}) {
    // With run[v] in the condition, a variant left out ends the loop at once. Ten SNRs and 4
    // steady passes make 40 jobs for each variant that runs.
    for (int s = 0; s < int(plan.snrDb.size()) && run[v]; ++s) {
      for (int p = 0; p < plan.steadyPasses; ++p) jobs.push_back({Job::Pass, v, s, p});
    }
  }
  // Passes form the outer loop, so pass 0 of both variants is queued at every SNR before pass 1 of
  // either.
  for (int p = 0; p < plan.driftPasses; ++p) {
    for (int s = 0; s < int(plan.snrDb.size()); ++s) {
      for (int v : {Drift, DriftFading}) {
        if (run[v]) jobs.push_back({Job::Pass, v, s, p});
      }
    }
  }
  for (int p = 0; p < plan.conditionPasses; ++p) {
    for (int s = 0; s < int(plan.snrDb.size()); ++s) {
      for (int v = FirstCondition; v < VariantCount; ++v) {
        // The two I/Q variants were queued above with the steady passes; queued here as well,
        // their passes would be tallied twice.
        if (run[v] && v != IqDoppler && v != IqSearched) jobs.push_back({Job::Pass, v, s, p});
      }
    }
  }
  for (int p = 0; p < plan.familyPasses; ++p) {
    for (int s = 0; s < int(plan.snrDb.size()); ++s) {
      for (int f = 0; f < synth::FamilyCount; ++f) {
        // The job's variant field carries the family's number here, and runFamilyPass and the
        // merge read it as such.
        if (plan.families[std::size_t(f)]) jobs.push_back({Job::FamilyPass, f, s, p});
      }
    }
  }
  return jobs;
}

/// A false record with all a test needs to render its pass again, and the bench to
/// decode it again.
QString falseRecordLine(const Plan &plan, const Job &job, const synth::SweepPass &made,
                        int framesPerPass, const QString &record) {
  const double snrDb = plan.snrDb[std::size_t(job.snrIndex)];
  // Each arg() fills every place with the lowest number left, so the variant, SNR, pass and frame
  // count given once appear both in the description and in the replay commands. The arguments must
  // therefore stay in the order of their numbers.
  return QStringLiteral(
             "%1, %2 dB, pass %3 of %4 frames, seed %5, pitch %6 Hz%7: %8; replay: "
             "--only curve --variants %1 --snr %2%9, or varnock-synth --sweep-pass "
             "%1:%2:%3:%4%10")
      .arg(VariantName(job.variant))
      .arg(snrDb)
      .arg(job.pass)
      .arg(framesPerPass)
      .arg(made.settings.seed)
      .arg(made.settings.pitchHz, 0, 'f', 0)
      .arg(made.listenPitchHz ? QStringLiteral(" (given)") : QString())
      .arg(record)
      // A 16-bit recording clips as the sweep did, a float one not.
      .arg(plan.clipped ? QStringLiteral(" --clipped") : QString())
      .arg(plan.clipped ? QString() : QStringLiteral(" --format wavfloat"));
}

/// One sent frame's line of the per-frame log.
QString frameLogLine(const QString &name, const Job &job, double snrDb, const synth::Pass &pass,
                     const synth::PassSettings &settings, const FrameOutcome &o) {
  // An empty field means that multimon-ng has no result for the frame, as opposed to 0 for one it
  // did not read exactly.
  const auto flag = [](const std::optional<bool> &value) {
    return value ? QString::number(int(*value)) : QString();
  };
  // The order of the arguments is the order of the CSV's 18 columns; an arg() with two texts fills
  // two of them.
  return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14,%15,%16,%17,%18")
      .arg(name)
      .arg(snrDb)
      .arg(job.pass)
      .arg(o.frameIndex)
      .arg(o.startSeconds, 0, 'f', 2)
      .arg(synth::TonePitchHz(pass, settings, o.startSeconds), 0, 'f', 0)
      .arg(settings.driftHzPerSecond)
      .arg(int(o.exact))
      .arg(int(o.reported))
      .arg(o.readableGroups)
      .arg(o.charErrors)
      .arg(o.confidence, 0, 'f', 4)
      .arg(flag(o.multimonExact[Wide]), flag(o.multimonExact[Filtered]))
      .arg(int(o.heardAsRecord))
      .arg(o.trailerShortfall, 0, 'f', 1)
      .arg(o.groups, o.groupConfidence);
}

// Does one pass of a variant from rendering to log lines. What it returns depends on nothing
// shared with other jobs but the plan, which it only reads.
JobResult runPass(const Plan &plan, const QString &multimon, const Job &job) {
  JobResult result;
  const double snrDb = plan.snrDb[std::size_t(job.snrIndex)];
  // The number of frames can depend on the variant. It helps to determine the pass, so it also
  // goes into the replay line.
  const int framesPerPass =
      synth::SweepFramesPerPass(SweepVariant(job.variant), plan.steadyFramesPerPass);
  const synth::SweepPass made =
      synth::MakeSweepPass(SweepVariant(job.variant), snrDb, job.pass, framesPerPass);
  const synth::PassSettings &settings = made.settings;

  synth::Pass pass = synth::RenderPass(made.codes, settings);
  // Limits the samples to full scale, as a 16-bit recording would: a sample of 1.3 is decoded as
  // 1.0.
  if (plan.clipped) {
    for (float &sample : pass.samples) sample = std::clamp(sample, -1.0f, 1.0f);
  }
  // An I/Q variant's band is rendered before the clock starts, as the sound is.
  const std::vector<std::complex<float>> band =
      made.iq ? RenderSweepIq(pass, made) : std::vector<std::complex<float>>();
  // Read right before and right after decoding, so that neither the rendering above nor the
  // scoring below counts towards the decoder's time.
  const double cpuStart = ThreadCpuSeconds();
  const std::vector<HeardFrame> heard =
      made.iq ? DecodeSweepIq(band, made)
              : testing::DecodeInBlocks(pass.samples, CurveRateHz, made.listenPitchHz);
  result.tally.decodeCpuSeconds = ThreadCpuSeconds() - cpuStart;
  // For an I/Q variant too this is the length of the rendered sound, not of the band. At 8,000
  // samples a second, 480,000 samples count as 60 s.
  result.tally.audioSeconds = double(pass.samples.size()) / CurveRateHz;
  QStringList falseRecords;
  std::vector<FrameOutcome> outcomes = ScorePass(pass, heard, result.tally, falseRecords);
  for (const QString &record : falseRecords) {
    result.falseRecords << falseRecordLine(plan, job, made, framesPerPass, record);
  }
  // The limit is optional; a pass without one leaves both counts as they are, so the share of
  // exact frames is taken only over frames that have a limit.
  if (const auto limit = IdealReadsExactly(pass, settings)) {
    result.tally.limitFrames += int(limit->size());
    result.tally.limitExact += int(std::count(limit->begin(), limit->end(), true));
  }
  // An empty path means that multimon-ng is not to be run. This has to come before the log loop,
  // which prints the multimonExact flags of the outcomes.
  if (job.variant == Steady && !multimon.isEmpty()) {
    HearWithMultimon(multimon, pass, settings.pitchHz, result.tally, outcomes);
  }
  for (const FrameOutcome &o : outcomes) {
    result.log << frameLogLine(VariantName(job.variant), job, snrDb, pass, settings, o);
  }
  return result;
}

/// A pass of a family: its shape drawn for the pass, scored as the variants' are. A false
/// record names the shape and how to hear the pass again.
JobResult runFamilyPass(const Plan &plan, const Job &job) {
  JobResult result;
  const double snrDb = plan.snrDb[std::size_t(job.snrIndex)];
  // The job's variant field holds a family here, not a variant.
  const auto family = synth::Family(job.variant);
  // The plan picks one of the two sets for the whole run; the choice also goes into the names and
  // the replay line, as the same pass number is drawn from a different set.
  const synth::FamilySet set = plan.heldOut ? synth::FamilySet::HeldOut : synth::FamilySet::Tuning;
  const synth::FamilyPass drawn = synth::MakeFamilyPass(family, set, snrDb, job.pass);
  synth::Pass pass = synth::RenderPass(drawn.made.codes, drawn.made.settings);
  if (plan.clipped) {
    for (float &sample : pass.samples) sample = std::clamp(sample, -1.0f, 1.0f);
  }
  const double cpuStart = ThreadCpuSeconds();
  const std::vector<HeardFrame> heard = testing::DecodeInBlocks(pass.samples, CurveRateHz);
  result.tally.decodeCpuSeconds = ThreadCpuSeconds() - cpuStart;
  result.tally.audioSeconds = double(pass.samples.size()) / CurveRateHz;
  QStringList falseRecords;
  const std::vector<FrameOutcome> outcomes = ScorePass(pass, heard, result.tally, falseRecords);
  const QString name = QStringLiteral("family %1%2")
                           .arg(synth::FamilyName(family), plan.heldOut ? " (held out)" : "");
  // One case is kept for a pass however many false records it has, with all of them listed in its
  // heading.
  if (!falseRecords.isEmpty()) {
    // The file name carries family, set, pass and SNR, which keeps the cases of one run apart:
    // pass 3 at -5 dB ends in "-pass3-snr-5.case".
    result.falseCases.push_back(
        {QStringLiteral("family-%1%2-pass%3-snr%4.case")
             .arg(synth::FamilyName(family), plan.heldOut ? "-held-out" : "")
             .arg(job.pass)
             .arg(snrDb),
         synth::WriteConditionCase(
             {drawn.made, QStringLiteral("The audio bench's %1, %2 dB, pass %3: %4\n%5")
                              .arg(name)
                              .arg(snrDb)
                              .arg(job.pass)
                              .arg(drawn.shape, falseRecords.join(u'\n'))})});
  }
  // Unlike the case above, each false record gets a line of its own here.
  for (const QString &record : falseRecords) {
    result.falseRecords << QStringLiteral(
                               "%1, %2 dB, pass %3 (%4): %5; replay: --families %6 --snr %2%7")
                               .arg(name)
                               .arg(snrDb)
                               .arg(job.pass)
                               .arg(drawn.shape, record, synth::FamilyName(family))
                               .arg(plan.heldOut ? QStringLiteral(" --held-out") : QString());
  }
  for (const FrameOutcome &o : outcomes) {
    // The prefix sets these lines apart from the variants' in the same log. Their multimon-ng
    // columns stay empty, since that decoder is not run on families.
    result.log << frameLogLine(QStringLiteral("family:") + synth::FamilyName(family), job, snrDb,
                               pass, drawn.made.settings, o);
  }
  return result;
}

/// Noise alone, in one-minute pieces of independent noise: white noise has no seams.
JobResult runNoise(const Plan &plan) {
  // Nothing is sent here, so there is nothing for ScorePass to compare: every record found is a
  // false one.
  JobResult result;
  std::vector<HeardFrame> heard;
  CwDecoder::Sink sink;
  // The decoder's sink writes into this list by reference, so the list is declared before the
  // decoder and outlives it.
  sink.frame = [&heard](const HeardFrame &frame) { heard.push_back(frame); };
  // One decoder hears all the pieces, so what it makes of the noise can run on across the joins as
  // in one long recording.
  CwDecoder decoder(CurveRateHz, sink);
  synth::PassSettings settings;
  settings.sampleRateHz = CurveRateHz;
  settings.snrDb = NoiseSnrDb;
  constexpr double PieceSeconds = 60;
  double cpu = 0;
  // The last piece is cut to what is left: 150 s are made of pieces of 60, 60 and 30 s.
  for (int piece = 0; piece * PieceSeconds < plan.noiseSeconds; ++piece) {
    // Each piece needs its own seed, or the same minute of noise would be repeated.
    settings.seed = synth::SweepSeed(999, std::uint64_t(piece));
    const std::vector<float> noise = synth::RenderNoise(
        std::min(PieceSeconds, plan.noiseSeconds - piece * PieceSeconds), settings);
    // The clock runs only while the decoder is fed; rendering the piece is left out.
    const double start = ThreadCpuSeconds();
    testing::FeedInBlocks(decoder, noise);
    cpu += ThreadCpuSeconds() - start;
    result.tally.audioSeconds += double(noise.size()) / CurveRateHz;
  }
  const double start = ThreadCpuSeconds();
  // Finishing can still deliver frames, so its time is counted and the list is read only
  // afterwards.
  decoder.finish();
  result.tally.decodeCpuSeconds = cpu + ThreadCpuSeconds() - start;
  for (const HeardFrame &frame : heard) {
    ++result.tally.heardFrames;
    // Frames that are not complete count as heard but not as records.
    if (frame.complete()) {
      ++result.tally.records;
      result.log << QStringLiteral("noise record at %1 s: %2")
                        .arg(frame.startSeconds, 0, 'f', 1)
                        .arg(frame.line());
    }
  }
  return result;
}

}  // namespace

// Returns once all jobs are done and merged. An empty multimon path leaves that decoder out.
SweepResult RunSweep(const Plan &plan, const QString &multimon) {
  const std::vector<Job> jobs = sweepJobs(plan);
  // Sized before the threads start, so that each can write to its own element without the vector
  // ever moving.
  std::vector<JobResult> results(jobs.size());
  QElapsedTimer timer;
  timer.start();
  RunOnThreads(
      jobs.size(), plan.threads,
      [&](std::size_t i) {
        switch (jobs[i].kind) {
          case Job::Noise: results[i] = runNoise(plan); break;
          case Job::Pass: results[i] = runPass(plan, multimon, jobs[i]); break;
          case Job::FamilyPass: results[i] = runFamilyPass(plan, jobs[i]); break;
        }
      },
      [&](std::size_t finished) {
        // Reports only when another tenth of the jobs is done, by whole-number division. With 25
        // jobs the second gives 0 and 0 and stays silent, while the third gives 1 against 0 and
        // prints. The count has to start at 1, as the subtraction is unsigned.
        if (finished * 10 / jobs.size() == (finished - 1) * 10 / jobs.size()) return;
        std::fprintf(stderr, "audio bench: %zu of %zu passes decoded, %.0f s\n", finished,
                     jobs.size(), double(timer.elapsed()) / 1000);
      });

  SweepResult sweep;
  sweep.wallSeconds = double(timer.elapsed()) / 1000;
  // Every SNR of the plan gets a point, even if no job ran for it, so the indices match those of
  // plan.snrDb.
  sweep.points.resize(plan.snrDb.size());
  sweep.familyPoints.resize(plan.snrDb.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto s = std::size_t(jobs[i].snrIndex);
    // The noise job carries an SNR index of 0 only as a filler, so it must not reach the points.
    // There is at most one such job, so its tally is assigned and not added.
    if (jobs[i].kind == Job::Noise) {
      sweep.noise = results[i].tally;
      // These lines are not CSV and are kept out of the frame log.
      sweep.noiseRecords = results[i].log;
    } else {
      // A reference to the point itself, so that the addition below lands in the sweep and all
      // passes of one variant or family at one SNR add up there.
      auto &tally = jobs[i].kind == Job::Pass ? sweep.points[s][jobs[i].variant]
                                              : sweep.familyPoints[s][std::size_t(jobs[i].variant)];
      tally += results[i].tally;
      sweep.frameLog += results[i].log;
      sweep.falseRecords += results[i].falseRecords;
      sweep.falseCases.insert(sweep.falseCases.end(), results[i].falseCases.begin(),
                              results[i].falseCases.end());
    }
  }
  return sweep;
}

}  // namespace varnock::bench
