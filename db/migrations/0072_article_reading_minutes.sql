-- The minutes an article takes to read, worked out from its text when it is saved (and, for
-- articles saved before, once at start-up); NULL until then.
ALTER TABLE article ADD COLUMN IF NOT EXISTS reading_minutes INT NULL;
