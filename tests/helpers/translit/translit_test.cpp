/*
 * Checks ToLatin on a table: one letter may become several, as Щ gives Shch, hard and soft signs
 * vanish, and other text passes unchanged, even a byte that is not UTF-8.
 */
#include "internal/helpers/translit/translit.hpp"

#include <gtest/gtest.h>

namespace blog::translit {
namespace {

TEST(ToLatin, SpellsRussianLettersAndKeepsTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"Схема БД.png", "Skhema BD.png"},
      {"ёжик-Щука_Ёлка", "ezhik-Shchuka_Elka"},
      {"подъезд мышь", "podezd mysh"},
      {"Юг Яма Цех Чай Жук Хор", "Yug Yama Tsekh Chay Zhuk Khor"},
      {"plain.gif", "plain.gif"},
      {"日本 \xff", "日本 \xff"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ToLatin(in), out) << in;
}

}  // namespace
}  // namespace blog::translit
