// What one file record contributes to its catalogue entry.
#pragma once

#include <cstdint>

namespace quarvel {

struct RecordSummary {
  int64_t ParentRecordNumber = 0;
  int64_t DataSize = 0;
  uint32_t Attributes = 0;
};

}  // namespace quarvel
