// SPDX-License-Identifier: MIT
// The stations of a fab for bench/historian-scale: STATIONS stations of eight channels each, every
// one publishing a state message per channel each wall-clock second for SECONDS seconds, with
// QoS 1, over CONNECTIONS broker connections (a thread each). Each message's "sample" carries the
// millisecond of the day it was published, so the database can tell each message's lag from
// publish to commit. Prints the messages sent and acknowledged.
// Usage: kvx_historian_load PORT STATIONS SECONDS CONNECTIONS
#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "historian/message_time.h"

namespace {

using Clock = std::chrono::system_clock;

struct Connection {
  std::atomic<long> acked{0};
  long sent = 0;
};

void OnPublish(mosquitto*, void* data, int) {
  ++static_cast<Connection*>(data)->acked;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

void Publish(int port, int first, int count, int64_t start, int seconds, Connection& c) {
  mosquitto* mosq = mosquitto_new(nullptr, true, &c);
  mosquitto_publish_callback_set(mosq, OnPublish);
  mosquitto_int_option(mosq, MOSQ_OPT_SEND_MAXIMUM, 1000);
  if (mosquitto_connect(mosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) {
    std::fprintf(stderr, "no broker on port %d\n", port);
    std::exit(1);
  }
  mosquitto_loop_start(mosq);
  for (int s = 0; s < seconds; ++s) {
    const int64_t second = start + s;
    while (NowMs() < second * 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string time = UtcText(second).substr(0, 19) + "+00:00";
    for (int station = first; station < first + count; ++station) {
      for (int ch = 1; ch <= 8; ++ch) {
        const int64_t ms = NowMs() % 86400000;
        const std::string topic =
            "kvx/st" + std::to_string(station) + "/ch" + std::to_string(ch) + "/state";
        const std::string payload = "{\"time\":\"" + time.substr(0, 10) + "T" +
                                    time.substr(11) + "\",\"sample\":" + std::to_string(ms) +
                                    ",\"channel\":" + std::to_string(ch) +
                                    ",\"sv\":50,\"pv\":" + std::to_string(40 + (s + ch) % 20) +
                                    ".5,\"fs\":100,\"unit\":\"sccm\",\"flow\":true,\"sum\":" +
                                    std::to_string(s) +
                                    ",\"safe\":false,\"fresh\":true}";
        mosquitto_publish(mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), 1, false);
        ++c.sent;
      }
    }
  }
  for (int wait = 0; wait < 600 && c.acked < c.sent; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  mosquitto_disconnect(mosq);
  mosquitto_loop_stop(mosq, false);
  mosquitto_destroy(mosq);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: kvx_historian_load PORT STATIONS SECONDS CONNECTIONS\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int stations = std::atoi(argv[2]);
  const int seconds = std::atoi(argv[3]);
  const int connections = std::atoi(argv[4]);
  mosquitto_lib_init();
  const int64_t start = NowMs() / 1000 + 2;
  std::vector<Connection> each(static_cast<std::size_t>(connections));
  std::vector<std::thread> threads;
  const int per = (stations + connections - 1) / connections;
  for (int c = 0; c < connections; ++c) {
    const int first = c * per;
    const int count = std::min(per, stations - first);
    if (count <= 0) break;
    threads.emplace_back(Publish, port, first, count, start, seconds, std::ref(each[c]));
  }
  for (auto& t : threads) t.join();
  long sent = 0, acked = 0;
  for (const auto& c : each) {
    sent += c.sent;
    acked += c.acked;
  }
  std::printf("first_second %lld\nsent %ld\nacknowledged %ld\n", static_cast<long long>(start),
              sent, acked);
  return sent == acked ? 0 : 1;
}
