#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>

#include "internal/models/media.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/http/representation.hpp"

namespace blog::handler {

// A picture ready to be sent, and the page-cache generation it was read in.
struct HeldPicture {
  std::shared_ptr<const platform::http::Representation> representation;
  std::uint64_t generation = 0;
};

// The pictures read from the database that are still in memory, wherever they are held: by the
// picture cache, or by answers that clients have not read yet. Each is in memory once: a request
// for a picture still alive gets that copy, and requests that miss while a picture is being read
// wait for that one read. Their bytes, with those set aside for the reads under way, stay within
// a bound: a read that could take them past it is refused before it begins.
class PictureMemory {
 public:
  struct Limits {
    std::size_t bytes;        // every picture alive and every read under way, in all
    std::size_t readReserve;  // set aside for a read under way, until its picture is counted
  };
  using Read = std::function<platform::Result<models::MediaFile>()>;

  explicit PictureMemory(Limits limits);

  // The refusal of a read that the bound leaves no room for.
  static const platform::Error& Full();

  // The picture `id` as read in `generation` or a later one: the copy in memory, the outcome of
  // the read under way (a failure as well), or else what `read` gives, or Full().
  platform::Result<HeldPicture> Get(std::int64_t id, std::uint64_t generation, const Read& read);

  // What the bound counts now.
  std::size_t Bytes() const;

 private:
  using Outcome = platform::Result<HeldPicture>;
  struct State;
  struct Picture;
  class Reservation;

  Outcome Lead(std::int64_t id, std::uint64_t serial, std::uint64_t generation,
               std::promise<Outcome>& promise, const Read& read);
  // The read's slot keeps the picture, or goes when there is none.
  void Land(std::int64_t id, std::uint64_t serial, const std::shared_ptr<const Picture>& picture);

  Limits limits_;
  std::shared_ptr<State> state_;
};

}  // namespace blog::handler
