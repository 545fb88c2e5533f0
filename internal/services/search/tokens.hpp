#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace blog::search {

// One token of a text: a word, or a technical word made of words joined without blanks by
// "::", ".", "-", "_", "/" or led or followed by a symbol that belongs to it ("C++", "C#",
// ".NET", "HTTP/2", "std::vector", "max_connections", "ввод-вывод", "Node.js").
struct Token {
  std::string compound;            // the whole technical word, folded; empty for a plain word
  std::vector<std::string> parts;  // its words, folded (one for a plain word)
  std::size_t begin = 0;           // in bytes of the text
  std::size_t end = 0;
};

std::vector<Token> Tokenize(std::string_view text);

}  // namespace blog::search
