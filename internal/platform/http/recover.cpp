#include <exception>

#include "internal/platform/http/layers.hpp"

namespace platform::http {

Handler Recover() {
  return [](Context& ctx) -> platform::Error {
    try {
      return ctx.Next();
    } catch (const platform::Error& e) {
      // An empty error would read as success and send a half-built response.
      return e ? e : platform::Error("an empty error was thrown");
    } catch (const std::exception& e) {
      return platform::Error(e.what());
    } catch (const std::string& s) {
      return platform::Error(s);
    } catch (const char* s) {
      return platform::Error(s ? s : "");
    } catch (...) {
      return platform::Error("unknown exception");
    }
  };
}

}  // namespace platform::http
