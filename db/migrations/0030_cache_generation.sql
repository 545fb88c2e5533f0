-- One row that every admin write sequence bumps in its own transaction; each instance polls it
-- (CACHE_SYNC_MS) and empties its page-data cache when it changed.
CREATE TABLE IF NOT EXISTS cache_generation (
  id TINYINT UNSIGNED NOT NULL PRIMARY KEY,
  generation BIGINT UNSIGNED NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
INSERT IGNORE INTO cache_generation (id, generation) VALUES (1, 0);
