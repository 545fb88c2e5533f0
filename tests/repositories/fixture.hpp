#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "internal/platform/mysql/pool.hpp"
#include "internal/repositories/article.hpp"
#include "internal/repositories/article_tag.hpp"
#include "internal/repositories/tag.hpp"
#include "tests/support/db/test_database.hpp"

namespace blog::repositories {

// A fresh database, one pool over it and the three repositories sharing that pool.
class RepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BLOG_OPEN_TEST_DATABASE(db_);
    const auto& s = db_->Settings();
    auto pool = platform::mysql::Pool::Open({.user = s.user,
                                             .password = s.password,
                                             .host = s.host,
                                             .port = s.port,
                                             .database = s.name});
    ASSERT_TRUE(pool) << pool.error().Text();
    pool_ = *pool;
    articles_ = NewArticleRepository(pool_);
    tags_ = NewTagRepository(pool_);
    links_ = NewArticleTagRepository(pool_);
  }

  // Runs SQL as root; a failure fails the test.
  void Sql(const std::string& sql) { ASSERT_EQ("", db_->Exec(sql)) << sql; }

  // Rows of a root query, each row's columns joined by "|" (NULL as "NULL").
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : db_->Query(sql)) {
      std::string line;
      for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i].value_or("NULL");
      out.push_back(line);
    }
    return out;
  }

  // An article row with the given id, url, publication time and flag.
  void Article(int id, const std::string& url, const std::string& published, int active = 1) {
    Sql("INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES (" +
        std::to_string(id) + ", '" + url + "', '" + published + "', 'Title " + url + "', 'Text', " +
        std::to_string(active) + ")");
  }
  void Tag(int id, const std::string& url) {
    Sql("INSERT INTO tag (id, url, tag) VALUES (" + std::to_string(id) + ", '" + url + "', 'Tag " +
        url + "')");
  }
  void Link(int article, int tag) {
    Sql("INSERT INTO article_tag (article_id, tag_id) VALUES (" + std::to_string(article) + ", " +
        std::to_string(tag) + ")");
  }

  platform::Context ctx_;
  std::unique_ptr<test_support::TestDatabase> db_;
  std::shared_ptr<platform::mysql::Pool> pool_;
  std::shared_ptr<IArticleRepository> articles_;
  std::shared_ptr<ITagRepository> tags_;
  std::shared_ptr<IArticleTagRepository> links_;
};

}  // namespace blog::repositories
