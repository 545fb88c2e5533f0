-- One row per administration write, inserted in the write's own transaction: a save that is
-- rolled back leaves none. The address is the client's as the admin login saw it.
CREATE TABLE IF NOT EXISTS admin_audit (
  id BIGINT NOT NULL AUTO_INCREMENT,
  at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  user TEXT NOT NULL,  -- ADMIN_USER, whatever its length
  address VARCHAR(64) NOT NULL,
  action VARCHAR(32) NOT NULL,
  object_id BIGINT NOT NULL,
  url VARCHAR(255) NOT NULL,
  outcome VARCHAR(16) NOT NULL,
  PRIMARY KEY (id)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;
