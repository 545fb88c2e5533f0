#pragma once

#include <memory>
#include <thread>

#include "internal/interfaces/service_provider.hpp"

namespace blog::pictures {

// Once the server listens: brings the pictures stored before their processing existed (or
// whose processing a stop cut short) to the end, and logs how many. Stops between two pictures
// when asked.
std::jthread ProcessStoredInBackground(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::pictures
