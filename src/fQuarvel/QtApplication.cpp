#include "fQuarvel/QtApplication.h"

#include <QCoreApplication>

namespace quarvel {

void QtApplication::ProcessMessages() {
  ++stats_.calls;
  const Clock::time_point now = Clock::now();
  const Clock::duration gap = now - last_;
  if (gap < kInterval) return;
  if (gap > stats_.longestGap) stats_.longestGap = gap;
  ++stats_.eventPasses;
  QCoreApplication::processEvents();
  last_ = Clock::now();
}

void QtApplication::Reset() {
  stats_ = {};
  last_ = Clock::now();
}

}  // namespace quarvel
