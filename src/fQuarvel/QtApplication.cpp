/*
 * Implements the throttled event pump. Each ProcessMessages call counts itself, reads the clock
 * only once per kCallsPerClockCheck calls, and lets Qt process events only when kInterval has
 * passed since the last pass, recording the gaps and the time spent in events.
 */
#include "fQuarvel/QtApplication.h"

#include <QCoreApplication>

#include <algorithm>

namespace quarvel {

void QtApplication::ProcessMessages() {
  ++stats_.calls;
  if (callsToClockCheck_ > 0) {
    --callsToClockCheck_;
    return;
  }
  callsToClockCheck_ = kCallsPerClockCheck - 1;
  const Clock::time_point now = Clock::now();
  if (now - last_ < kInterval) return;
  const int64_t gapMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count();
  stats_.longestGapMs = std::max(stats_.longestGapMs, gapMs);
  ++stats_.eventPasses;
  QCoreApplication::processEvents();
  // The clock is read again after processing, so time spent handling events does not count toward
  // the next interval.
  last_ = Clock::now();
  stats_.inEvents += last_ - now;
}

void QtApplication::Reset() {
  stats_ = {};
  last_ = Clock::now();
}

}  // namespace quarvel
