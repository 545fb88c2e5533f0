// Reads a password from standard input and prints its Argon2id hash, the value of
// ADMIN_PASSWORD_HASH. One final line feed (and carriage return) is not part of the password.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "internal/platform/password/argon2id.hpp"
#include "internal/platform/password/credentials.hpp"

int main() {
  std::string password((std::istreambuf_iterator<char>(std::cin)),
                       std::istreambuf_iterator<char>());
  if (password.ends_with('\n')) password.pop_back();
  if (password.ends_with('\r')) password.pop_back();
  if (password.empty()) {
    std::fputs("hash-password: the password on standard input is empty\n", stderr);
    return 1;
  }
  if (password.size() > platform::password::kMaxPasswordBytes) {
    std::fprintf(stderr, "hash-password: the password is longer than %zu bytes\n",
                 platform::password::kMaxPasswordBytes);
    return 1;
  }
  auto hash = platform::password::HashPassword(password);
  if (!hash) {
    std::fprintf(stderr, "hash-password: %s\n", hash.error().Text().c_str());
    return 1;
  }
  std::printf("%s\n", hash->c_str());
  return 0;
}
