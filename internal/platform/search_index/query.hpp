#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::search_index {

// A query as a tree of terms and operators, the caller's own parse of what a reader typed.
struct Query {
  enum class Op {
    Nothing,   // matches no document
    Term,      // documents with `term`
    Prefix,    // documents with a term that begins with `term`, as one term: at most `expand`
               // of the most frequent such terms count
    Phrase,    // documents with `terms` at consecutive positions
    And,       // every child
    Or,        // any child
    AndNot,    // the first child without any of the others
    AndMaybe,  // the first child decides the match; the others only add weight
    Filter,    // the first child, kept to documents with the second, which adds no weight
    Scale,     // the one child with its weight times `factor`
  };
  Op op = Op::Nothing;
  std::string term;
  std::vector<std::string> terms;
  std::vector<Query> children;
  double factor = 1;
  unsigned expand = 0;

  static Query OfTerm(std::string_view t) {
    Query q;
    q.op = Op::Term;
    q.term = t;
    return q;
  }
  static Query OfPrefix(std::string_view t, unsigned expand) {
    Query q;
    q.op = Op::Prefix;
    q.term = t;
    q.expand = expand;
    return q;
  }
  static Query OfPhrase(std::vector<std::string> ts) {
    Query q;
    q.op = Op::Phrase;
    q.terms = std::move(ts);
    return q;
  }
  static Query Of(Op op, std::vector<Query> children) {
    Query q;
    q.op = op;
    q.children = std::move(children);
    return q;
  }
  static Query Scaled(Query child, double factor) {
    Query q;
    q.op = Op::Scale;
    q.children.push_back(std::move(child));
    q.factor = factor;
    return q;
  }
};

}  // namespace platform::search_index
