-- Where imported articles came from: one row per item of another blog's export, keyed by the
-- export's own id, so that running an import again writes none of them twice.
CREATE TABLE IF NOT EXISTS import_source (
  source VARCHAR(255) NOT NULL,  -- the other blog: its engine and address
  item VARCHAR(64) NOT NULL,     -- the item's id there ("post:123")
  article_id BIGINT NOT NULL,
  PRIMARY KEY (source, item),
  CONSTRAINT import_source_article FOREIGN KEY (article_id) REFERENCES article (id)
    ON DELETE CASCADE
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;
-- The paths imported articles and tags had on the blog they came from, percent-decoded, ASCII
-- letters lower-cased, without a trailing slash ("/2019/05/slug", "/?p=123"). A request that
-- no route answers is sent to the new address of the article or tag.
CREATE TABLE IF NOT EXISTS old_address (
  path VARCHAR(255) NOT NULL,
  article_id BIGINT NULL,
  tag_id BIGINT NULL,
  PRIMARY KEY (path),
  CONSTRAINT old_address_article FOREIGN KEY (article_id) REFERENCES article (id)
    ON DELETE CASCADE,
  CONSTRAINT old_address_tag FOREIGN KEY (tag_id) REFERENCES tag (id) ON DELETE CASCADE
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_bin;
