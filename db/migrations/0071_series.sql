-- Series of articles: an article belongs to at most one, at a position of its own in it.
CREATE TABLE IF NOT EXISTS series (
  id BIGINT NOT NULL AUTO_INCREMENT,
  url VARCHAR(255) NOT NULL,
  title VARCHAR(255) NOT NULL,
  description TEXT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY series_url (url)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS article_series (
  article_id BIGINT NOT NULL,
  series_id BIGINT NOT NULL,
  position INT NOT NULL,
  PRIMARY KEY (article_id),
  UNIQUE KEY article_series_position (series_id, position),
  CONSTRAINT article_series_article FOREIGN KEY (article_id) REFERENCES article (id)
    ON DELETE CASCADE,
  CONSTRAINT article_series_series FOREIGN KEY (series_id) REFERENCES series (id)
    ON DELETE CASCADE
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;

-- A revision keeps the article's place in its series too.
ALTER TABLE article_revision ADD COLUMN IF NOT EXISTS series_id BIGINT NULL,
  ADD COLUMN IF NOT EXISTS series_position INT NULL;
