#include <benchmark/benchmark.h>

#include <string>

#include "internal/platform/password/argon2id.hpp"
#include "internal/platform/password/credentials.hpp"
#include "internal/platform/password/phc.hpp"

namespace {

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "tR9$mWq2#zLx8&Pv";

const std::string& NewHash() {
  static const std::string hash = *platform::password::HashPassword(kPassword);
  return hash;
}

// The login check of an admin request with ADMIN_PASSWORD: user and password compared.
void BM_ClearPasswordCheck(benchmark::State& state) {
  const auto check = platform::password::PlainCredentials(kUser, kPassword);
  for (auto _ : state) benchmark::DoNotOptimize(check(kUser, kPassword));
  state.SetItemsProcessed(state.iterations());
}

// The same with ADMIN_PASSWORD_HASH, once the first request has verified the password: the
// memo answers.
void BM_HashedPasswordRemembered(benchmark::State& state) {
  const auto check = *platform::password::HashedCredentials(kUser, NewHash());
  if (!check(kUser, kPassword)) state.SkipWithError("the password was refused");
  for (auto _ : state) benchmark::DoNotOptimize(check(kUser, kPassword));
  state.SetItemsProcessed(state.iterations());
}

// One full verification at the costs of a new hash: what the first request (and a wrong
// password, each time) costs.
void BM_Argon2idVerify(benchmark::State& state) {
  const auto hash = *platform::password::ParseArgon2id(NewHash());
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::password::VerifyArgon2id(hash, kPassword));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ClearPasswordCheck);
BENCHMARK(BM_ClearPasswordCheck)->Threads(4);
BENCHMARK(BM_HashedPasswordRemembered);
BENCHMARK(BM_HashedPasswordRemembered)->Threads(4);
BENCHMARK(BM_Argon2idVerify)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
