#pragma once

// Internal to the server: included only by its own .cpp files, since it shows Asio's types.

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <memory>

#include "internal/platform/fiber/fiber.hpp"

namespace platform::http {

// Wakes the fibers of one connection through its executor, so that a handler carries on in
// step with the connection's other completions. `parked` counts the fibers of the
// connection's loop that wait now, at most `most` of them.
std::shared_ptr<fiber::Waker> LoopWaker(boost::asio::any_io_executor executor,
                                        std::atomic<unsigned>& parked, unsigned most);

}  // namespace platform::http
