-- The change log that keeps each instance's own search index in step with the articles: every
-- admin write of an article adds a row inside its transaction, numbered from the shared
-- generation (cache_generation), whose row lock orders the numbers as the writes commit.
CREATE TABLE IF NOT EXISTS article_search_change (
  change_number BIGINT UNSIGNED NOT NULL,
  article_id BIGINT NOT NULL,
  PRIMARY KEY (change_number, article_id)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;
-- A name given to this database once: a search index built from another database is rebuilt.
CREATE TABLE IF NOT EXISTS article_search_origin (
  id TINYINT UNSIGNED NOT NULL PRIMARY KEY,
  name CHAR(36) NOT NULL
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;
INSERT IGNORE INTO article_search_origin (id, name) VALUES (1, UUID());
