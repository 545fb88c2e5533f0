/*
 * Renders an analysed template by walking its tree of nodes and appending to the output. Execute
 * starts the layout with the page data as dot; from there templates, node lists and single nodes
 * run one another recursively, and an embed node switches to the page. Pipelines are evaluated to
 * a Val, which a printing action hands to Write with the escaping stored for that node in the
 * running instance. Nested templates share one variable stack that is cut back as scopes end. The
 * first error unwinds through the return values and leaves the output written so far.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <new>
#include <optional>
#include <span>

#include "internal/platform/template/datetime.hpp"
#include "internal/platform/template/set.hpp"

namespace platform::tmpl {

namespace {

// The layout counts as the first level, so a template that keeps calling itself fails with an
// error at level 201.
constexpr int kMaxDepth = 200;
// Sizes both ArgList's storage and the pointer array in CallRegistered; Collect checks it before
// anything is pushed.
constexpr std::size_t kMaxArgs = 8;

// A value met during a render: a reference into the page data (or the templates) where
// it can be, a value of its own where a function made it. Most are references, which copy
// as cheaply as a pointer.
class Val {
 public:
  Val() = default;
  static Val Ref(const Value* v) {
    Val r;
    r.ref_ = v;
    return r;
  }
  static Val Own(Value v) {
    Val r;
    r.own_.emplace(std::move(v));
    return r;
  }
  // An empty Val reads as the shared null value, so callers need no check for a missing one. The
  // reference to an owned value lives only as long as this Val holds it.
  const Value& get() const { return ref_ ? *ref_ : own_ ? *own_ : kNull; }
  const Value* operator->() const { return &get(); }
  bool IsRef() const { return ref_ != nullptr; }
  bool IsMarkup() const { return markup_; }
  Val AsMarkup() const {
    Val r = *this;
    r.markup_ = true;
    return r;
  }

  // A field of this value, sharing this value's lifetime rules.
  Val Field(std::string_view name) const {
    const Value* f = get().Find(name);
    if (f == nullptr) return {};
    // A field of an owned value is copied, because the owner may be replaced while the field is
    // still in use, as Chain does at each step. The result does not inherit the markup mark.
    return ref_ ? Ref(f) : Own(*f);
  }

 private:
  static inline const Value kNull;
  const Value* ref_ = nullptr;
  std::optional<Value> own_;
  bool markup_ = false;
};

// The arguments of one call, built only as far as they are used (a call passes few, and
// clearing room for the most a call may pass would cost more than the call).
class ArgList {
 public:
  ArgList() = default;
  // A copy would duplicate the raw bytes of live Vals, and both destructors would then destroy
  // them.
  ArgList(const ArgList&) = delete;
  ArgList& operator=(const ArgList&) = delete;
  ~ArgList() {
    for (std::size_t i = 0; i < n_; ++i) At(i)->~Val();
  }
  void Push(Val v) { ::new (static_cast<void*>(At(n_++))) Val(std::move(v)); }
  std::span<Val> Items() { return {At(0), n_}; }

 private:
  Val* At(std::size_t i) { return std::launder(reinterpret_cast<Val*>(storage_)) + i; }

  alignas(Val) unsigned char storage_[sizeof(Val) * kMaxArgs];
  std::size_t n_ = 0;
};

bool IsText(const Value& v) {
  return v.kind() == Value::Kind::String || v.kind() == Value::Kind::Html;
}

// String and Html compare as the same text. Otherwise the kinds must match, so 1 and "1" differ,
// and lists, maps and records are not even equal to themselves.
bool Equal(const Value& a, const Value& b) {
  if (IsText(a) && IsText(b)) return a.AsString() == b.AsString();
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::Null:
      return true;
    case Value::Kind::Bool:
      return a.AsBool() == b.AsBool();
    case Value::Kind::Int:
      return a.AsInt() == b.AsInt();
    default:
      return false;
  }
}

// -1, 0 or 1; an error for values that do not order.
Result<int> Compare(const Value& a, const Value& b) {
  if (a.kind() == Value::Kind::Int && b.kind() == Value::Kind::Int) {
    return a.AsInt() < b.AsInt() ? -1 : a.AsInt() > b.AsInt() ? 1 : 0;
  }
  if (IsText(a) && IsText(b)) {
    // Compares bytes, not numbers: "10" comes before "9".
    int c = a.AsString().compare(b.AsString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return Fail(Error("incompatible types for comparison"));
}

class Exec {
 public:
  Exec(const Set& set, std::string& out, const Template* page, const Value& data)
      : set_(set), out_(out), page_(page), data_(Val::Ref(&data)) {
    vars_.reserve(16);
  }

  Error RunTemplate(const Instance& inst, const Val& dot) {
    if (!inst.done || inst.error) return inst.error;
    if (++depth_ > kMaxDepth)
      return Error("template: " + inst.tree->name + ": exceeded maximum template depth");
    const Instance* savedInst = inst_;
    const std::size_t savedBase = base_;
    inst_ = &inst;
    // FindVar stops at base_, so the callee cannot see its caller's variables; its own `$` is the
    // dot it was called with.
    base_ = vars_.size();
    Val self = dot;  // `dot` may live in vars_, which the push below can move
    vars_.push_back({"$", self});
    Error e = RunList(inst.tree->nodes, self);
    // Drops `$` and whatever else the template declared. This has to come before base_ is
    // restored, while base_ still marks this template's first variable.
    vars_.resize(base_);
    base_ = savedBase;
    inst_ = savedInst;
    --depth_;
    return e;
  }

 private:
  // `name` views text in the template tree or the literal "$", so the tree must outlive the
  // render.
  struct Var {
    std::string_view name;
    Val value;
  };

  Error At(int line, std::string_view what) const {
    return Error("template: " + inst_->tree->name + ":" + std::to_string(line) + ": " +
                 std::string(what));
  }

  Error RunList(const std::vector<Node>& nodes, const Val& dot) {
    for (const Node& n : nodes) {
      if (Error e = RunNode(n, dot)) return e;
    }
    return {};
  }

  Error RunNode(const Node& n, const Val& dot) {
    switch (n.kind) {
      case Node::Kind::Text:
        out_ += n.text;
        return {};
      case Node::Kind::Action: {
        auto v = Pipe(n.pipe, dot, n.line);
        if (!v) return v.error();
        // A pipeline that declares or assigns a variable prints nothing. The escaping comes from
        // the running instance, so one tree can be printed with different escapings in different
        // contexts.
        if (n.pipe.vars.empty()) {
          Write(out_, v->get(), inst_->slots[static_cast<std::size_t>(n.slot)].escaping,
                v->IsMarkup());
        }
        return {};
      }
      case Node::Kind::If:
      case Node::Kind::With: {
        // Taken before the pipeline runs, so that `$x` in `if $x := .a` is visible in both
        // branches and gone afterwards, together with what the branches declared.
        const std::size_t scope = vars_.size();
        auto v = Pipe(n.pipe, dot, n.line);
        Error e;
        if (!v) {
          e = v.error();
        } else if (v->get().Truthy()) {
          e = RunList(n.body, n.kind == Node::Kind::With ? *v : dot);
        } else {
          e = RunList(n.alt, dot);
        }
        vars_.resize(scope);
        return e;
      }
      case Node::Kind::Range:
        return RunRange(n, dot);
      case Node::Kind::Template: {
        const Instance* callee = inst_->slots[static_cast<std::size_t>(n.slot)].call;
        Val arg;
        if (!n.pipe.cmds.empty()) {
          auto v = Pipe(n.pipe, dot, n.line);
          if (!v) return v.error();
          arg = std::move(*v);
        }
        if (callee == nullptr) return At(n.line, "no such template \"" + n.text + "\"");
        return RunTemplate(*callee, arg);
      }
      case Node::Kind::Embed:
        return RunEmbed(n);
    }
    return {};
  }

  Error RunEmbed(const Node& n) {
    if (page_ == nullptr) return At(n.line, "embed is only available in the layout of a render");
    const Context& where = inst_->slots[static_cast<std::size_t>(n.slot)].embed;
    const Instance* page = page_->Find(where);
    if (page == nullptr) return At(n.line, "page " + page_->tree.name + " cannot be embedded here");
    if (page->error) return page->error;
    Context end = page->end;
    // The page must end in the context it started in, or the rest of the layout would be escaped
    // for the wrong place; a page that leaves a script element open is refused, for example. Only
    // the meaning of `/` in JavaScript and the URL part may differ. The check precedes any output
    // of the page.
    end.js = page->start.js;
    end.url = page->start.url;
    if (end != page->start) {
      return Error("template: " + page_->tree.name + ": ends in " + Describe(page->end) +
                   ", not in the " + Describe(page->start) + " where " + inst_->tree->name +
                   " embeds it");
    }
    const Template* saved = page_;
    page_ = nullptr;  // the page itself has no page to embed
    // Passes data_ rather than the current dot, so an embed inside a `with` still gives the page
    // the whole data.
    Error e = RunTemplate(*page, data_);
    page_ = saved;
    return e;
  }

  Error RunRange(const Node& n, const Val& dot) {
    const std::size_t scope = vars_.size();
    // Cmds, not Pipe, which would bind the first variable to the whole list. `v` has to live to
    // the end of the loop because `over` refers into it.
    auto v = Cmds(n.pipe.cmds, dot, n.line);
    if (!v) return v.error();
    const Value& over = v->get();
    const bool twoVars = n.pipe.vars.size() == 2;
    for (const auto& name : n.pipe.vars) vars_.push_back({name, {}});
    auto pass = [&](Val key, Val item) -> Error {
      // With two variables the first takes the key or list position; a single one takes the item
      // itself. They are reached by index, since the body can make vars_ grow and move.
      if (twoVars) {
        vars_[scope].value = std::move(key);
        vars_[scope + 1].value = item;
      } else if (!n.pipe.vars.empty()) {
        vars_[scope].value = item;
      }
      // What the body declares is dropped after each pass, while its assignments to outer
      // variables stay.
      const std::size_t inner = vars_.size();
      Error e = RunList(n.body, item);
      vars_.resize(inner);
      return e;
    };
    Error e;
    bool any = false;
    switch (over.kind()) {
      case Value::Kind::List: {
        const auto& list = over.AsList();
        for (std::size_t i = 0; i < list.size() && !e; ++i) {
          any = true;
          e = pass(Val::Own(Value(static_cast<long long>(i))), ItemOf(*v, &list[i]));
        }
        break;
      }
      case Value::Kind::Map:
        for (auto it = over.AsMap().begin(); it != over.AsMap().end() && !e; ++it) {
          any = true;
          e = pass(Val::Own(Value(it->first)), ItemOf(*v, &it->second));
        }
        break;
      // Null counts as empty, so `else` runs.
      case Value::Kind::Null:
        break;
      default:
        e = At(n.line, "range can't iterate over a value that is not a list or a map");
    }
    if (!e && !any) e = RunList(n.alt, dot);
    vars_.resize(scope);
    return e;
  }

  // An item of a list or map held by `holder`.
  static Val ItemOf(const Val& holder, const Value* item) {
    // An item of an owned list is copied, because it can outlive the list: a range body may store
    // it in an outer variable with `$x = .`.
    return holder.IsRef() ? Val::Ref(item) : Val::Own(*item);
  }

  Result<Val> Cmds(const std::vector<Command>& cmds, const Val& dot, int line) {
    if (cmds.size() == 1 && cmds.front().args.size() == 1) {
      // The common `.a.b` or `$x.a`: straight to the page data.
      const Operand& op = cmds.front().args.front();
      const Val* base = nullptr;
      if (op.kind == Operand::Kind::Dot) {
        base = &dot;
      } else if (op.kind == Operand::Kind::Var) {
        if (Var* var = FindVar(op.name)) base = &var->value;
      }
      // Owned values and unknown variables take the general path below, which copies the former
      // and reports the latter.
      if (base != nullptr && base->IsRef()) {
        if (op.fields.empty()) return *base;
        const Value* v = &base->get();
        for (const std::string& f : op.fields) {
          v = v->Find(f);
          if (v == nullptr) return Val();
        }
        return Val::Ref(v);
      }
    }
    Val result;
    bool piped = false;
    // `.n | f 2 | g` runs as f(2, n) and then g with that result. `result` is replaced only after
    // Run returns, as the piped pointer refers to it meanwhile.
    for (const Command& cmd : cmds) {
      auto r = Run(cmd, dot, piped ? &result : nullptr, line);
      if (!r) return r;
      result = std::move(*r);
      piped = true;
    }
    return result;
  }

  Result<Val> Pipe(const Pipeline& p, const Val& dot, int line) {
    auto r = Cmds(p.cmds, dot, line);
    if (!r || p.vars.empty()) return r;
    Val result = std::move(*r);
    if (p.assign) {
      // Looked up only after the pipeline has run, since a declaration inside it could move vars_
      // and leave an earlier pointer dangling.
      Var* var = FindVar(p.vars.front());
      if (var == nullptr) return Fail(At(line, "undefined variable: " + p.vars.front()));
      var->value = result;
    } else {
      // Pushes a new entry even if the name exists; FindVar searches from the top, so the newer
      // one hides the older until its scope ends.
      vars_.push_back({p.vars.front(), result});
    }
    return result;
  }

  Var* FindVar(std::string_view name) {
    for (std::size_t i = vars_.size(); i > base_; --i) {
      if (vars_[i - 1].name == name) return &vars_[i - 1];
    }
    return nullptr;
  }

  // Tells three forms apart by the first operand: a function without a field chain is called, a
  // lone operand outside a pipe is simply evaluated, and the rest must be a method call, whose
  // name is the last field of the chain.
  Result<Val> Run(const Command& cmd, const Val& dot, const Val* piped, int line) {
    const Operand& head = cmd.args.front();
    if (head.kind == Operand::Kind::Func && head.fields.empty()) {
      ArgList args;
      if (Error e = Collect(cmd, dot, piped, line, args)) return Fail(e);
      return Call(head, args.Items(), line);
    }
    if (cmd.args.size() == 1 && !piped) return Eval(head, dot, line);
    if (head.fields.empty()) return Fail(At(line, "can't give an argument to a non-function"));
    // A method call: `recv.Method arg...`, where `recv` may be `.a`, `$x.a` or `now`.
    const std::string& method = head.fields.back();
    // Leaves out the last field, since it names the method: `.a.b.Format x` evaluates `.a.b` as
    // the receiver.
    auto recv = Eval(head, dot, line, head.fields.size() - 1);
    if (!recv) return recv;
    ArgList args;
    if (Error e = Collect(cmd, dot, piped, line, args)) return Fail(e);
    if (method == "Format" && (*recv)->RecordType() == kDateTimeRecord &&
        args.Items().size() == 1) {
      auto text = FormatDateTime(recv->get(), args.Items()[0]->AsString());
      if (!text) return Fail(At(line, text.error().Text()));
      return Val::Own(Value(std::move(*text)));
    }
    return Fail(At(line, "can't call method " + method));
  }

  // The arguments after the command's first operand, then the piped value.
  Error Collect(const Command& cmd, const Val& dot, const Val* piped, int line, ArgList& args) {
    // The first entry of cmd.args is the callee and does not count: eight written arguments pass,
    // eight and a piped one fail.
    if (cmd.args.size() - 1 + (piped ? 1 : 0) > kMaxArgs) return At(line, "too many arguments");
    for (std::size_t i = 1; i < cmd.args.size(); ++i) {
      auto a = Eval(cmd.args[i], dot, line);
      if (!a) return a.error();
      args.Push(std::move(*a));
    }
    if (piped) args.Push(*piped);
    return {};
  }

  static Val Chain(Val v, std::span<const std::string> fields) {
    for (const auto& f : fields) v = v.Field(f);
    return v;
  }

  // The operand with the first `chain` fields of its chain (all of them by default).
  Result<Val> Eval(const Operand& op, const Val& dot, int line, std::size_t chain = SIZE_MAX) {
    const std::span<const std::string> fields(op.fields.data(), std::min(chain, op.fields.size()));
    switch (op.kind) {
      case Operand::Kind::Dot:
        return Chain(dot, fields);
      case Operand::Kind::Var: {
        Var* var = FindVar(op.name);
        if (var == nullptr) return Fail(At(line, "undefined variable: " + op.name));
        return Chain(var->value, fields);
      }
      case Operand::Kind::Literal:
        return Val::Ref(&op.literal);
      case Operand::Kind::Func: {
        // A function named as an argument is called with no arguments: in `f g 1`, g runs alone
        // and f receives its result and 1. Giving g arguments takes parentheses.
        auto r = Call(op, {}, line);
        if (!r) return r;
        return Chain(std::move(*r), fields);
      }
      case Operand::Kind::Sub: {
        auto r = Pipe(*op.sub, dot, line);
        if (!r) return r;
        return Chain(std::move(*r), fields);
      }
    }
    return Val();
  }

  Error Arity(const Operand& fn, std::span<Val> args, int line, std::size_t want) const {
    if (args.size() == want) return {};
    return At(line, "wrong number of arguments for " + fn.name + ": want " + std::to_string(want) +
                        " got " + std::to_string(args.size()));
  }

  Error AtLeast(const Operand& fn, std::span<Val> args, int line, std::size_t want) const {
    if (args.size() >= want) return {};
    return At(line, "wrong number of arguments for " + fn.name);
  }

  Result<Val> Call(const Operand& fn, std::span<Val> args, int line) {
    switch (fn.func) {
      case kLen:
        if (Error e = Arity(fn, args, line, 1)) return Fail(e);
        return Len(args[0].get(), line);
      case kIndex:
        if (Error e = AtLeast(fn, args, line, 1)) return Fail(e);
        return Index(args, line);
      case kEq:
      case kNe: {
        Error e = fn.func == kNe ? Arity(fn, args, line, 2) : AtLeast(fn, args, line, 2);
        if (e) return Fail(e);
        const bool eq = EqualsAnyOther(args);
        return Val::Own(Value(fn.func == kEq ? eq : !eq));
      }
      case kLt:
      case kLe:
      case kGt:
      case kGe:
        if (Error e = Arity(fn, args, line, 2)) return Fail(e);
        return Order(fn.func, args[0].get(), args[1].get(), line);
      case kAnd:
      case kOr:
        if (Error e = AtLeast(fn, args, line, 1)) return Fail(e);
        // The arguments have already been evaluated, so nothing is short-circuited: an error in a
        // later one fails the call even if the first decides.
        return FirstDeciding(args, fn.func == kOr);
      case kNot:
        if (Error e = Arity(fn, args, line, 1)) return Fail(e);
        return Val::Own(Value(!args[0]->Truthy()));
      default:
        return CallRegistered(fn, args, line);
    }
  }

  Result<Val> Len(const Value& v, int line) const {
    switch (v.kind()) {
      case Value::Kind::Null:
        return Val::Own(Value(0));
      case Value::Kind::String:
      case Value::Kind::Html:
        // Counts bytes: `é` has length 2 in UTF-8.
        return Val::Own(Value(static_cast<long long>(v.AsString().size())));
      case Value::Kind::List:
        return Val::Own(Value(static_cast<long long>(v.AsList().size())));
      case Value::Kind::Map:
        return Val::Own(Value(static_cast<long long>(v.AsMap().size())));
      default:
        return Fail(At(line, "len of a value that has no length"));
    }
  }

  // `index x k1 k2...`: list items by number, map entries and record fields by name.
  Result<Val> Index(std::span<Val> args, int line) const {
    Val cur = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
      const Value& key = args[i].get();
      if (cur->kind() == Value::Kind::List) {
        const auto& list = cur->AsList();
        if (key.kind() != Value::Kind::Int)
          return Fail(At(line, "index of a list must be an integer"));
        // A position outside the list, negative ones included, gives an empty value instead of an
        // error.
        if (key.AsInt() < 0 || static_cast<std::size_t>(key.AsInt()) >= list.size()) {
          cur = Val();
        } else {
          cur = ItemOf(cur, &list[static_cast<std::size_t>(key.AsInt())]);
        }
      } else if (key.kind() == Value::Kind::Int) {
        // Maps and records are searched by text, so an integer key is looked up in its decimal
        // form: 7 finds "7".
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, key.AsInt());
        cur = cur.Field(std::string_view(buf, ec == std::errc() ? end - buf : 0));
      } else {
        cur = cur.Field(key.AsString());
      }
    }
    return cur;
  }

  // Whether the first argument equals any of the others.
  static bool EqualsAnyOther(std::span<Val> args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (Equal(args[0].get(), args[i].get())) return true;
    }
    return false;
  }

  Result<Val> Order(int func, const Value& a, const Value& b, int line) const {
    auto c = Compare(a, b);
    if (!c) return Fail(At(line, c.error().Text()));
    bool r = func == kLt ? *c < 0 : func == kLe ? *c <= 0 : func == kGt ? *c > 0 : *c >= 0;
    return Val::Own(Value(r));
  }

  // `and` gives the first false argument and `or` the first true one, else the last.
  static Val FirstDeciding(std::span<Val> args, bool deciding) {
    // The last argument is returned whatever its truth, so it is not tested: `and true 5` and `or
    // false 5` both give 5. The result is the argument itself, markup mark included, not a
    // boolean. Call ensures at least one argument, which back() needs.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i]->Truthy() == deciding) return args[i];
    }
    return args.back();
  }

  Result<Val> CallRegistered(const Operand& fn, std::span<Val> args, int line) const {
    const Func& f = set_.funcs[static_cast<std::size_t>(fn.func - kFirstUserFunc)];
    if (f.markup) {
      if (Error e = Arity(fn, args, line, 1)) return Fail(e);
      // A markup function runs no code: it hands back its argument with the mark that makes Write
      // print it unescaped in element text.
      return args[0].AsMarkup();
    }
    std::array<const Value*, kMaxArgs> ptrs{};
    // The pointers refer into `args` and are valid only during the call. An empty argument arrives
    // as a pointer to the null value, not as a null pointer.
    for (std::size_t i = 0; i < args.size(); ++i) ptrs[i] = &args[i].get();
    auto r = f.call(Args(ptrs.data(), args.size()));
    if (!r) return Fail(At(line, "error calling " + fn.name + ": " + r.error().Text()));
    return Val::Own(std::move(*r));
  }

  const Set& set_;
  std::string& out_;
  // Null while the page runs, so that neither the page nor a template it calls can embed.
  const Template* page_;
  const Val data_;  // the render's page data, which the embedded page receives too
  const Instance* inst_ = nullptr;
  std::vector<Var> vars_;
  std::size_t base_ = 0;
  int depth_ = 0;
};

}  // namespace

Error Execute(const Set& set, std::string& out, const Template& page, const Template& layout,
              const Value& data) {
  const Instance* inst = layout.Find(Context{});
  if (inst == nullptr) return Error("template: " + layout.tree.name + ": not analysed");
  // What changes during a render lives in this local object and the set is only read, so renders
  // can run side by side.
  Exec exec(set, out, &page, data);
  return exec.RunTemplate(*inst, Val::Ref(&data));
}

}  // namespace platform::tmpl
