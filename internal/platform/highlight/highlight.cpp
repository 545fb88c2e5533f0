/*
 * Turns source text into HTML spans with "hl-" classes through the KSyntaxHighlighting library.
 * Code borrows a Highlighter from a process-wide pool, finds the language's definition in it and
 * runs its HtmlHighlighter line by line. The library calls back applyFormat for formatted
 * stretches, and ClassOf picks the class for each. The lease gives the highlighter back when Code
 * returns, on the early exits too.
 */
#include "internal/platform/highlight/highlight.hpp"

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>
#include <QString>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "internal/platform/html/escape.hpp"
#include "internal/platform/text/ascii.hpp"

namespace platform::highlight {

namespace {

namespace ksh = KSyntaxHighlighting;
using Style = ksh::Theme::TextStyle;

// Short names authors write after a code fence, to the name of the syntax definition.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kAliases{{
    {"c", "C"},       {"h", "C"},        {"cpp", "C++"},       {"c++", "C++"},
    {"cc", "C++"},    {"hpp", "C++"},    {"sql", "SQL"},       {"go", "Go"},
    {"golang", "Go"}, {"py", "Python"},  {"js", "JavaScript"}, {"ts", "TypeScript"},
    {"sh", "Bash"},   {"shell", "Bash"}, {"console", "Bash"},  {"yml", "YAML"},
    {"rs", "Rust"},   {"patch", "Diff"}, {"html", "HTML"},     {"xml", "XML"},
    {"json", "JSON"}, {"diff", "Diff"},
}};

// Picks the class from the format's text style, so the theme's colours play no part. An empty
// result means text without a span. In a diff, formats with names not listed here fall through to
// the style switch.
std::string_view ClassOf(const ksh::Format& format, bool diff) {
  if (diff) {
    // The diff definition colours whole lines; its own names say which.
    const QString name = format.name();
    if (name == QLatin1String("Added line")) return "hl-inserted";
    if (name == QLatin1String("Removed line")) return "hl-deleted";
    if (name == QLatin1String("Header") || name == QLatin1String("File")) return "hl-meta";
  }
  switch (format.textStyle()) {
    case Style::Keyword:
    case Style::ControlFlow:
      return "hl-keyword";
    case Style::Function:
      return "hl-function";
    case Style::Variable:
      return "hl-variable";
    case Style::BuiltIn:
    case Style::Extension:
      return "hl-builtin";
    case Style::Preprocessor:
    case Style::Import:
    case Style::Attribute:
    case Style::Annotation:
      return "hl-meta";
    case Style::Char:
    case Style::String:
    case Style::VerbatimString:
    case Style::SpecialString:
      return "hl-string";
    case Style::SpecialChar:
      return "hl-escape";
    case Style::DataType:
      return "hl-type";
    case Style::DecVal:
    case Style::BaseN:
    case Style::Float:
    case Style::Constant:
      return "hl-number";
    case Style::Comment:
    case Style::Documentation:
    case Style::CommentVar:
    case Style::RegionMarker:
      return "hl-comment";
    case Style::Alert:
    case Style::Error:
      return "hl-error";
    default:
      return {};
  }
}

void AppendEscaped(std::string& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  html::AppendEscaped(out,
                      std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Writes one line as spans, filling what the definition leaves unformatted as plain text.
class HtmlHighlighter final : public ksh::AbstractHighlighter {
 public:
  // Newlines are written between lines, outside the spans. The split keeps empty lines, so "a\n"
  // gives "a" and "", and the final newline survives. The members are reset for each text, so one
  // object serves many texts, but only one at a time.
  std::string Run(const ksh::Definition& definition, const ksh::Theme& theme, const QString& code) {
    setDefinition(definition);
    setTheme(theme);
    diff_ = definition.name() == QLatin1String("Diff");
    out_.clear();
    ksh::State state;
    const QStringList lines = code.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) out_ += '\n';
      line_ = lines[i];
      written_ = 0;
      // The state left by one line feeds the next, which keeps a block comment or multi-line
      // string open across lines. applyFormat runs inside this call, so line_ and written_ must be
      // set before it.
      state = highlightLine(line_, state);
      if (written_ < line_.size()) AppendEscaped(out_, line_.mid(written_));
    }
    return std::move(out_);
  }

 protected:
  void applyFormat(int offset, int length, const ksh::Format& format) override {
    // A stretch that starts before written_ is dropped, so no text is written twice.
    if (length <= 0 || offset < written_) return;
    // Offsets count UTF-16 units of line_, so the line is cut before its conversion to UTF-8. With
    // written_ at 3 and a format at offset 5 of length 4, units 3 and 4 go out plain, 5 to 8 in
    // the span, and written_ becomes 9.
    if (offset > written_) AppendEscaped(out_, line_.mid(written_, offset - written_));
    const std::string_view cls = ClassOf(format, diff_);
    if (cls.empty()) {
      AppendEscaped(out_, line_.mid(offset, length));
    } else {
      out_ += "<span class=\"";
      out_ += cls;
      out_ += "\">";
      AppendEscaped(out_, line_.mid(offset, length));
      out_ += "</span>";
    }
    written_ = offset + length;
  }

 private:
  std::string out_;
  QString line_;
  qsizetype written_ = 0;
  bool diff_ = false;
};

// One set of definitions and a highlighter over them. The definitions load lazily and are not
// safe for concurrent use, so each is used by one thread at a time.
struct Highlighter {
  ksh::Repository repository;
  std::map<std::string, ksh::Definition, std::less<>> byLowerName;
  HtmlHighlighter html;

  Highlighter() {
    for (const ksh::Definition& d : repository.definitions())
      byLowerName.emplace(text::LowerAscii(d.name().toStdString()), d);
  }

  ksh::Definition Find(std::string_view language) {
    std::string name = text::LowerAscii(language);
    // Aliases are compared in lower case and replaced by the lower-cased full name, the form of
    // the map's keys: "H" becomes "h", then "c".
    for (const auto& [alias, full] : kAliases) {
      if (alias == name) name = text::LowerAscii(full);
    }
    if (auto it = byLowerName.find(name); it != byLowerName.end()) return it->second;
    // An unknown name is tried as a file extension, "rb" as "code.rb". Without a match the
    // definition is invalid, which Code checks.
    return repository.definitionForFileName(QStringLiteral("code.") + QString::fromStdString(name));
  }
};

// Highlighters lent to one caller at a time, made on first need, as many as there are cores
// at most; a caller beyond that waits for one to come back.
class Pool {
 public:
  // Owns a highlighter while it is lent and returns it on destruction, so the pool must outlive
  // the lease. It can be neither copied nor moved; Take builds it directly in the caller's
  // variable.
  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Highlighter> h) : pool_(pool), h_(std::move(h)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.Return(std::move(h_)); }
    Highlighter* operator->() const { return h_.get(); }

   private:
    Pool& pool_;
    std::unique_ptr<Highlighter> h_;
  };

  Lease Take() {
    std::unique_lock lock(mutex_);
    // made_ counts the idle and the lent highlighters together, so at the limit a caller can only
    // wait for a return.
    returned_.wait(lock, [&] { return !idle_.empty() || made_ < kMax; });
    if (idle_.empty()) {
      // The place is claimed under the lock, while the slow construction runs outside it, so other
      // threads can take and return highlighters meanwhile.
      ++made_;
      lock.unlock();
      return Lease(*this, std::make_unique<Highlighter>());
    }
    std::unique_ptr<Highlighter> h = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(h));
  }

 private:
  void Return(std::unique_ptr<Highlighter> h) {
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(std::move(h));
    }
    returned_.notify_one();
  }

  // hardware_concurrency() may return 0 when the number is unknown; a limit of 0 would leave the
  // first caller waiting forever.
  const std::size_t kMax = std::max(1u, std::thread::hardware_concurrency());
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Highlighter>> idle_;
  std::size_t made_ = 0;
};

Pool& Highlighters() {
  static Pool pool;
  return pool;
}

}  // namespace

std::optional<std::string> Code(std::string_view language, std::string_view code) {
  if (language.empty()) return std::nullopt;
  const QString text = QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
  // Invalid UTF-8 decodes to replacement characters, so comparing the round trip with the input
  // rejects text that the conversion would alter.
  if (text.toUtf8() != QByteArray::fromRawData(code.data(), static_cast<qsizetype>(code.size())))
    return std::nullopt;

  // Declared before definition, so that definition is destroyed first, while this thread still
  // holds the highlighter it came from.
  const Pool::Lease h = Highlighters().Take();
  const ksh::Definition definition = h->Find(language);
  if (!definition.isValid()) return std::nullopt;
  return h->html.Run(definition, h->repository.defaultTheme(), text);
}

}  // namespace platform::highlight
