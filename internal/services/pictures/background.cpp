/*
 * Runs the picture service's catch-up pass over stored pictures on its own thread and logs the
 * outcome. The returned jthread holds its own share of the service provider; destroying it
 * requests the stop that ProcessStored watches and then joins.
 */
#include "internal/services/pictures/background.hpp"

#include <chrono>
#include <string>

#include "internal/platform/log/log.hpp"

namespace blog::pictures {

std::jthread ProcessStoredInBackground(std::shared_ptr<const IServiceProvider> sp) {
  return std::jthread([sp = std::move(sp)](std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    // A stop ends the pass early but still as a success, so the count logged below may cover only
    // some of the pending pictures.
    auto processed = sp->GetPictureService().ProcessStored(platform::Context{}, stop);
    if (!processed) {
      platform::log::Print("pictures: processing the stored pictures failed: " +
                           processed.error().Text());
      return;
    }
    if (*processed == 0) return;  // the usual start: every picture is done
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    platform::log::Print("pictures: " + std::to_string(*processed) +
                         " stored pictures processed in " + std::to_string(ms) + " ms");
  });
}

}  // namespace blog::pictures
