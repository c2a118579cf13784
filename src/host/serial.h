// One turn at a time through the bridge. The natives and the bridge's entry points share the one
// facade object, so each holds the bridge's lock for the whole of its call: a host that calls them
// from several threads at once has them run one after another, each whole. The lock is recursive
// because the entry points call one another (a native calls DRunNivaro, which calls
// processImage).
#pragma once

#include <mutex>

namespace quarnel {

std::recursive_mutex& bridge_mutex();

// Holds the bridge's lock from its construction to the end of the scope.
class BridgeTurn {
 public:
  BridgeTurn() : hold_(bridge_mutex()) {}

 private:
  std::lock_guard<std::recursive_mutex> hold_;
};

}  // namespace quarnel
