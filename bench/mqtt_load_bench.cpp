// SPDX-License-Identifier: MIT
// Many stations publishing into one local mosquitto: each a Station with the publisher on its one
// report hook and its own client thread and connection, told one report of eight present channels
// per second, as a station logging all eight does. A subscriber in a child process counts what the
// broker delivers (QoS 1). Reported: messages sent and delivered, the broker's CPU and the
// publishers' CPU (this process, every client thread included) as percent of one core.
#include <benchmark/benchmark.h>
#include <mosquitto.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "publish/mqtt_publishing.h"
#include "station/followers.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

// One iteration lasts this many rounds, a second apart. With 200 stations and eight channels each,
// sent reaches 200 * 8 * 120 = 192,000.
constexpr int kSeconds = 120;

double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  double ticks = 0;
  // Fields 14 and 15 are the user and system time in clock ticks, summed and divided by the ticks
  // per second. A process that is gone gives 0, so the broker must be read before it is reaped.
  for (int i = 1; i <= 15 && in >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double SelfCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The subscriber: counts the state messages of every station until SIGTERM, then writes the count.
[[noreturn]] void Subscribe(int port, int out) {
  // Static because the callbacks are plain C function pointers, whose lambdas cannot capture;
  // atomic because the signal handler sets stop while the loop reads it.
  static std::atomic<long> count{0};
  static std::atomic<bool> stop{false};
  signal(SIGTERM, [](int) { stop = true; });
  mosquitto_lib_init();
  mosquitto* mosq = mosquitto_new("load-subscriber", true, nullptr);
  // Subscribing in the callback waits until the broker has answered the connection request.
  mosquitto_connect_callback_set(
      mosq, [](mosquitto* m, void*, int) { mosquitto_subscribe(m, nullptr, "kvx/+/+/state", 1); });
  mosquitto_message_callback_set(mosq,
                                 [](mosquitto*, void*, const mosquitto_message*) { ++count; });
  while (mosquitto_connect(mosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) usleep(100000);
  while (!stop) mosquitto_loop(mosq, 100, 1);
  // What is still on its way.
  for (int i = 0; i < 30; ++i) mosquitto_loop(mosq, 100, 1);
  const std::string text = std::to_string(count.load());
  // _exit skips the exit handlers and stdio buffers that the fork copied from the benchmark
  // process.
  if (write(out, text.data(), text.size()) < 0) _exit(1);
  _exit(0);
}

// Members are destroyed in reverse order, so publishing goes before the station, port and platform
// it was started on. Each Publisher stays on the heap because its members hold each other's
// addresses.
struct Publisher {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  std::unique_ptr<Publishing> publishing;
};

void BM_PublishersIntoOneBroker(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  TempFolder folder;
  // Derived from the process id so that runs side by side rarely collide: pid 41234 gives 20000 +
  // 1234 = 21234.
  const int port = 20000 + getpid() % 20000;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // broker starts. The limits on connections and queued messages are lifted so that the broker
  // does not drop messages because of them.
  std::ofstream(folder.path / "mosquitto.conf")
      << "listener " << port << " 127.0.0.1\nallow_anonymous true\nmax_connections -1\n"
      << "max_queued_messages 0\nlog_dest none\n";
  const pid_t broker = fork();
  if (broker == 0) {
    execl(KVX_MOSQUITTO_EXE, "mosquitto", "-c", (folder.path / "mosquitto.conf").c_str(), nullptr);
    _exit(127);
  }
  usleep(500000);
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  // Forked before the publishers exist, since a fork carries over only the calling thread, not the
  // client threads.
  const pid_t subscriber = fork();
  if (subscriber == 0) Subscribe(port, pipe_ends[1]);
  // With the parent's copy closed, the later read ends with 0 bytes if the subscriber dies without
  // writing, instead of blocking.
  close(pipe_ends[1]);
  usleep(500000);

  std::vector<std::unique_ptr<Publisher>> publishers;
  for (int i = 0; i < stations; ++i) {
    auto p = std::make_unique<Publisher>();
    for (ChannelState& c : p->station.Channels) c.Present = true;
    PublishSettings settings;
    settings.BROKER_URL = "mqtt://127.0.0.1:" + std::to_string(port);
    settings.STATION_ID = "load" + std::to_string(i);
    std::string refusal;
    p->publishing = StartPublishing(p->station, settings, "{\"state\":\"online\"}", refusal);
    if (!p->publishing) {
      state.SkipWithError(refusal.c_str());
      return;
    }
    publishers.push_back(std::move(p));
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));

  long sent = 0;
  double broker_cpu = 0, own_cpu = 0, wall = 0;
  for (auto _ : state) {
    const double broker_before = ProcessCpuSeconds(broker);
    const double own_before = SelfCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < kSeconds; ++s) {
      for (auto& p : publishers) {
        TellReport(p->station, true);
        sent += kChannelCount;
      }
      // The deadline counts from the start, not from the end of the round, so delays do not add
      // up: a round that takes 0.3 s sleeps 0.7 s.
      std::this_thread::sleep_until(start + std::chrono::seconds(s + 1));
    }
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    broker_cpu = ProcessCpuSeconds(broker) - broker_before;
    own_cpu = SelfCpuSeconds() - own_before;
  }
  std::size_t unsent = 0;
  // Finishing comes before the subscriber is told to stop, so late messages can still be counted.
  for (auto& p : publishers) unsent += p->publishing->client->Finish(std::chrono::seconds(30));
  publishers.clear();
  kill(subscriber, SIGTERM);
  char text[32] = {};
  // One byte is left unread so the text stays zero-terminated for stod.
  const ssize_t got = read(pipe_ends[0], text, sizeof text - 1);
  waitpid(subscriber, nullptr, 0);
  kill(broker, SIGTERM);
  waitpid(broker, nullptr, 0);

  state.counters["sent"] = static_cast<double>(sent);
  const double delivered = got > 0 ? std::stod(text) : 0;
  state.counters["delivered"] = delivered;
  // QoS 1 may deliver a message twice, so this is a net figure and can fall below zero.
  state.counters["lost"] = static_cast<double>(sent) - delivered;
  state.counters["unsent"] = static_cast<double>(unsent);
  state.counters["msgs_per_s"] = static_cast<double>(sent) / wall;
  state.counters["broker_cpu_percent"] = 100 * broker_cpu / wall;
  state.counters["publishers_cpu_percent"] = 100 * own_cpu / wall;
}
// A single iteration is needed for the rates: sent adds up across iterations, while wall and the
// CPU times keep only the last one.
BENCHMARK(BM_PublishersIntoOneBroker)
    ->ArgName("stations")
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
