#include "internal/services/handler/picture_memory.hpp"

#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "internal/platform/fiber/fiber.hpp"

namespace blog::handler {

namespace {

namespace http = platform::http;

// How often a miss on a fiber looks whether the read it waits for has ended (a read takes
// milliseconds). The read may run on a fiber of the same thread, which a blocking wait would
// never let carry on.
constexpr auto kLookEvery = std::chrono::milliseconds(1);

platform::Result<HeldPicture> Await(const std::shared_future<platform::Result<HeldPicture>>& read) {
  if (platform::fiber::OnFiber()) {
    while (read.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      platform::fiber::Pause(kLookEvery);
    }
  }
  return read.get();
}

}  // namespace

// Nothing that holds a picture is let go while `mu` is held: the picture's end takes it.
struct PictureMemory::State {
  struct Slot {
    std::uint64_t serial = 0;
    std::uint64_t generation = 0;
    std::shared_future<Outcome> reading;   // while the read runs
    std::weak_ptr<const Picture> picture;  // once it has ended well
  };

  std::mutex mu;
  std::size_t bytes = 0;
  std::uint64_t serials = 0;
  std::unordered_map<std::int64_t, Slot> slots;
};

// A picture's bytes and what its answers need besides, counted for as long as anything holds
// them; its slot goes with it.
struct PictureMemory::Picture {
  Picture(std::shared_ptr<State> s, std::int64_t i, std::uint64_t n, models::MediaFile file)
      : state(std::move(s)),
        id(i),
        serial(n),
        bytes(std::move(file.Bytes)),
        mediaType(std::move(file.MediaType)),
        etag("\"" + file.Sha256 + "\"") {
    std::lock_guard lock(state->mu);
    state->bytes += bytes.size();
  }
  ~Picture() {
    std::lock_guard lock(state->mu);
    state->bytes -= bytes.size();
    auto it = state->slots.find(id);
    if (it != state->slots.end() && it->second.serial == serial) state->slots.erase(it);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // A representation whose bytes keep the whole picture alive.
  static std::shared_ptr<const http::Representation> Represent(
      const std::shared_ptr<const Picture>& picture) {
    return std::make_shared<const http::Representation>(
        std::shared_ptr<const std::string>(picture, &picture->bytes), picture->mediaType,
        picture->etag, platform::compress::Effort::kFast);
  }

  const std::shared_ptr<State> state;
  const std::int64_t id;
  const std::uint64_t serial;
  const std::string bytes;
  const std::string mediaType;
  const std::string etag;
};

// The bytes set aside for a read under way, counted by Get and given back at the read's end.
class PictureMemory::Reservation {
 public:
  Reservation(State& state, std::size_t bytes) : state_(state), bytes_(bytes) {}
  ~Reservation() {
    std::lock_guard lock(state_.mu);
    state_.bytes -= bytes_;
  }
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;

 private:
  State& state_;
  std::size_t bytes_;
};

PictureMemory::PictureMemory(Limits limits) : limits_(limits), state_(std::make_shared<State>()) {}

const platform::Error& PictureMemory::Full() {
  static const platform::Error full =
      platform::Error::Status(503, "the pictures in memory leave no room for another");
  return full;
}

platform::Result<HeldPicture> PictureMemory::Get(std::int64_t id, std::uint64_t generation,
                                                 const Read& read) {
  // Declared before the lock is taken, so that they are let go after it.
  std::shared_ptr<const Picture> alive;
  std::shared_future<Outcome> reading;
  State::Slot replaced;
  std::promise<Outcome> promise;
  std::uint64_t serial = 0;
  std::uint64_t aliveGeneration = 0;
  {
    std::lock_guard lock(state_->mu);
    auto it = state_->slots.find(id);
    if (it != state_->slots.end() && it->second.generation >= generation) {
      reading = it->second.reading;
      if (!reading.valid()) alive = it->second.picture.lock();
      aliveGeneration = it->second.generation;
    }
    if (!reading.valid() && !alive) {
      if (state_->bytes + limits_.readReserve > limits_.bytes) return platform::Fail(Full());
      state_->bytes += limits_.readReserve;
      serial = ++state_->serials;
      State::Slot slot{serial, generation, promise.get_future().share(), {}};
      if (it == state_->slots.end()) {
        state_->slots.emplace(id, std::move(slot));
      } else {
        replaced = std::exchange(it->second, std::move(slot));
      }
    }
  }
  if (alive) return HeldPicture{Picture::Represent(alive), aliveGeneration};
  if (reading.valid()) return Await(reading);
  return Lead(id, serial, generation, promise, read);
}

PictureMemory::Outcome PictureMemory::Lead(std::int64_t id, std::uint64_t serial,
                                           std::uint64_t generation, std::promise<Outcome>& promise,
                                           const Read& read) {
  Reservation reserved(*state_, limits_.readReserve);
  try {
    auto file = read();
    std::shared_ptr<const Picture> picture;
    if (file) picture = std::make_shared<const Picture>(state_, id, serial, std::move(*file));
    const Outcome outcome = picture ? Outcome(HeldPicture{Picture::Represent(picture), generation})
                                    : platform::Fail(file.error());
    promise.set_value(outcome);
    Land(id, serial, picture);
    return outcome;
  } catch (...) {
    // The waiting misses end as this one does, with the same exception.
    promise.set_exception(std::current_exception());
    Land(id, serial, nullptr);
    throw;
  }
}

void PictureMemory::Land(std::int64_t id, std::uint64_t serial,
                         const std::shared_ptr<const Picture>& picture) {
  std::shared_future<Outcome> read;
  std::lock_guard lock(state_->mu);
  auto it = state_->slots.find(id);
  if (it == state_->slots.end() || it->second.serial != serial) return;
  read = std::move(it->second.reading);
  if (picture) {
    it->second.picture = picture;
  } else {
    state_->slots.erase(it);
  }
}

std::size_t PictureMemory::Bytes() const {
  std::lock_guard lock(state_->mu);
  return state_->bytes;
}

}  // namespace blog::handler
