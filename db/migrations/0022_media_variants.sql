-- Copies of each picture for screens of every width, and how far its processing has come:
-- 0 stored as uploaded (before copies existed, metadata and all), 1 written again upright and
-- without metadata, its copies still to make, 2 done. Uploads that an older server stores get 0.
ALTER TABLE media ADD COLUMN IF NOT EXISTS stage TINYINT NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS media_variant (
  media_id BIGINT NOT NULL,
  purpose VARCHAR(8) NOT NULL,
  media_type VARCHAR(32) NOT NULL,
  width BIGINT NOT NULL,
  height BIGINT NOT NULL,
  size BIGINT NOT NULL,
  sha256 CHAR(64) NOT NULL,
  bytes MEDIUMBLOB NOT NULL,
  PRIMARY KEY (media_id, purpose, media_type, width),
  CONSTRAINT media_variant_media FOREIGN KEY (media_id) REFERENCES media (id) ON DELETE CASCADE
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;
