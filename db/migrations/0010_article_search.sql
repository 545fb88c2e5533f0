-- The search index: one row per article with the stems of its words (see
-- internal/services/search). Title tokens have a column and a full-text index of their own,
-- so that title matches rank first; the other index covers the whole article.
CREATE TABLE IF NOT EXISTS article_search (
  article_id BIGINT NOT NULL,
  title_words TEXT NOT NULL,
  words MEDIUMTEXT NOT NULL,
  PRIMARY KEY (article_id),
  FULLTEXT KEY article_search_title (title_words),
  FULLTEXT KEY article_search_words (title_words, words),
  CONSTRAINT article_search_article FOREIGN KEY (article_id) REFERENCES article (id)
    ON DELETE CASCADE
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;
