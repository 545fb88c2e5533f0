#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::handler {

// The addresses that imported articles and tags had on the blog they came from: a request for
// one gets a 301 to the new address. Each answer, found or not, is kept in memory (up to
// 10,000 of them) until the page cache is next emptied.
class OldAddresses {
 public:
  explicit OldAddresses(std::shared_ptr<const IServiceProvider> sp) : sp_(std::move(sp)) {}

  // The fallback of the route table: a path that no route matches. Otherwise the 404.
  platform::Error Serve(platform::http::Context& c);
  // A layer over "/": the main page's address with a post or page number ("/?p=123"), which
  // the main page does not read, goes to that post; anything else passes on.
  platform::Error ServeNumbered(platform::http::Context& c);

 private:
  // The new address of the key, or nullopt.
  platform::Result<std::optional<std::string>> Find(const platform::Context& ctx,
                                                    const std::string& key);

  std::shared_ptr<const IServiceProvider> sp_;
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  std::unordered_map<std::string, std::optional<std::string>> known_;
};

}  // namespace blog::handler
