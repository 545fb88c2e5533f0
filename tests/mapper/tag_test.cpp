/*
 * Checks the tag conversions, where the model's Name is called Tag in both the record and the
 * form; order is kept and an empty list stays empty.
 */
#include "internal/mapper/tag.hpp"

#include <gtest/gtest.h>

namespace blog::mapper {
namespace {

TEST(MapperTag, ModelsToViewRecordsInOrder) {
  // The ids run 2 then 1, so a conversion that sorted by id would fail.
  const auto dtos = ConvertTagModelsToDTO(
      {{.ID = 2, .Name = "Базы данных", .URL = "db"}, {.ID = 1, .Name = "C++", .URL = "cpp"}});
  ASSERT_EQ(dtos.size(), 2u);
  EXPECT_EQ(dtos[0].ID, 2);
  EXPECT_EQ(dtos[0].URL, "db");
  EXPECT_EQ(dtos[0].Tag, "Базы данных");
  EXPECT_EQ(dtos[1].ID, 1);
  EXPECT_EQ(dtos[1].Tag, "C++");
  EXPECT_TRUE(ConvertTagModelsToDTO({}).empty());
}

TEST(MapperTag, FormToModel) {
  const models::Tag t = ConvertTagFormToModel({.ID = 9, .Tag = "Сети", .URL = "net"});
  EXPECT_EQ(t.ID, 9);
  EXPECT_EQ(t.Name, "Сети");
  EXPECT_EQ(t.URL, "net");
}

}  // namespace
}  // namespace blog::mapper
