-- The media library: pictures kept in the database, so backups hold them and every instance
-- serves the same files. The same bytes are stored once.
CREATE TABLE IF NOT EXISTS media (
  id BIGINT NOT NULL AUTO_INCREMENT,
  name VARCHAR(64) NOT NULL,
  media_type VARCHAR(32) NOT NULL,
  size BIGINT NOT NULL,
  width BIGINT NOT NULL,
  height BIGINT NOT NULL,
  sha256 CHAR(64) NOT NULL,
  bytes MEDIUMBLOB NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY media_sha256 (sha256)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;
