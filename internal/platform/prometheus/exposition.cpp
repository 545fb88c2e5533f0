/*
 * Appends metric lines to one growing string. Family writes the header lines, and both public and
 * histogram samples end in LabelledSample, which adds name, labels and value. The caller keeps the
 * order: a family first, then its samples.
 */
#include "internal/platform/prometheus/exposition.hpp"

#include <charconv>
#include <cmath>

namespace platform::prometheus {

namespace {

// A raw newline would end the line early, so it becomes a backslash and an n. Quotes are escaped
// only in label values, which are quoted; help text is not.
void AppendEscaped(std::string& out, std::string_view text, bool quoteToo) {
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' && quoteToo) {
      out += "\\\"";
    } else {
      out += c;
    }
  }
}

void AppendNumber(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value > 0 ? "+Inf" : "-Inf";
  } else {
    char buffer[32];
    // Gives the shortest text that reads back as the same double, such as 0.5, which fits in the
    // buffer.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc{} ? end : buffer);
  }
}

}  // namespace

void Exposition::Family(std::string_view name, std::string_view type, std::string_view help) {
  text_ += "# HELP ";
  text_ += name;
  text_ += ' ';
  AppendEscaped(text_, help, false);
  text_ += "\n# TYPE ";
  text_ += name;
  text_ += ' ';
  text_ += type;
  text_ += '\n';
}

void Exposition::Sample(std::string_view name, std::initializer_list<Label> labels, double value) {
  LabelledSample(name, labels, nullptr, value);
}

void Exposition::LabelledSample(std::string_view name, std::initializer_list<Label> labels,
                                const Label* extra, double value) {
  text_ += name;
  Labels(labels, extra);
  text_ += ' ';
  AppendNumber(text_, value);
  text_ += '\n';
}

void Exposition::Labels(std::initializer_list<Label> labels, const Label* extra) {
  // With no labels the braces are left out altogether.
  if (labels.size() == 0 && extra == nullptr) return;
  text_ += '{';
  bool first = true;
  auto add = [&](const Label& label) {
    if (!first) text_ += ',';
    first = false;
    text_ += label.first;
    text_ += "=\"";
    AppendEscaped(text_, label.second, true);
    text_ += '"';
  };
  for (const Label& label : labels) add(label);
  // The extra label comes last, as in {method="GET",le="0.5"}.
  if (extra != nullptr) add(*extra);
  text_ += '}';
}

}  // namespace platform::prometheus
