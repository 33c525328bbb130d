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
  // The clock is read only every kCallsPerClockCheck calls: a record takes about a
  // microsecond, so this still notices the interval's end within a fraction of it.
  static constexpr uint32_t kCallsPerClockCheck = 32;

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
  uint32_t callsToClockCheck_ = 0;
  Stats stats_;
};

}  // namespace quarvel
