#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace platform::http {

// The nine request methods, in the order in which an "Allow" header lists them.
enum class Method { GET, HEAD, POST, PUT, DELETE_, CONNECT, OPTIONS, TRACE, PATCH };

inline constexpr int kMethodCount = 9;

// A set of methods, one bit per Method.
using Methods = unsigned;

constexpr Methods Bit(Method m) { return 1u << static_cast<unsigned>(m); }

inline constexpr Methods kGet = Bit(Method::GET);
inline constexpr Methods kHead = Bit(Method::HEAD);
inline constexpr Methods kPost = Bit(Method::POST);
inline constexpr Methods kGetHead = kGet | kHead;
inline constexpr Methods kAllMethods = (1u << kMethodCount) - 1;

// The method's name as it travels on the wire ("DELETE", not "DELETE_").
std::string_view MethodName(Method m);

// The method named exactly (capitals only); nullopt for anything else, "get" included.
std::optional<Method> ParseMethod(std::string_view name);

}  // namespace platform::http
