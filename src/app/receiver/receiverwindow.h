// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The receiver window. It listens to a sound input, shows the band and what is heard, and
// hands each frame read in full to the main window as a record:
//
//   input ──► AudioCapture (its thread) ──► SampleQueue ──► LiveDecoder (its thread)
//   LiveDecoder ──► LiveUpdate, ~30 a second ──► take ──► waterfall, meters, heard line,
//       frame list; a frame read in full ──► frameHeard ──► main window
//   waterfall click or arrow key, Listen anywhere ──► setListenFrequency ──► LiveDecoder
//
// The window owns its controls through Qt's parent chain and, while it listens, the
// capture and the live decoder, its children too; the capture goes first, as it feeds the
// decoder from its own thread. The beacon decoder itself (audio/cwdecoder.h) lives on the
// live decoder's thread, and only queued updates come back to the window's.
//
// receiverwindow.cpp makes and unmakes the window and says what its meters read;
// receiverwindow_build.cpp builds the controls; receiverwindow_listen.cpp offers the
// inputs, starts and stops listening and shows what is heard; receiverwindow_udp.cpp
// offers an SDR program's sound over UDP instead (receiver_udpcapture). Beside them:
// receiver_soundinputs (the sound server's inputs as they come and go, and the server
// found again after a restart), receiver_audiocapture (one input, on a thread of its own;
// both talk to the server through receiver_pulseloop), receiver_samplequeue
// (blocks of sound from the capture to the decoder, dropped and counted when the decoder
// falls behind) and receiver_livedecoder (the beacon decoder on its thread). The
// waterfall is a widget of its own, in widgets/.

#include "app/receiver/receiver_livedecoder.h"
#include "app/receiver/receiver_soundinputs.h"
#include "records/beaconsilence.h"
#include "records/fromsound.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace varnock {

class AudioCapture;
class UdpCapture;
class OrbitState;
class SatelliteLine;
class MeterBar;
class ScreenReaderNotice;
class Waterfall;

class ReceiverWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ReceiverWindow(QWidget *parent = nullptr);
  ~ReceiverWindow() override;

  /// Listens to the chosen device; a message in the window if it cannot.
  void startListening();
  void stopListening();
  bool isListening() const { return m_live != nullptr; }
  /// Listens to what is pushed into the returned decoder rather than to a device, as
  /// if it came from one at `rateHz`: for tests, benchmarks and demonstrations.
  LiveDecoder *listenWithoutDevice(double rateHz);
  /// The pitch the decoder is told to listen at; none: anywhere.
  std::optional<double> listenFrequency() const { return m_listenHz; }
  void setListenFrequency(std::optional<double> frequencyHz);
  /// Shows where the satellite is, from `orbit`, under the meters.
  void showSatellite(OrbitState *orbit);

  /// Told, while frameHeard is handled, that the frame made no record: the records are
  /// full. The notice of the frame says so.
  void frameNotKept() { m_frameKept = false; }

 Q_SIGNALS:
  /// A frame that becomes a record: its normalised line, and when, where and how it was
  /// heard.
  void frameHeard(const QString &line, const varnock::FromSound &sound);

 private:
  // Building (receiverwindow_build.cpp), in the order buildControls runs the steps.
  void buildControls();
  QLabel *createDeviceControls();
  void createWaterfall();
  void createMeters();
  void createHeardControls();
  void createStatusLine();
  void layOutControls(QLabel *deviceLabel);
  /// What a screen reader reads for the readings, refreshed once a second.
  void describeReadings();
  /// The status line; each change is read out.
  void setStatus(const QString &text);

  // receiverwindow_listen.cpp
  void refreshDevices();
  // receiverwindow_udp.cpp: an SDR program's sound over UDP instead of a sound input.
  void createStreamControls();
  bool streamChosen() const;
  void startStreamListening();
  /// The controls that choose what to listen to, on or off as listening and the choice
  /// allow.
  void enableSourceChoice();
  std::optional<SoundInput> chosenInput() const;
  LiveDecoder *beginListening(double rateHz);
  void endListening(const QString &message);
  void captureFailed(const QString &message);
  /// Listens again to the input that went away while listened to, once it is back.
  void resumeIfBack();
  /// A change of what the receiver does that a listener coming back wants to find: in
  /// the status line, and with its time in the list.
  void logEvent(const QString &text);
  void take(const LiveUpdate &update);
  void showFrame(const audio::frame::HeardFrame &frame, std::optional<double> snrDb);
  /// A frame that becomes a record: listed, handed to the main window and announced.
  /// `startSeconds` into the sound, `when` for what is said, `heardAt` (with the pitch)
  /// for the list.
  void keepFrame(const audio::frame::HeardFrame &frame, std::optional<double> snrDb,
                 double startSeconds, const QString &when, const QString &heardAt,
                 QListWidgetItem *item);
  void showStatus(const audio::DecoderStatus &status);
  /// A span without anything of the beacon heard in it, longer than a frame: listed and
  /// said.
  void showSilence(double fromSeconds, double toSeconds);
  /// Seconds of sound since listening began, for seconds the decoder heard.
  double soundSeconds(double decoderSeconds) const;
  /// When the sound `seconds` in was heard.
  QDateTime utcOfSound(double seconds) const;
  /// Warns while the input reaches full scale, and says so once each time it starts.
  void showClipping(const LiveUpdate &update);

  SoundInputWatcher *m_inputs = nullptr;
  QComboBox *m_deviceBox = nullptr;
  QPushButton *m_startButton = nullptr;
  QPushButton *m_anywhereButton = nullptr;
  QCheckBox *m_wholeFramesBox = nullptr;
  Waterfall *m_waterfall = nullptr;
  MeterBar *m_levelMeter = nullptr;
  MeterBar *m_snrMeter = nullptr;
  QLabel *m_speedLabel = nullptr;
  QLabel *m_toneLabel = nullptr;
  QLineEdit *m_heardLine = nullptr;
  QListWidget *m_frameList = nullptr;
  QLabel *m_statusLabel = nullptr;
  QLabel *m_lostLabel = nullptr;
  SatelliteLine *m_satelliteLine = nullptr;  // once the main window gives the orbit
  QLabel *m_clipLabel = nullptr;
  ScreenReaderNotice *m_notice = nullptr;

  LiveDecoder *m_live = nullptr;  // while listening
  AudioCapture *m_capture = nullptr;
  UdpCapture *m_stream = nullptr;  // while listening over UDP, until the decoder has finished
  QCheckBox *m_streamBox = nullptr;
  QSpinBox *m_portBox = nullptr;
  QCheckBox *m_networkBox = nullptr;
  std::optional<QByteArray> m_listeningInput;
  QString m_listeningName;      // the input's, as its frames say they were heard on it
  QList<SoundInput> m_offered;  // the inputs in the list, as shown
  bool m_hadInputs = true;      // so that inputs there at the start are not announced
  bool m_inputLost = false;     // the input listened to went away, and that is shown
  // The input that went away while listened to: listened to again when it is back.
  std::optional<SoundInput> m_resumeInput;
  bool m_resumeInputGone = false;  // it has been seen gone from the list
  QDateTime m_startUtc;
  bool m_startMeasured = false;  // m_startUtc is when the first sample came
  std::optional<double> m_clippedAt;
  std::optional<BeaconSilence> m_silence;  // while listening
  double m_heardSeconds =
      0;  // of sound the decoder has heard  // seconds into listening, the last time it clipped
  std::optional<double> m_listenHz;
  QString m_heard;
  int m_records = 0;
  int m_nearMisses = 0;
  bool m_stopping = false;
  bool m_wholeFramesOnly = false;  // no records with gaps
  bool m_frameKept = true;         // between Stop and the decoder's last frames
};

}  // namespace varnock
