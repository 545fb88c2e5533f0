-- The versions an article had before each of its saves: every column of the article, its
-- Markdown source and the ids of its tags then (comma-separated), written in the save's own
-- transaction. The writes keep the newest 50 of each article; they go with the article.
CREATE TABLE IF NOT EXISTS article_revision (
  id BIGINT NOT NULL AUTO_INCREMENT,
  article_id BIGINT NOT NULL,
  saved_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  url VARCHAR(255) NOT NULL,
  publish_time DATETIME NOT NULL,
  title VARCHAR(255) NOT NULL,
  image VARCHAR(255) NULL,
  text LONGTEXT NOT NULL,
  preview_text VARCHAR(255) NULL,
  meta_keywords VARCHAR(255) NULL,
  meta_desc VARCHAR(255) NULL,
  is_active BOOLEAN NOT NULL DEFAULT 0,
  markdown LONGTEXT NULL,
  tag_ids TEXT NOT NULL,
  PRIMARY KEY (id),
  KEY article_revision_article (article_id, id),
  CONSTRAINT article_revision_article FOREIGN KEY (article_id) REFERENCES article (id)
    ON DELETE CASCADE
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;
