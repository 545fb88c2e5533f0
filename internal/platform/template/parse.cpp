/*
 * Turns template text into a Tree in one forward pass by recursive descent. ParseList pulls input
 * through Next, which hands back literal text and the tokens of the action after it; the grammar
 * methods then work on that token list alone. A block parses its body by calling ParseList again,
 * and gets back the end or else action that stopped it. All of them share the read position, the
 * pending trim flag, the line counter and the slot counter, so pieces must be read strictly in
 * source order. The first error travels up through Result and ends the parse.
 */
#include "internal/platform/template/parse.hpp"

#include <cctype>
#include <optional>
#include <span>
#include <utility>

#include "internal/platform/text/integer.hpp"

namespace platform::tmpl {

namespace {

enum class Tok {
  Ident,
  Field,
  Dot,
  Var,
  String,
  Int,
  LParen,
  RParen,
  Pipe,
  Declare,
  Assign,
  Comma
};

struct Token {
  Tok kind;
  std::string text;                 // identifier, variable name, or decoded string
  std::vector<std::string> fields;  // the field chain written right after the token
  std::int64_t number = 0;
  bool adjacent = false;  // no white space before the token
};

struct Action {
  std::vector<Token> tokens;
  int line = 0;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The cast matters: std::isalpha is undefined for negative values, which a plain char above 127
// can be.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

class Parser {
 public:
  Parser(std::string_view name, std::string_view src, const FuncResolver& resolve)
      : name_(name), src_(src), resolve_(resolve) {}

  // The outermost list may only stop at the end of input. An action returned here is an end or
  // else with no open block. The slot count is read last, when every node has taken its number.
  Result<Tree> Run() {
    Tree tree;
    tree.name = std::string(name_);
    auto end = ParseList(tree.nodes);
    if (!end) return Fail(end.error());
    if (*end) return Fail(ErrorAt((*end)->line, "unexpected {{" + Describe(**end) + "}}"));
    tree.slots = slots_;
    return tree;
  }

 private:
  // What ended a list: nothing (end of input) or an {{end}} / {{else ...}} action.
  using Terminator = std::optional<Action>;

  Error ErrorAt(int line, std::string_view what) const {
    return Error("template: " + std::string(name_) + ":" + std::to_string(line) + ": " +
                 std::string(what));
  }

  // The text of the first token. For an action that ended a list this is "end" or "else", which is
  // how the block methods tell them apart.
  static std::string Describe(const Action& a) {
    return a.tokens.empty() ? std::string() : a.tokens.front().text;
  }

  // Counts newlines from where the last call stopped, so the source is scanned once in total.
  // Positions must therefore never go backwards: an earlier one would get the line already
  // reached. For "a\nb{{x}}" the action opens at 3, one newline lies before it, and the result is
  // 2.
  int LineAt(std::size_t pos) {
    for (; counted_ < pos && counted_ < src_.size(); ++counted_) {
      if (src_[counted_] == '\n') ++line_;
    }
    return line_;
  }

  // Reads the next piece of input: literal text into `text`, then, if an action follows,
  // its tokens. Returns false at the end of input with no action.
  Result<bool> Next(std::string& text, Action& action) {
    text.clear();
    action = {};
    for (;;) {
      std::size_t open = src_.find("{{", pos_);
      std::string_view chunk =
          src_.substr(pos_, open == std::string_view::npos ? open : open - pos_);
      // A closing trim marker applies only to the text directly after it, so the flag is dropped
      // even when that text is empty.
      if (trim_next_) {
        while (!chunk.empty() && IsSpace(chunk.front())) chunk.remove_prefix(1);
        trim_next_ = false;
      }
      if (open == std::string_view::npos) {
        text.append(chunk);
        // With the position at the end, another call finds no text and returns false again.
        pos_ = src_.size();
        return false;
      }
      std::size_t p = open + 2;
      text.append(chunk);
      // The dash is a trim marker only when white space follows; {{-3}} keeps its sign and lexes
      // as a number.
      if (p + 1 < src_.size() && src_[p] == '-' && IsSpace(src_[p + 1])) {
        // Trims the text gathered so far, which may span comments.
        text.resize(TrimRight(text).size());
        p += 2;
      }
      // This also brings line_ up to the opening delimiter, which SkipComment relies on for its
      // error lines.
      action.line = LineAt(open);
      auto comment = SkipComment(p);
      if (!comment) return Fail(comment.error());
      // Text on both sides of a comment stays one piece.
      if (*comment) continue;
      if (Error e = Lex(p, action)) return Fail(e);
      return true;
    }
  }

  // Skips `/* ... */ }}` at `p` when a comment starts there.
  Result<bool> SkipComment(std::size_t p) {
    while (p < src_.size() && IsSpace(src_[p])) ++p;
    // p is a copy, so returning false leaves the position alone and Lex starts where the caller
    // was. Comparing at the very end of the source is allowed and simply fails to match.
    if (src_.compare(p, 2, "/*") != 0) return false;
    std::size_t close = src_.find("*/", p + 2);
    if (close == std::string_view::npos) return Fail(ErrorAt(line_, "unclosed comment"));
    p = close + 2;
    while (p < src_.size() && IsSpace(src_[p])) ++p;
    bool trim = false;
    // Unlike in Lex, the dash needs no white space before it here. Stepping over it leaves p on
    // the "}}" that the next check expects.
    if (src_.compare(p, 3, "-}}") == 0) {
      trim = true;
      ++p;
    }
    if (src_.compare(p, 2, "}}") != 0)
      return Fail(ErrorAt(line_, "comment ends before closing delimiter"));
    pos_ = p + 2;
    trim_next_ = trim;
    return true;
  }

  // Reads ".a.b" as "a" and "b". A dot with no name after it is left in place for the caller to
  // lex.
  void ReadChain(std::size_t& p, std::vector<std::string>& fields) {
    while (p + 1 < src_.size() && src_[p] == '.' && IsIdentStart(src_[p + 1])) {
      std::size_t start = ++p;
      while (p < src_.size() && IsIdentChar(src_[p])) ++p;
      fields.emplace_back(src_.substr(start, p - start));
    }
  }

  // The tokens of the action from `p` to its "}}" (or " -}}"), which ends it.
  Error Lex(std::size_t p, Action& action) {
    const int line = action.line;
    // Starts true so that the first token never counts as adjacent.
    bool spaced = true;
    for (;;) {
      if (p >= src_.size()) return ErrorAt(line, "unclosed action");
      if (IsSpace(src_[p])) {
        ++p;
        spaced = true;
        // Tested only right after white space, so the dash in "x -}}" closes the action while one
        // touching the previous token does not. White space is eaten one character at a time,
        // which brings p exactly onto the dash.
        if (src_.compare(p, 3, "-}}") == 0) {
          pos_ = p + 3;
          trim_next_ = true;
          return {};
        }
        continue;
      }
      // A "}}" inside a string never gets here, because LexString consumes the whole literal.
      if (src_.compare(p, 2, "}}") == 0) {
        pos_ = p + 2;
        return {};
      }
      Token t{};
      t.adjacent = !spaced;
      spaced = false;
      if (Error e = LexToken(p, line, t)) return e;
      action.tokens.push_back(std::move(t));
    }
  }

  // One token at `p`, which moves past it.
  Error LexToken(std::size_t& p, int line, Token& t) {
    // Lex has already checked that p is inside the source. The first character, with one of
    // lookahead for dots and signs, decides the kind of token.
    const char c = src_[p];
    if (c == '.' && !(p + 1 < src_.size() && IsIdentStart(src_[p + 1]))) {
      t.kind = Tok::Dot;
      t.text = ".";
      ++p;
    } else if (c == '.') {
      t.kind = Tok::Field;
      ReadChain(p, t.fields);
    } else if (c == '$' || IsIdentStart(c)) {
      // The first character is taken unconditionally, so a lone "$" is a variable of that name,
      // with an optional chain after it as in "$.a".
      const std::size_t start = p++;
      while (p < src_.size() && IsIdentChar(src_[p])) ++p;
      t.kind = c == '$' ? Tok::Var : Tok::Ident;
      t.text = std::string(src_.substr(start, p - start));
      ReadChain(p, t.fields);
    } else if (StartsNumber(p)) {
      return LexNumber(p, line, t);
    } else if (c == '"' || c == '`') {
      t.kind = Tok::String;
      return LexString(p, line, t.text);
    } else if (!LexPunctuation(p, t)) {
      return ErrorAt(line, std::string("unexpected character '") + c + "' in action");
    }
    return {};
  }

  // A sign starts a number only with a digit right behind it; otherwise it falls through to the
  // punctuation marks and is refused.
  bool StartsNumber(std::size_t p) const {
    const auto digit = [&](std::size_t i) {
      return i < src_.size() && std::isdigit(static_cast<unsigned char>(src_[i]));
    };
    return digit(p) || ((src_[p] == '-' || src_[p] == '+') && digit(p + 1));
  }

  Error LexNumber(std::size_t& p, int line, Token& t) {
    const std::size_t start = p;
    if (src_[p] == '-' || src_[p] == '+') ++p;
    while (p < src_.size() && std::isdigit(static_cast<unsigned char>(src_[p]))) ++p;
    const std::optional<std::int64_t> number = text::ParseInt64(src_.substr(start, p - start));
    // Refuses digits that ParseInt64 cannot convert and digits that run into a name. For "12ab"
    // the message quotes one character more than the digits, "12a", to show what was wrong.
    if (!number || (p < src_.size() && IsIdentChar(src_[p]))) {
      return ErrorAt(line, "bad number " + std::string(src_.substr(start, p - start + 1)));
    }
    t.number = *number;
    t.kind = Tok::Int;
    t.text = std::string(src_.substr(start, p - start));
    return {};
  }

  // Parentheses, "|", ",", ":=" and "="; false for any other character.
  bool LexPunctuation(std::size_t& p, Token& t) {
    // No mark is a prefix of another, so their order does not matter. A lone ":" matches none and
    // becomes an unexpected character.
    static constexpr std::pair<std::string_view, Tok> kMarks[] = {
        {"(", Tok::LParen}, {")", Tok::RParen},   {"|", Tok::Pipe},
        {",", Tok::Comma},  {":=", Tok::Declare}, {"=", Tok::Assign},
    };
    for (const auto& [mark, kind] : kMarks) {
      if (src_.compare(p, mark.size(), mark) != 0) continue;
      t.kind = kind;
      t.text = std::string(mark);
      p += mark.size();
      return true;
    }
    return false;
  }

  // A double-quoted string decodes escapes and must close on its own line. A backquoted one is
  // raw: backslashes and newlines are kept, and it runs to the next backquote. On success p is
  // just past the closing quote.
  Error LexString(std::size_t& p, int line, std::string& out) {
    const char quote = src_[p++];
    for (;;) {
      if (p >= src_.size() || (quote == '"' && src_[p] == '\n')) {
        return ErrorAt(line, "unterminated string");
      }
      char c = src_[p++];
      if (c == quote) return {};
      if (c != '\\' || quote == '`') {
        out += c;
        continue;
      }
      if (p >= src_.size()) return ErrorAt(line, "unterminated string");
      char e = src_[p++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case '\\':
          out += '\\';
          break;
        case '"':
          out += '"';
          break;
        case '\'':
          out += '\'';
          break;
        default:
          return ErrorAt(line, std::string("unknown escape \\") + e + " in string");
      }
    }
  }

  // ---- grammar ----

  Result<Terminator> ParseList(std::vector<Node>& out) {
    std::string text;
    Action action;
    for (;;) {
      // Must be taken before Next moves the position past the text. It is the line where the text
      // begins in the source, before any trimming.
      const int textLine = LineAt(pos_);
      auto more = Next(text, action);
      if (!more) return Fail(more.error());
      if (!text.empty()) {
        Node n;
        n.kind = Node::Kind::Text;
        n.line = textLine;
        n.text = std::move(text);
        text = {};
        out.push_back(std::move(n));
      }
      // An empty result means the input ran out. Run accepts that, while the block methods report
      // a missing end.
      if (!*more) return Terminator{};
      // From here on an action has at least one token, which ParseAction and the users of a
      // terminator rely on when they look at the first.
      if (action.tokens.empty()) return Fail(ErrorAt(action.line, "missing value for command"));
      const Token& head = action.tokens.front();
      // Only the bare word ends a list; a name with a field chain goes on as an ordinary action.
      // Extra words after it are left for the caller to judge, since "else if" is legal in some
      // blocks.
      if (head.kind == Tok::Ident && head.fields.empty() &&
          (head.text == "end" || head.text == "else")) {
        return Terminator{std::move(action)};
      }
      auto node = ParseAction(std::move(action));
      if (!node) return Fail(node.error());
      out.push_back(std::move(*node));
    }
  }

  // Takes the action by value because head and the spans passed on point into its tokens, which
  // must live until the node is built.
  Result<Node> ParseAction(Action action) {
    const Token& head = action.tokens.front();
    Node n;
    n.line = action.line;
    if (head.kind == Tok::Ident && head.fields.empty()) {
      if (head.text == "if" || head.text == "with") {
        return ParseBranch(head.text == "if" ? Node::Kind::If : Node::Kind::With,
                           std::span(action.tokens).subspan(1), action.line);
      }
      if (head.text == "range") return ParseRange(std::span(action.tokens).subspan(1), action.line);
      if (head.text == "template")
        return ParseTemplate(std::span(action.tokens).subspan(1), action.line);
      // With further words after it, this is no longer the keyword and is looked up as a function
      // by the pipeline below.
      if (head.text == "embed" && action.tokens.size() == 1) {
        n.kind = Node::Kind::Embed;
        n.slot = slots_++;
        return n;
      }
    }
    auto pipe = ParsePipeline(action.tokens, action.line, 1);
    if (!pipe) return Fail(pipe.error());
    n.kind = Node::Kind::Action;
    n.pipe = std::move(*pipe);
    // An action that sets a variable keeps slot -1 and has no escaping decision. The others are
    // numbered in the order they are parsed.
    if (n.pipe.vars.empty()) n.slot = slots_++;
    return n;
  }

  // Parses the rest of an {{if}} or {{with}}: the body, an optional else (or else if / else
  // with, which share this block's {{end}}), and the end.
  Result<Node> ParseBranch(Node::Kind kind, std::span<const Token> tokens, int line) {
    Node n;
    n.kind = kind;
    n.line = line;
    auto pipe = ParsePipeline(tokens, line, 1);
    if (!pipe) return Fail(pipe.error());
    // ParsePipeline accepts an empty token list, so the missing condition has to be caught here.
    if (pipe->cmds.empty()) return Fail(ErrorAt(line, "missing value for condition"));
    n.pipe = std::move(*pipe);
    auto term = ParseList(n.body);
    if (!term) return Fail(term.error());
    // The error names the line that opened the block, as the end of the input would not show which
    // block is open.
    if (!*term) return Fail(ErrorAt(line, "unexpected EOF: missing {{end}}"));
    if (Describe(**term) == "else") {
      std::span<const Token> rest = std::span((*term)->tokens).subspan(1);
      if (!rest.empty() && rest.front().kind == Tok::Ident &&
          (rest.front().text == "if" || rest.front().text == "with")) {
        // The chained block becomes the only node of the else branch, and the recursive call
        // consumes the end for both. So "{{if a}}x{{else if b}}y{{end}}" gives an If on a whose
        // alt holds an If on b, and no second end may be awaited here.
        auto chained = ParseBranch(rest.front().text == "if" ? Node::Kind::If : Node::Kind::With,
                                   rest.subspan(1), (*term)->line);
        if (!chained) return Fail(chained.error());
        n.alt.push_back(std::move(*chained));
        return n;
      }
      if (!rest.empty()) return Fail(ErrorAt((*term)->line, "unexpected words after else"));
      if (Error e = ExpectEnd(n.alt, line)) return Fail(e);
      return n;
    }
    if ((*term)->tokens.size() != 1)
      return Fail(ErrorAt((*term)->line, "unexpected words after end"));
    return n;
  }

  // Parses an else body into `into`. Only a bare end may close it, so a second else in the same
  // block is an error.
  Error ExpectEnd(std::vector<Node>& into, int line) {
    auto term = ParseList(into);
    if (!term) return term.error();
    if (!*term) return ErrorAt(line, "unexpected EOF: missing {{end}}");
    if (Describe(**term) != "end" || (*term)->tokens.size() != 1) {
      return ErrorAt((*term)->line, "expected {{end}}");
    }
    return {};
  }

  Result<Node> ParseRange(std::span<const Token> tokens, int line) {
    Node n;
    n.kind = Node::Kind::Range;
    n.line = line;
    // Up to two variables may be declared, as in "range $i, $v := .Items".
    auto pipe = ParsePipeline(tokens, line, 2);
    if (!pipe) return Fail(pipe.error());
    if (pipe->cmds.empty()) return Fail(ErrorAt(line, "missing value for range"));
    if (pipe->assign) return Fail(ErrorAt(line, "range can only declare variables with :="));
    n.pipe = std::move(*pipe);
    auto term = ParseList(n.body);
    if (!term) return Fail(term.error());
    if (!*term) return Fail(ErrorAt(line, "unexpected EOF: missing {{end}}"));
    if (Describe(**term) == "else") {
      // Range has no chained form: any word after else is refused, "if" included.
      if ((*term)->tokens.size() != 1)
        return Fail(ErrorAt((*term)->line, "unexpected words after else"));
      if (Error e = ExpectEnd(n.alt, line)) return Fail(e);
    } else if ((*term)->tokens.size() != 1) {
      return Fail(ErrorAt((*term)->line, "unexpected words after end"));
    }
    return n;
  }

  Result<Node> ParseTemplate(std::span<const Token> tokens, int line) {
    // The name must be a string literal, in either quoting style; a variable or an expression is
    // refused.
    if (tokens.empty() || tokens.front().kind != Tok::String) {
      return Fail(ErrorAt(line, "template needs a quoted name"));
    }
    Node n;
    n.kind = Node::Kind::Template;
    n.line = line;
    n.text = tokens.front().text;
    // With no variables allowed, a ":=" here ends up as an unexpected operand. An empty pipeline
    // is accepted and means the call passes no value.
    auto pipe = ParsePipeline(tokens.subspan(1), line, 0);
    if (!pipe) return Fail(pipe.error());
    n.pipe = std::move(*pipe);
    n.slot = slots_++;
    return n;
  }

  // Parses `[$a[, $b] (:=|=)] cmd | cmd ...`; `maxVars` is how many variables may be declared.
  Result<Pipeline> ParsePipeline(std::span<const Token> tokens, int line, std::size_t maxVars) {
    Pipeline pipe;
    std::size_t i = 0;
    if (maxVars > 0) {
      // Looks ahead with j and moves i only once ":=" or "=" is found after the variables.
      // Otherwise the same tokens are read again as operands, as in "$x | f". For "$i, $v :=
      // .Items" j stops at token 3 and the commands start at token 4.
      std::size_t j = 0;
      std::vector<std::string> vars;
      while (j < tokens.size() && tokens[j].kind == Tok::Var && tokens[j].fields.empty()) {
        vars.push_back(tokens[j].text);
        ++j;
        if (j < tokens.size() && tokens[j].kind == Tok::Comma) {
          ++j;
          continue;
        }
        break;
      }
      if (!vars.empty() && j < tokens.size() &&
          (tokens[j].kind == Tok::Declare || tokens[j].kind == Tok::Assign)) {
        if (vars.size() > maxVars) return Fail(ErrorAt(line, "too many declarations"));
        for (const auto& v : vars) {
          if (v == "$") return Fail(ErrorAt(line, "cannot assign to $"));
        }
        pipe.assign = tokens[j].kind == Tok::Assign;
        pipe.vars = std::move(vars);
        i = j + 1;
        if (i == tokens.size()) return Fail(ErrorAt(line, "missing value for declaration"));
      }
    }
    auto cmds = ParseCommands(tokens, i, line);
    if (!cmds) return Fail(cmds.error());
    // ParseCommands stops early only at a ")" that nothing opened, so that is the token reported.
    if (i != tokens.size()) return Fail(ErrorAt(line, "unexpected \"" + tokens[i].text + "\""));
    pipe.cmds = std::move(*cmds);
    return pipe;
  }

  // Reads commands up to the end of the tokens or an unmatched ')'.
  Result<std::vector<Command>> ParseCommands(std::span<const Token> tokens, std::size_t& i,
                                             int line) {
    std::vector<Command> cmds;
    // No commands at all is not an error here; each caller decides whether it may be empty.
    if (i == tokens.size() || tokens[i].kind == Tok::RParen) return cmds;
    for (;;) {
      Command cmd;
      while (i < tokens.size() && tokens[i].kind != Tok::Pipe && tokens[i].kind != Tok::RParen) {
        auto op = ParseOperand(tokens, i, line);
        if (!op) return Fail(op.error());
        cmd.args.push_back(std::move(*op));
      }
      // Catches a pipe with nothing on one side, as in "| a", "a |" or "a | | b".
      if (cmd.args.empty()) return Fail(ErrorAt(line, "missing command in pipeline"));
      // Arguments need a function or an operand that ends in a field chain: "$x.f 3" passes, "$x
      // 3" and "1 2" do not.
      if (cmd.args.size() > 1 && cmd.args.front().kind != Operand::Kind::Func &&
          cmd.args.front().fields.empty()) {
        return Fail(ErrorAt(line, "cannot give arguments to a non-function"));
      }
      cmds.push_back(std::move(cmd));
      if (i < tokens.size() && tokens[i].kind == Tok::Pipe) {
        ++i;
        continue;
      }
      return cmds;
    }
  }

  // Reads one operand and moves i past it. The caller must make sure that a token is left.
  Result<Operand> ParseOperand(std::span<const Token> tokens, std::size_t& i, int line) {
    const Token& t = tokens[i++];
    Operand op;
    switch (t.kind) {
      case Tok::Dot:
        op.kind = Operand::Kind::Dot;
        return op;
      case Tok::Field:
        // A leading chain such as ".a.b" is the dot followed by fields, so it needs no operand
        // kind of its own.
        op.kind = Operand::Kind::Dot;
        op.fields = t.fields;
        return op;
      case Tok::Var:
        op.kind = Operand::Kind::Var;
        op.name = t.text;
        op.fields = t.fields;
        return op;
      case Tok::String:
        op.kind = Operand::Kind::Literal;
        op.literal = Value(t.text);
        return op;
      case Tok::Int:
        op.kind = Operand::Kind::Literal;
        op.literal = Value(static_cast<long long>(t.number));
        return op;
      case Tok::Ident:
        if ((t.text == "true" || t.text == "false" || t.text == "nil") && t.fields.empty()) {
          op.kind = Operand::Kind::Literal;
          // For nil the literal keeps its default Value.
          if (t.text != "nil") op.literal = Value(t.text == "true");
          return op;
        }
        // Names are resolved while parsing, so an unknown function fails here with its line. A
        // negative id means not found.
        op.func = resolve_(t.text);
        if (op.func < 0) return Fail(ErrorAt(line, "function \"" + t.text + "\" not defined"));
        op.kind = Operand::Kind::Func;
        op.name = t.text;
        op.fields = t.fields;
        return op;
      case Tok::LParen: {
        // The inner call stops at the matching ")", which is consumed below. It bypasses
        // ParsePipeline, so variables cannot be declared inside parentheses.
        auto cmds = ParseCommands(tokens, i, line);
        if (!cmds) return Fail(cmds.error());
        if (i >= tokens.size() || tokens[i].kind != Tok::RParen) {
          return Fail(ErrorAt(line, "unclosed left paren"));
        }
        ++i;
        if (cmds->empty()) return Fail(ErrorAt(line, "missing value in parentheses"));
        auto sub = std::make_shared<Pipeline>();
        sub->cmds = std::move(*cmds);
        op.kind = Operand::Kind::Sub;
        op.sub = std::move(sub);
        // White space decides the meaning: in "g (f x).a" the field belongs to the result of the
        // call, while in "g (f x) .a" it is a second argument of g.
        if (i < tokens.size() && tokens[i].kind == Tok::Field && tokens[i].adjacent) {
          op.fields = tokens[i++].fields;
        }
        return op;
      }
      // Reached by a comma, ":=" or "="; ParseCommands stops at "|" and ")" before calling here.
      default:
        return Fail(ErrorAt(line, "unexpected \"" + t.text + "\" in operand"));
    }
  }

  std::string_view name_;
  std::string_view src_;
  // Held by reference, like the two views above, so the arguments must outlive the parser.
  const FuncResolver& resolve_;
  // Start of the unread input. It moves only when an action or comment has closed, or the input
  // has run out.
  std::size_t pos_ = 0;
  // line_ is one plus the number of newlines before this offset; LineAt must change both together.
  std::size_t counted_ = 0;
  int line_ = 1;
  bool trim_next_ = false;
  int slots_ = 0;
};

}  // namespace

Result<Tree> Parse(std::string_view name, std::string_view text, const FuncResolver& resolve) {
  return Parser(name, text, resolve).Run();
}

}  // namespace platform::tmpl
