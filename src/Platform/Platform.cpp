#include "Platform/Platform.h"

#include <utility>

namespace quarvel {
namespace {

// The process's one platform, created on first use.
std::unique_ptr<Platform>& Slot() {
  static std::unique_ptr<Platform> platform;
  return platform;
}

}  // namespace

Platform& CurrentPlatform() {
  auto& slot = Slot();
  if (!slot) slot = MakeNativePlatform();
  return *slot;
}

std::unique_ptr<Platform> SetCurrentPlatform(std::unique_ptr<Platform> p) {
  return std::exchange(Slot(), std::move(p));
}

}  // namespace quarvel
