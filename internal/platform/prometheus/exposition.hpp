#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace platform::prometheus {

using Label = std::pair<std::string_view, std::string_view>;

// Builds a page in the Prometheus text exposition format (version 0.0.4). Each family is
// announced once, then its samples follow; label values are escaped, so any text is safe there.
class Exposition {
 public:
  static constexpr std::string_view kContentType = "text/plain; version=0.0.4; charset=utf-8";

  // Writes the HELP and TYPE lines; `type` is "counter", "gauge" or "histogram".
  void Family(std::string_view name, std::string_view type, std::string_view help);
  void Sample(std::string_view name, std::initializer_list<Label> labels, double value);
  void Sample(std::string_view name, double value) { Sample(name, {}, value); }

  const std::string& Text() const { return text_; }

 private:
  void Labels(std::initializer_list<Label> labels, const Label* extra);
  friend class Histogram;
  void LabelledSample(std::string_view name, std::initializer_list<Label> labels,
                      const Label* extra, double value);

  std::string text_;
};

}  // namespace platform::prometheus
