#include "platform/timing.h"

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/per_machine.h"

namespace platform {
namespace {

struct Tone {
  std::uint32_t frequencyHz = 0;
  std::uint64_t startUs = 0;
};

struct SpeakerState {
  bool logOpened = false;
  std::unique_ptr<std::ofstream> log;
  std::optional<Tone> tone;
};
PerMachine<SpeakerState> speaker;

// Ends the tone that is sounding: one line START_MS HZ DURATION_MS in the sound log.
// The log is started empty at the first use of the speaker.
void EndTone(Machine& machine, SpeakerState& state) {
  if (!state.logOpened) {
    state.logOpened = true;
    if (machine.config().soundLogPath)
      state.log = std::make_unique<std::ofstream>(*machine.config().soundLogPath, std::ios::trunc);
  }
  if (!state.tone) return;
  const std::uint64_t nowUs = machine.backend().NowUs();
  if (state.log && *state.log) {
    *state.log << state.tone->startUs / 1000 << ' ' << state.tone->frequencyHz << ' '
               << (nowUs - state.tone->startUs) / 1000 << '\n';
    state.log->flush();
  }
  state.tone.reset();
}

}  // namespace

void Delay(std::uint32_t delay_ms) {
  Machine& machine = CurrentMachine();
  machine.PresentIfChanged();
  machine.backend().SleepMs(delay_ms);
}

void Sound(std::uint32_t frequencyHz) {
  Machine& machine = CurrentMachine();
  // The picture on view comes first: on the first tone the backend may spend a while
  // opening its sound device, and the screen must not wait for it.
  machine.PresentIfChanged();
  SpeakerState& state = speaker.Get();
  EndTone(machine, state);
  state.tone = Tone{frequencyHz, machine.backend().NowUs()};
  machine.backend().ToneOn(frequencyHz);
}

void NoSound() {
  Machine& machine = CurrentMachine();
  EndTone(machine, speaker.Get());
  machine.backend().ToneOff();
}

DosDate GetDate() {
  LocalDateTime now = CurrentMachine().backend().LocalNow();
  return DosDate{static_cast<std::uint16_t>(now.year), static_cast<std::uint16_t>(now.month),
                 static_cast<std::uint16_t>(now.day), static_cast<std::uint16_t>(now.weekday)};
}

DosTime GetTime() {
  LocalDateTime now = CurrentMachine().backend().LocalNow();
  return DosTime{static_cast<std::uint16_t>(now.hour), static_cast<std::uint16_t>(now.minute),
                 static_cast<std::uint16_t>(now.second), static_cast<std::uint16_t>(now.hundredths)};
}

}  // namespace platform
