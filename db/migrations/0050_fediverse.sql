-- The blog as an actor of the fediverse (ACTIVITYPUB=on). Its one key pair, created at the
-- first start, so that every instance signs with the same key.
CREATE TABLE IF NOT EXISTS ap_key (
  id TINYINT UNSIGNED NOT NULL PRIMARY KEY,
  public_pem TEXT NOT NULL,
  private_pem TEXT NOT NULL
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS ap_follower (
  id BIGINT NOT NULL AUTO_INCREMENT,
  actor VARCHAR(512) NOT NULL,
  inbox VARCHAR(1024) NOT NULL,
  shared_inbox VARCHAR(1024) NOT NULL DEFAULT '',
  created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (id),
  UNIQUE KEY ap_follower_actor (actor)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;

-- What the fediverse was last told of each article: the object's id and the digest of the
-- object sent, and its Create activity for the outbox.
CREATE TABLE IF NOT EXISTS ap_published (
  article_id BIGINT NOT NULL,
  object_id VARCHAR(512) NOT NULL,
  digest CHAR(64) NOT NULL,
  activity MEDIUMTEXT NOT NULL,
  published_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (article_id),
  KEY ap_published_at (published_at)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;

-- The delivery queue: one row per activity and inbox, removed once delivered or given up.
CREATE TABLE IF NOT EXISTS ap_delivery (
  id BIGINT NOT NULL AUTO_INCREMENT,
  inbox VARCHAR(1024) NOT NULL,
  body MEDIUMTEXT NOT NULL,
  attempts INT NOT NULL DEFAULT 0,
  created_at DATETIME(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3),
  next_at DATETIME(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3),
  last_error VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY ap_delivery_next (next_at)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;

-- One row whose lock the instance working the queue holds.
CREATE TABLE IF NOT EXISTS ap_worker (
  id TINYINT UNSIGNED NOT NULL PRIMARY KEY
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;
INSERT IGNORE INTO ap_worker (id) VALUES (1);

-- Replies from the fediverse: pending until the administrator publishes them.
CREATE TABLE IF NOT EXISTS ap_comment (
  id BIGINT NOT NULL AUTO_INCREMENT,
  object_id VARCHAR(512) NOT NULL,
  article_id BIGINT NOT NULL,
  parent_id BIGINT NULL,
  actor VARCHAR(512) NOT NULL,
  author_name VARCHAR(255) NOT NULL,
  author_handle VARCHAR(255) NOT NULL,
  author_url VARCHAR(1024) NOT NULL,
  published_at DATETIME NOT NULL,
  content MEDIUMTEXT NOT NULL,
  status VARCHAR(16) NOT NULL DEFAULT 'pending',
  PRIMARY KEY (id),
  UNIQUE KEY ap_comment_object (object_id),
  KEY ap_comment_article (article_id, status, published_at),
  KEY ap_comment_actor (actor),
  CONSTRAINT ap_comment_article FOREIGN KEY (article_id) REFERENCES article (id) ON DELETE CASCADE
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;

-- Likes and announces, one row per activity, counted per article.
CREATE TABLE IF NOT EXISTS ap_reaction (
  activity_id VARCHAR(512) NOT NULL,
  article_id BIGINT NOT NULL,
  kind VARCHAR(16) NOT NULL,
  actor VARCHAR(512) NOT NULL,
  PRIMARY KEY (activity_id),
  KEY ap_reaction_article (article_id, kind),
  CONSTRAINT ap_reaction_article FOREIGN KEY (article_id) REFERENCES article (id) ON DELETE CASCADE
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci;
