// SPDX-License-Identifier: MIT
#include "simulator.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

using std::chrono::milliseconds;

// Plays the controller's end of a serial line on a pseudo-terminal. RunSimulator is one loop:
// bytes read from the master pass through the frame decoder, each decoded event is logged, and an
// accepted command is applied to the plant. Its reply, possibly changed by the configured faults,
// waits in sim.outgoing until Transmit sends it from the front of the queue. OpenSimulator has to
// run first, since the loop works on the plant, decoder, fault state and descriptor it sets up.
std::string TimeText() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                int(ms));
  return text;
}

void Log(Simulator& sim, const std::string& text) {
  sim.log(TimeText() + "  " + text);
}

void Handle(Simulator& sim, const DecodeEvent& event, SimClock::time_point now) {
  const std::string hex = HexLine(event.bytes);
  if (event.kind != DecodeKind::Accepted) {
    Log(sim, hex + "  rejected: " + ReasonText(event.reason));
    return;
  }
  const std::string meaning = DescribeCommand(event.command);
  // The command is applied before the reply is built, so a reply reports the plant as the command
  // left it. A refused command ends here without an answer.
  const std::string refusal = ApplyCommand(sim.plant, event.command);
  if (!refusal.empty()) {
    Log(sim, hex + "  " + meaning + "  ignored: " + refusal);
    return;
  }
  Log(sim, hex + "  " + meaning + "  accepted");
  Bytes reply = ReplyTo(sim, event.command);
  if (reply.empty()) return;
  PlannedReply plan = PlanReply(sim.faults, std::move(reply), sim.options.delay_ms);
  if (!plan.fault.empty()) Log(sim, "reply fault: " + plan.fault);
  if (!plan.dropped)
    sim.outgoing.push_back({std::move(plan.bytes), now + milliseconds(plan.delay_ms), {}, 0});
}

void Receive(Simulator& sim, SimClock::time_point now) {
  uint8_t buffer[4096];
  for (;;) {
    // Reading goes on until nothing is left or the read fails, so it relies on a master that does
    // not block.
    const ssize_t n = ::read(sim.pty.master, buffer, sizeof buffer);
    if (n <= 0) return;
    sim.last_received = now;
    std::vector<DecodeEvent> events;
    FeedDecoder(sim.decoder, buffer, size_t(n), events);
    for (const DecodeEvent& event : events) Handle(sim, event, now);
  }
}

// Bytes the line has carried since the reply started, at ten bits a byte.
size_t PacedAllowance(const Simulator& sim, const OutgoingReply& reply, SimClock::time_point now) {
  if (sim.options.pace_baud <= 0) return reply.bytes.size();
  const auto elapsed_us =
      std::chrono::duration_cast<std::chrono::microseconds>(now - *reply.started).count();
  // The 1 lets the first byte go at once. At 9600 baud, 10 ms after the start give 1 + 9 = 10
  // bytes.
  return std::min(reply.bytes.size(),
                  size_t(1 + elapsed_us * sim.options.pace_baud / 10 / 1000000));
}

// Writes what is due. A reply nobody reads (the buffer is full) is lost, as on a line.
void Transmit(Simulator& sim, SimClock::time_point now) {
  while (!sim.outgoing.empty()) {
    OutgoingReply& reply = sim.outgoing.front();
    // Only the front reply is looked at, so replies leave in the order of their requests even when
    // a later one is due sooner.
    if (now < reply.due) return;
    // The pace is counted from the first attempt to send, not from the due time; otherwise a reply
    // held up behind another would leave in a burst.
    if (!reply.started) reply.started = now;
    const size_t allowed = PacedAllowance(sim, reply, now);
    if (reply.sent < allowed) {
      const ssize_t n =
          ::write(sim.pty.master, reply.bytes.data() + reply.sent, allowed - reply.sent);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        Log(sim, "reply lost: write failed");
        sim.outgoing.pop_front();
        continue;
      }
      // The rest of the reply is given up here, though bytes already written stay written.
      if (n < 0) {
        Log(sim, "reply lost: nobody reads the port");
        sim.outgoing.pop_front();
        continue;
      }
      reply.sent += size_t(n);
    }
    // A partly sent reply stays at the front and holds back those behind it, so two replies never
    // mix.
    if (reply.sent < reply.bytes.size()) return;
    sim.outgoing.pop_front();
  }
}

void Vanish(Simulator& sim) {
  ClosePtyLink(sim.pty);
  // Waiting replies and a half-received frame go with the link, so nothing from before the break
  // turns up after ComeBack.
  sim.outgoing.clear();
  sim.decoder.pending.clear();
  sim.vanished = true;
  Log(sim, "vanished: device closed and link removed");
}

void ComeBack(Simulator& sim) {
  try {
    // What an operator put in the link's place meanwhile is theirs.
    sim.pty = OpenPtyLink(sim.options.folder, sim.options.port, false);
    // Cleared only once the link is open: after a failed attempt the simulator stays vanished and
    // a later request can try again.
    sim.vanished = false;
    Log(sim, "back on " + sim.pty.slave_path + " as " + sim.pty.link.string());
  } catch (const std::exception& error) {
    Log(sim, std::string("cannot come back: ") + error.what());
  }
}

int PollTimeoutMs(const Simulator& sim, SimClock::time_point now) {
  if (sim.outgoing.empty()) return 20;
  const auto until = std::chrono::duration_cast<milliseconds>(sim.outgoing.front().due - now);
  // A reply due in 7 ms gives 7; one already leaving is past its due time and gives 1, which keeps
  // a paced reply moving. The limit of 20 lets the loop notice its flags and timers.
  return int(std::clamp<int64_t>(until.count(), 1, 20));
}

}  // namespace

void OpenSimulator(Simulator& sim) {
  sim.plant = DemoPlant(sim.options.seed);
  if (sim.options.channels) SetPresentChannels(sim.plant, *sim.options.channels);
  sim.decoder = FrameDecoder{sim.options.model, {}};
  sim.faults = FaultState{sim.options.faults, 0, std::mt19937(sim.options.seed)};
  sim.pty = OpenPtyLink(sim.options.folder, sim.options.port, sim.options.replace_link);
}

Bytes ReplyTo(Simulator& sim, const DeviceCommand& command) {
  if (command.command == Command::REQUEST_ALL_DATA) return AllChannelReport(sim.plant);
  if (command.command == Command::REQUEST_CH_DATA && sim.plant.channels[command.channel].present)
    return ChannelRecord(sim.plant, command.channel);
  return {};
}

void RunSimulator(Simulator& sim) {
  const auto start = SimClock::now();
  auto last = start;
  auto next_noise = start + milliseconds(sim.options.faults.noise_ms);
  bool vanish_timer_fired = false;
  while (!sim.stop) {
    const auto now = SimClock::now();
    const FaultConfig& faults = sim.options.faults;
    // Set before the plant is stepped, so that the step already sees the stuck state; a negative
    // channel means none.
    if (faults.stuck_channel >= 0) {
      sim.plant.channels[faults.stuck_channel].stuck =
          StuckAt(faults, std::chrono::duration<double>(now - start).count());
    }
    // Stepped by the time really elapsed, and ahead of the vanished check, so the plant runs on
    // while the link is gone.
    StepPlant(sim.plant, std::chrono::duration<double>(now - last).count());
    last = now;

    const double vanish_after = sim.options.faults.vanish_after_s;
    const bool timer_due = vanish_after > 0 && !vanish_timer_fired &&
                           std::chrono::duration<double>(now - start).count() >= vanish_after;
    // The timer fires once per run; without this the device would vanish again right after coming
    // back.
    vanish_timer_fired = vanish_timer_fired || timer_due;
    // The exchange stands first so that a request is used up even when the timer is due or the
    // device is already gone.
    if ((sim.vanish.exchange(false) || timer_due) && !sim.vanished) Vanish(sim);
    if (sim.come_back.exchange(false) && sim.vanished) ComeBack(sim);
    // The rest of the loop uses the closed descriptor, so it is skipped; the poll without
    // descriptors is only a 20 ms sleep.
    if (sim.vanished) {
      ::poll(nullptr, 0, 20);
      continue;
    }

    // Checked before new bytes are read, so that bytes arriving after the silence are not joined
    // to the abandoned frame.
    if (!sim.decoder.pending.empty() && now - sim.last_received >= kInterByteTimeout) {
      std::vector<DecodeEvent> events;
      ExpireDecoder(sim.decoder, events);
      for (const DecodeEvent& event : events) Handle(sim, event, now);
    }
    Transmit(sim, now);
    // Noise waits for an empty queue and so does not cut into a reply. The next burst is counted
    // from now, so missed ones are not made up.
    if (sim.options.faults.noise_ms > 0 && sim.outgoing.empty() && now >= next_noise) {
      const Bytes noise = NoiseBurst(sim.faults);
      if (::write(sim.pty.master, noise.data(), noise.size()) > 0)
        Log(sim, "noise sent: " + HexLine(noise));
      next_noise = now + milliseconds(sim.options.faults.noise_ms);
    }

    pollfd fd{sim.pty.master, POLLIN, 0};
    // The poll may have waited, so the time is taken again: the reply delay counts from when the
    // request is read.
    if (::poll(&fd, 1, PollTimeoutMs(sim, now)) > 0 && (fd.revents & POLLIN))
      Receive(sim, SimClock::now());
  }
  ClosePtyLink(sim.pty);
}
