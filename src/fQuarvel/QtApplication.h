// The core's "application" for the window: lets Qt process pending events while a pass runs,
// at most once every ~15 ms, so a pass that calls it per record pays only a clock read.
#pragma once

#include <chrono>
#include <cstdint>

#include "NTFSQuery/Interfaces.h"

namespace quarvel {

class QtApplication : public Application {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{15};

  void ProcessMessages() override;

  // Statistics of the calls since the last Reset, for measurements.
  struct Stats {
    int64_t calls = 0;
    int64_t eventPasses = 0;
    int64_t longestGapMs = 0;    // longest time between two event passes
    Clock::duration inEvents{};  // time spent processing events
  };
  void Reset();
  const Stats& stats() const { return stats_; }

 private:
  Clock::time_point last_ = Clock::now();
  Stats stats_;
};

}  // namespace quarvel
